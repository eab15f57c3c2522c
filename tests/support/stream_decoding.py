"""A reader of the recorder's .vrl capture stream, written from the format's
rules: group records of a 36-byte header, a delay table and a zlib payload
that ends in a full flush; tile tracks of stored pixels and run bytes. A
stored pixel is 16 bits (red, green, blue in 5, 6, 5 bits from the low end,
little-endian) or 24 bits (green, red - green, blue - green, modulo 256)."""

import struct
import zlib
from dataclasses import dataclass, field
from typing import List

MAGIC = 0x5A3D7E29
PIXEL_BYTES = {16: 2, 24: 3}


@dataclass
class StreamFrame:
    delay: int
    pixels: bytes  # width x height stored pixels, top row first


@dataclass
class StreamFile:
    width: int
    height: int
    group_sizes: List[int]
    frames: List[StreamFrame]
    complete: bool  # False when the file ends inside a group
    group_data_sizes: List[int] = field(default_factory=list)  # inflated bytes of each group
    groups_end: int = 0  # where the last complete group ends: the bytes a reader gets
    pixel_bits: int = 16


class StreamFormatError(Exception):
    pass


FRAMES_PER_GROUP = 20
GROUP_MS = 1000


def groups_end_as_written(stream):
    """Whether every group but the last ended as the writer ends one: with its
    20th frame, or with the frame that brought its delays nearest to a second
    (nearer than another frame of the same delay would)."""
    first = 0
    for size in stream.group_sizes[:-1]:
        delays = [frame.delay for frame in stream.frames[first:first + size]]
        first += size
        at_count = size == FRAMES_PER_GROUP
        at_time = 2 * sum(delays) + delays[-1] > 2 * GROUP_MS
        earlier = size > 1 and 2 * sum(delays[:-1]) + delays[-2] > 2 * GROUP_MS
        if not (at_count or at_time) or earlier or size > FRAMES_PER_GROUP:
            return False
    return True


def read_stream(path):
    with open(path, "rb") as f:
        data = f.read()
    position = 0
    frames = []
    group_sizes = []
    data_sizes = []
    width = height = 0
    first_bits = None
    while position < len(data):
        if len(data) - position < 36:
            return StreamFile(width, height, group_sizes, frames, False, data_sizes, position, first_bits or 16)
        (magic, pixel_bits, width, height, tile_width, tile_height, count, compressed_size,
         uncompressed_size) = struct.unpack_from("<9I", data, position)
        if magic != MAGIC or pixel_bits not in PIXEL_BYTES or pixel_bits != (first_bits or pixel_bits):
            raise StreamFormatError("bad group header at %d" % position)
        first_bits = pixel_bits
        header_size = 36 + 4 * count
        if len(data) - position < header_size + compressed_size:
            return StreamFile(width, height, group_sizes, frames, False, data_sizes, position, pixel_bits)
        delays = struct.unpack_from("<%di" % count, data, position + 36)
        payload = data[position + header_size:position + header_size + compressed_size]
        if payload[:2] != b"\x78\xda" or payload[-4:] != b"\x00\x00\xff\xff":
            raise StreamFormatError("payload is not a zlib stream of the highest levels ended by a full flush")
        raw = zlib.decompressobj().decompress(payload)
        if len(raw) != uncompressed_size:
            raise StreamFormatError("payload inflates to %d bytes, not %d" % (len(raw), uncompressed_size))
        frames += _decode_group(raw, width, height, tile_width, tile_height, delays, PIXEL_BYTES[pixel_bits])
        group_sizes.append(count)
        data_sizes.append(uncompressed_size)
        position += header_size + compressed_size
    return StreamFile(width, height, group_sizes, frames, True, data_sizes, position, first_bits or 16)


def frame_rgb(pixels, pixel_bits):
    """A frame's stored pixels as RGB bytes: exact for 24 bits; for 16, each
    channel's stored bits at the top of its byte."""
    if pixel_bits == 24:
        green = pixels[0::3]
        rgb = bytearray(len(pixels))
        rgb[0::3] = bytes((r + g) & 0xFF for r, g in zip(pixels[1::3], green))
        rgb[1::3] = green
        rgb[2::3] = bytes((b + g) & 0xFF for b, g in zip(pixels[2::3], green))
        return bytes(rgb)
    values = memoryview(pixels).cast("H")
    rgb = bytearray(3 * len(values))
    rgb[0::3] = bytes(((v & 0x1F) << 3) for v in values)
    rgb[1::3] = bytes((((v >> 5) & 0x3F) << 2) for v in values)
    rgb[2::3] = bytes(((v >> 11) << 3) for v in values)
    return bytes(rgb)


def _decode_group(raw, width, height, tile_width, tile_height, delays, pixel_bytes):
    count = len(delays)
    pictures = [bytearray(width * height * pixel_bytes) for _ in range(count)]
    columns = max(1, (width + tile_width - 1) // tile_width)
    rows = (height + tile_height - 1) // tile_height
    position = 0

    def read_tile(picture, x, y, w, h):
        nonlocal position
        for row in range(h):
            start = ((y + row) * width + x) * pixel_bytes
            picture[start:start + pixel_bytes * w] = raw[position:position + pixel_bytes * w]
            position += pixel_bytes * w

    def copy_tile(source, target, x, y, w, h):
        for row in range(h):
            start = ((y + row) * width + x) * pixel_bytes
            target[start:start + pixel_bytes * w] = source[start:start + pixel_bytes * w]

    for tile in range(columns * rows):
        x = tile_width * (tile % columns)
        y = tile_height * (tile // columns)
        w = min(tile_width, width - x)
        h = min(tile_height, height - y)
        read_tile(pictures[0], x, y, w, h)
        f = 1
        while f < count:
            run = raw[position]
            position += 1
            for g in range(f, min(count, f + run)):
                copy_tile(pictures[g - 1], pictures[g], x, y, w, h)
            f += run
            if f < count:
                read_tile(pictures[f], x, y, w, h)
                f += 1
    if position != len(raw):
        raise StreamFormatError("group data has %d bytes left over" % (len(raw) - position))
    return [StreamFrame(delay, bytes(picture)) for delay, picture in zip(delays, pictures)]
