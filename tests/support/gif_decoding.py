"""A GIF89a reader of the tests' own: block structure, LZW decoding and
frame composition by the format's rules, sharing nothing with the program's
encoder. Frames are composited onto an RGB canvas honouring each frame's
disposal method and transparent index."""

from dataclasses import dataclass, field
from typing import List, Optional

from PIL import Image


@dataclass
class GifFrame:
    left: int
    top: int
    width: int
    height: int
    delay_cs: int
    disposal: int
    transparent_index: Optional[int]
    palette_size: int
    indices: bytes
    palette: bytes
    canvas: Image.Image = field(repr=False, default=None)


@dataclass
class GifFile:
    version: bytes
    width: int
    height: int
    repeat_value: Optional[int]  # None when there is no NETSCAPE2.0 block
    frames: List[GifFrame]
    complete: bool = True  # False when a partial read met the end of the data before the trailer


class GifFormatError(Exception):
    pass


def _sub_blocks(data, position):
    chunks = []
    while True:
        size = data[position]
        position += 1
        if size == 0:
            return b"".join(chunks), position
        chunks.append(data[position:position + size])
        position += size


def _lzw_decode(minimum_code_size, data, pixel_count):
    clear = 1 << minimum_code_size
    end = clear + 1
    output = bytearray()
    code_size = minimum_code_size + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    previous = None
    bit_buffer = 0
    bit_count = 0
    for byte in data:
        bit_buffer |= byte << bit_count
        bit_count += 8
        while bit_count >= code_size:
            code = bit_buffer & ((1 << code_size) - 1)
            bit_buffer >>= code_size
            bit_count -= code_size
            if code == clear:
                table = table[:clear + 2]
                code_size = minimum_code_size + 1
                previous = None
                continue
            if code == end:
                return bytes(output)
            if previous is None:
                entry = table[code]
            elif code < len(table):
                entry = table[code]
                if len(table) < 4096:
                    table.append(previous + entry[:1])
            elif code == len(table) and code < 4096:
                entry = previous + previous[:1]
                table.append(entry)
            else:
                raise GifFormatError("LZW code out of range")
            output += entry
            previous = entry
            if len(table) == (1 << code_size) and code_size < 12:
                code_size += 1
    if len(output) < pixel_count:
        raise GifFormatError("image data ends early")
    return bytes(output)


def read_gif(path, partial=False):
    """The file's frames. With partial, a file cut short answers the frames
    that are whole before the cut (and complete False) instead of failing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:6] not in (b"GIF89a", b"GIF87a"):
        raise GifFormatError("not a GIF")
    width = int.from_bytes(data[6:8], "little")
    height = int.from_bytes(data[8:10], "little")
    packed = data[10]
    position = 13
    global_palette = None
    if packed & 0x80:
        size = 3 * (1 << ((packed & 7) + 1))
        global_palette = data[position:position + size]
        position += size
    repeat_value = None
    frames = []
    delay = 0
    disposal = 0
    transparent = None
    canvas = Image.new("RGB", (width, height), (0, 0, 0))
    complete = True
    while True:
        if position >= len(data):
            if partial:
                complete = False
                break
            raise GifFormatError("no trailer")
        introducer = data[position]
        if introducer == 0x3B:
            break
        if partial and not _whole_block_at(data, position):
            complete = False
            break
        if introducer == 0x21:
            label = data[position + 1]
            block, position = _sub_blocks(data, position + 2)
            if label == 0xF9:
                disposal = (block[0] >> 2) & 7
                delay = int.from_bytes(block[1:3], "little")
                transparent = block[3] if block[0] & 1 else None
            elif label == 0xFF and block[:11] == b"NETSCAPE2.0":
                repeat_value = int.from_bytes(block[12:14], "little")
            continue
        if introducer != 0x2C:
            raise GifFormatError("unknown block 0x%02x" % introducer)
        left, top, frame_width, frame_height = (int.from_bytes(data[position + 1 + 2 * i:position + 3 + 2 * i], "little")
                                                for i in range(4))
        packed = data[position + 9]
        position += 10
        palette = global_palette
        palette_size = 0
        if packed & 0x80:
            palette_size = 1 << ((packed & 7) + 1)
            palette = data[position:position + 3 * palette_size]
            position += 3 * palette_size
        if packed & 0x40:
            raise GifFormatError("interlaced frames are not expected")
        minimum_code_size = data[position]
        compressed, position = _sub_blocks(data, position + 1)
        indices = _lzw_decode(minimum_code_size, compressed, frame_width * frame_height)[:frame_width * frame_height]
        frame = GifFrame(left, top, frame_width, frame_height, delay, disposal, transparent, palette_size, indices,
                         palette)
        before = canvas.copy()
        _paint(canvas, frame)
        frame.canvas = canvas.copy()
        frames.append(frame)
        if disposal == 2:
            canvas.paste((0, 0, 0), (left, top, left + frame_width, top + frame_height))
        elif disposal == 3:
            canvas = before
        delay, disposal, transparent = 0, 0, None
    return GifFile(data[:6], width, height, repeat_value, frames, complete)


def _whole_block_at(data, position):
    """Whether the extension or image block at position ends inside data."""
    try:
        if data[position] == 0x21:
            _, end = _sub_blocks(data, position + 2)
        else:
            packed = data[position + 9]
            position += 10
            if packed & 0x80:
                position += 3 * (1 << ((packed & 7) + 1))
            _, end = _sub_blocks(data, position + 1)
    except IndexError:
        return False
    return end <= len(data)


def _paint(canvas, frame):
    if frame.width == 0 or frame.height == 0:
        return
    rgb = bytearray()
    mask = bytearray()
    palette = frame.palette
    for index in frame.indices:
        rgb += palette[3 * index:3 * index + 3]
        mask.append(0 if index == frame.transparent_index else 255)
    picture = Image.frombytes("RGB", (frame.width, frame.height), bytes(rgb))
    canvas.paste(picture, (frame.left, frame.top), Image.frombytes("L", (frame.width, frame.height), bytes(mask)))
