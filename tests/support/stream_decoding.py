"""A reader of the recorder's .vrl capture stream, written from the format's
rules: group records of a 36-byte header, a delay table and a zlib payload
that ends in a full flush; tile tracks of 16-bit pixels and run bytes."""

import struct
import zlib
from dataclasses import dataclass, field
from typing import List

MAGIC = 0x5A3D7E29


@dataclass
class StreamFrame:
    delay: int
    pixels: bytes  # width x height little-endian 16-bit pixels, top row first


@dataclass
class StreamFile:
    width: int
    height: int
    group_sizes: List[int]
    frames: List[StreamFrame]
    complete: bool  # False when the file ends inside a group
    group_data_sizes: List[int] = field(default_factory=list)  # inflated bytes of each group
    groups_end: int = 0  # where the last complete group ends: the bytes a reader gets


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
    while position < len(data):
        if len(data) - position < 36:
            return StreamFile(width, height, group_sizes, frames, False, data_sizes, position)
        (magic, pixel_bits, width, height, tile_width, tile_height, count, compressed_size,
         uncompressed_size) = struct.unpack_from("<9I", data, position)
        if magic != MAGIC or pixel_bits != 16:
            raise StreamFormatError("bad group header at %d" % position)
        header_size = 36 + 4 * count
        if len(data) - position < header_size + compressed_size:
            return StreamFile(width, height, group_sizes, frames, False, data_sizes, position)
        delays = struct.unpack_from("<%di" % count, data, position + 36)
        payload = data[position + header_size:position + header_size + compressed_size]
        if payload[:2] != b"\x78\xda" or payload[-4:] != b"\x00\x00\xff\xff":
            raise StreamFormatError("payload is not a zlib stream of the highest levels ended by a full flush")
        raw = zlib.decompressobj().decompress(payload)
        if len(raw) != uncompressed_size:
            raise StreamFormatError("payload inflates to %d bytes, not %d" % (len(raw), uncompressed_size))
        frames += _decode_group(raw, width, height, tile_width, tile_height, delays)
        group_sizes.append(count)
        data_sizes.append(uncompressed_size)
        position += header_size + compressed_size
    return StreamFile(width, height, group_sizes, frames, True, data_sizes, position)


def _decode_group(raw, width, height, tile_width, tile_height, delays):
    count = len(delays)
    pictures = [bytearray(width * height * 2) for _ in range(count)]
    columns = max(1, (width + tile_width - 1) // tile_width)
    rows = (height + tile_height - 1) // tile_height
    position = 0

    def read_tile(picture, x, y, w, h):
        nonlocal position
        for row in range(h):
            start = ((y + row) * width + x) * 2
            picture[start:start + 2 * w] = raw[position:position + 2 * w]
            position += 2 * w

    def copy_tile(source, target, x, y, w, h):
        for row in range(h):
            start = ((y + row) * width + x) * 2
            target[start:start + 2 * w] = source[start:start + 2 * w]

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
