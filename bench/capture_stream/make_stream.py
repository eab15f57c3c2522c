#!/usr/bin/env python3
"""Writes a one-group .vrl by the format's rules alone, for hostile and odd
cases that the writer never produces: any frame and tile size, frames that
are all zero (every tile changes every frame, which deflate shrinks about a
thousandfold) or a pattern that never changes after frame 0, a declared size
other than the real one, and bytes beyond the declared size.

  make_stream.py [--size 32768x32767] [--tile 1x1] [--frames 1]
                 [--content zeros|still] [--declare BYTES] [--excess BYTES]
                 [--stored] OUTPUT

--excess adds that many zero bytes after the group data and cuts the payload
short of its flush marker, at the longest length at which zlib has taken the
last payload byte by the time it has given the declared bytes, while it still
owes output (keep the excess below a deflate match, 258 bytes, for that).
"""
import argparse
import struct
import zlib

MAGIC = 0x5A3D7E29
CHUNK = 1 << 24


def dimensions(text):
    width, height = text.split("x")
    return int(width), int(height)


def tile_sizes(width, height, tile_width, tile_height):
    """The byte length of each tile's data, in row-major tile order."""
    for y in range(0, height, tile_height):
        rows = min(tile_height, height - y)
        for x in range(0, width, tile_width):
            yield min(tile_width, width - x) * rows * 2


def still_tracks(width, height, tile_width, tile_height, frames):
    """Frame 0 of every tile, then one run byte covering every later frame."""
    value = 0
    for size in tile_sizes(width, height, tile_width, tile_height):
        value = (value * 1103515245 + 12345) & 0x7FFFFFFF
        yield bytes([(value >> 16) & 0xFF]) * size + (bytes([frames - 1]) if frames > 1 else b"")


def owes_output_after_last_byte(payload, declared):
    """True when inflating gives declared bytes having taken every payload
    byte, and more output is still owed."""
    inflater = zlib.decompressobj()
    try:
        if len(inflater.decompress(payload, declared)) != declared or inflater.unconsumed_tail:
            return False
        return len(inflater.flush()) > 0
    except zlib.error:
        return False


def cut_for_excess(payload, declared):
    """payload less its flush marker (00 00 FF FF), and less as many bytes
    again as it takes for zlib to hold back output after its last byte."""
    for cut in range(4, min(len(payload), 16)):
        if owes_output_after_last_byte(payload[:-cut], declared):
            return payload[:-cut]
    return payload[:-4]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", type=dimensions, default=(32768, 32767))
    parser.add_argument("--tile", type=dimensions, default=(1, 1))
    parser.add_argument("--frames", type=int, default=1)
    parser.add_argument("--content", choices=["zeros", "still"], default="zeros")
    parser.add_argument("--declare", type=int, default=None)
    parser.add_argument("--excess", type=int, default=0)
    parser.add_argument("--stored", action="store_true", help="level 0: stored blocks")
    parser.add_argument("output")
    arguments = parser.parse_args()
    width, height = arguments.size
    tile_width, tile_height = arguments.tile
    frames = arguments.frames
    columns = -(-width // tile_width)
    rows = -(-height // tile_height)
    tiles = columns * rows
    frame_bytes = width * height * 2

    compressor = zlib.compressobj(0 if arguments.stored else 9, zlib.DEFLATED, 15, 8)
    pieces = []
    if arguments.content == "zeros":
        # All zero: each frame is tile data, and each run byte 0 says the
        # next frame changed.
        length = frames * frame_bytes + (frames - 1) * tiles
        left = length + arguments.excess
        block = bytes(CHUNK)
        while left > 0:
            pieces.append(compressor.compress(block[: min(left, CHUNK)]))
            left -= min(left, CHUNK)
    else:
        length = frame_bytes + (tiles if frames > 1 else 0)
        for track in still_tracks(width, height, tile_width, tile_height, frames):
            pieces.append(compressor.compress(track))
        pieces.append(compressor.compress(bytes(arguments.excess)))
    pieces.append(compressor.flush(zlib.Z_SYNC_FLUSH))
    payload = b"".join(pieces)
    declared = arguments.declare if arguments.declare is not None else length
    if arguments.excess:
        payload = cut_for_excess(payload, declared)

    header = struct.pack("<9I", MAGIC, 16, width, height, tile_width, tile_height, frames, len(payload), declared)
    with open(arguments.output, "wb") as output:
        output.write(header + struct.pack("<%di" % frames, *([33] * frames)) + payload)


if __name__ == "__main__":
    main()
