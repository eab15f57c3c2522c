#!/usr/bin/env python3
"""Writes the glyphs of the built-in font beyond ASCII as a C++ table.

Usage: make_unicode_glyphs.py OUTPUT.cpp REFERENCE.psf.gz NARROW_FONT.psf.gz... WIDE_FONT.ttf

The narrow glyphs (Latin, Greek, Cyrillic and symbols, one 8 x 8 cell) come
from the console fonts of Debian's console-setup-linux package: the 8 x 8
VGA8 fonts, checked against the 8 x 16 Uni2-VGA16 (see narrow_glyphs). They
are drawn in the same VGA style as the program's own ASCII glyphs, which
stay as they are, and the console fonts are public domain (console-setup's
copyright: "All console fonts are public domain by nature").

The wide glyphs (kana and kanji, two cells) come from the Misaki Gothic font
of Debian's fonts-misaki package, an 8 x 8 bitmap font made for exactly this
size, read from the bitmaps embedded in its TrueType file. Its licence: "These
fonts are free software. Unlimited permission is granted to use, copy, and
distribute it, with or without modification, either commercially and
noncommercially." (Copyright 2002-2021 Num Kadoma.) Each Misaki glyph
stands in the middle of its two cells at its own size: doubled across, or
emboldened to match the VGA strokes, the kanji lose their proportions or run
together and are much harder to read.

The table also holds which characters take two cells (East Asian Width W and
F) and which take none (combining marks and format characters), from Python's
own Unicode database, so that characters no font has still get a box of the
right width.
"""

import gzip
import itertools
import struct
import sys
import unicodedata

CELL = 8
# Beyond this many differing pixels an 8 x 8 glyph is taken to be another
# shape than its 16-pixel reference.
MAX_FITTED_DISTANCE = 28


def read_psf(path, height_wanted):
    """Answers {code point: row bytes} of a PSF font 8 pixels wide and
    height_wanted high."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    glyphs = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        if height != height_wanted or not mode & 2:
            raise SystemExit(f"{path}: not an 8 x {height_wanted} PSF font with a Unicode table")
        offset = 4 + count * height
        for index in range(count):
            rows = data[4 + index * height : 4 + (index + 1) * height]
            in_sequence = False
            while True:
                (code,) = struct.unpack_from("<H", data, offset)
                offset += 2
                if code == 0xFFFF:
                    break
                if code == 0xFFFE:
                    in_sequence = True
                # Sequences (a base with combining marks) are left to the
                # single code points.
                if not in_sequence:
                    glyphs.setdefault(code, rows)
        return glyphs
    magic, _, header_size, flags, count, glyph_bytes, height, width = struct.unpack_from("<8I", data)
    if magic != 0x864AB572 or height != height_wanted or width != CELL or not flags & 1:
        raise SystemExit(f"{path}: not an 8 x {height_wanted} PSF font with a Unicode table")
    offset = header_size + count * glyph_bytes
    for index in range(count):
        rows = data[header_size + index * glyph_bytes : header_size + (index + 1) * glyph_bytes]
        in_sequence = False
        while True:
            byte = data[offset]
            if byte == 0xFF:
                offset += 1
                break
            if byte == 0xFE:
                in_sequence = True
                offset += 1
                continue
            length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
            character = data[offset : offset + length].decode("utf-8")
            offset += length
            if not in_sequence:
                glyphs.setdefault(ord(character), rows)
    return glyphs


def sfnt_tables(data):
    (count,) = struct.unpack_from(">H", data, 4)
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        tables[tag.decode("latin-1")] = data[offset : offset + length]
    return tables


def read_cmap(table):
    """Answers {code point: glyph id} from a format 4 or 12 subtable."""
    (count,) = struct.unpack_from(">H", table, 2)
    subtables = {}
    for i in range(count):
        platform, encoding, offset = struct.unpack_from(">HHI", table, 4 + 8 * i)
        (form,) = struct.unpack_from(">H", table, offset)
        subtables[form] = offset
    mapping = {}
    if 12 in subtables:
        offset = subtables[12]
        (groups,) = struct.unpack_from(">I", table, offset + 12)
        for g in range(groups):
            first, last, glyph = struct.unpack_from(">III", table, offset + 16 + 12 * g)
            for code in range(first, last + 1):
                mapping[code] = glyph + code - first
        return mapping
    offset = subtables[4]
    (doubled,) = struct.unpack_from(">H", table, offset + 6)
    segments = doubled // 2
    ends = struct.unpack_from(f">{segments}H", table, offset + 14)
    starts = struct.unpack_from(f">{segments}H", table, offset + 16 + doubled)
    deltas = struct.unpack_from(f">{segments}h", table, offset + 16 + 2 * doubled)
    range_base = offset + 16 + 3 * doubled
    range_offsets = struct.unpack_from(f">{segments}H", table, range_base)
    for s in range(segments):
        for code in range(starts[s], ends[s] + 1):
            if code == 0xFFFF:
                continue
            if range_offsets[s] == 0:
                glyph = (code + deltas[s]) & 0xFFFF
            else:
                at = range_base + 2 * s + range_offsets[s] + 2 * (code - starts[s])
                (glyph,) = struct.unpack_from(">H", table, at)
                if glyph:
                    glyph = (glyph + deltas[s]) & 0xFFFF
            if glyph:
                mapping[code] = glyph
    return mapping


def bits_to_rows(image, bit_aligned, width, height):
    """Rows of a monochrome bitmap as lists of 0/1, top first."""
    rows = []
    stride = (width + 7) // 8
    for r in range(height):
        row = []
        for c in range(width):
            bit = r * width + c if bit_aligned else r * stride * 8 + c
            row.append((image[bit // 8] >> (7 - bit % 8)) & 1)
        rows.append(row)
    return rows


def read_embedded_bitmaps(path, ppem):
    """Answers {code point: 8 x 8 rows of 0/1} from the monochrome bitmaps
    embedded in a TrueType file (EBLC/EBDT) at the given size."""
    tables = sfnt_tables(open(path, "rb").read())
    location, data = tables["EBLC"], tables["EBDT"]
    (sizes,) = struct.unpack_from(">I", location, 4)
    for s in range(sizes):
        record = 8 + 48 * s
        array_offset, _, subtable_count = struct.unpack_from(">III", location, record)
        (ascender,) = struct.unpack_from(">b", location, record + 16)
        ppem_x, ppem_y, depth = struct.unpack_from(">BBB", location, record + 44)
        if ppem_x == ppem and ppem_y == ppem and depth == 1:
            break
    else:
        raise SystemExit(f"{path}: no 1-bit strike of {ppem} pixels")

    images = {}  # glyph id -> (image format, bytes, big metrics or None)
    for i in range(subtable_count):
        first, last, extra = struct.unpack_from(">HHI", location, array_offset + 8 * i)
        header = array_offset + extra
        index_format, image_format, image_offset = struct.unpack_from(">HHI", location, header)
        if index_format == 1:
            offsets = struct.unpack_from(f">{last - first + 2}I", location, header + 8)
            for g in range(first, last + 1):
                start, end = offsets[g - first], offsets[g - first + 1]
                if end > start:
                    images[g] = (image_format, data[image_offset + start : image_offset + end], None)
        elif index_format == 2:
            (size,) = struct.unpack_from(">I", location, header + 8)
            metrics = struct.unpack_from(">BBbbBbbB", location, header + 12)
            for g in range(first, last + 1):
                start = image_offset + (g - first) * size
                images[g] = (image_format, data[start : start + size], metrics)
        else:
            raise SystemExit(f"{path}: bitmap index format {index_format} is not read")

    cell = {}
    for glyph, (image_format, image, metrics) in images.items():
        if image_format in (1, 2):
            height, width, bearing_x, bearing_y, _ = struct.unpack_from(">BBbbB", image)
            pixels = image[5:]
        elif image_format == 5:
            height, width, bearing_x, bearing_y = metrics[:4]
            pixels = image
        elif image_format in (6, 7):
            height, width, bearing_x, bearing_y = struct.unpack_from(">BBbb", image)
            pixels = image[8:]
        else:
            raise SystemExit(f"{path}: bitmap image format {image_format} is not read")
        bit_aligned = image_format in (2, 5, 7)
        rows = [[0] * ppem for _ in range(ppem)]
        for r, row in enumerate(bits_to_rows(pixels, bit_aligned, width, height)):
            for c, bit in enumerate(row):
                y, x = ascender - bearing_y + r, bearing_x + c
                if bit and 0 <= y < ppem and 0 <= x < ppem:
                    rows[y][x] = 1
        cell[glyph] = rows
    return {code: cell[glyph] for code, glyph in read_cmap(tables["cmap"]).items() if glyph in cell}


# Unassigned code points that Unicode reserves as wide: the rest of the CJK
# ideograph blocks and planes 2 and 3.
RESERVED_WIDE = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]


def is_wide(code):
    character = chr(code)
    if unicodedata.category(character) == "Cn":
        # Python's database answers F for some unassigned code points.
        return any(first <= code <= last for first, last in RESERVED_WIDE)
    return unicodedata.east_asian_width(character) in ("W", "F")


def is_zero_width(code):
    return unicodedata.category(chr(code)) in ("Mn", "Me", "Cf")


def ranges(predicate):
    found = []
    for code in range(0x80, 0x110000):
        if predicate(code):
            if found and found[-1][1] == code - 1:
                found[-1][1] = code
            else:
                found.append([code, code])
    return found


# Rows of the 16-pixel glyphs that best stand for the 8 rows of the 8-pixel
# ones, fitted on the ASCII glyphs the two font sizes share.
def fit_row_map(small, large):
    shared = [code for code in range(0x21, 0x7F) if code in small and code in large]
    cost = [[sum(bin(small[c][r] ^ large[c][s]).count("1") for c in shared) for s in range(16)] for r in range(CELL)]
    best = None
    for rows in itertools.combinations(range(16), CELL):
        total = sum(cost[r][rows[r]] for r in range(CELL))
        if best is None or total < best[0]:
            best = (total, rows)
    return best[1]


def fitted_distance(small, large, row_map):
    """Pixels that differ between an 8-row glyph and its 16-row counterpart
    cut into 8 bands at the fitted rows, each band's rows merged into one
    (the first band takes what lies above it too), with a shift of at most
    one column: low for the same letter drawn at two sizes, high for a
    different shape, an accent the small glyph lacks, or a letter set too
    high or too low."""
    starts = [0] + list(row_map[1:]) + [16]
    bands = []
    for r in range(CELL):
        merged = 0
        for row in range(starts[r], starts[r + 1]):
            merged |= large[row]
        bands.append(merged)
    best = None
    for shift in (-1, 0, 1):
        shifted = [((band << shift) if shift > 0 else (band >> -shift)) & 0xFF for band in bands]
        cost = sum(bin(a ^ b).count("1") for a, b in zip(small, shifted))
        best = cost if best is None or cost < best else best
    return best


def drawable(code):
    """Whether a narrow glyph is taken for code. Right-to-left scripts would
    read backwards without reordering, so they are left to the box; so is
    U+FFFD, which stands for bytes that are no UTF-8."""
    character = chr(code)
    return (code >= 0x80 and code != 0xFFFD and unicodedata.category(character) != "Cc" and not is_wide(code)
            and not is_zero_width(code) and unicodedata.bidirectional(character) not in ("R", "AL"))


def narrow_glyphs(reference_path, paths):
    """The console-setup 8 x 8 fonts hold wrong shapes at some places (their
    Greek letters are box-drawing and CP437 symbols, some Cyrillic capitals
    and Latin letters with a cedilla or an acute are other letters, and some
    fonts lend a character a look-alike's glyph), so each character takes,
    among the 8 x 8 fonts that have it, the glyph closest to the same
    character in the 16-pixel reference font. Greek is drawn from the
    reference, its rows reduced as fitted on ASCII; so is a character none
    of the 8 x 8 fonts has near its reference shape, where the reduction
    drops none of its pixels (else it is left to the box)."""
    reference = read_psf(reference_path, 16)
    fonts = [read_psf(path, CELL) for path in paths]
    row_map = fit_row_map(fonts[0], reference)
    # For each font, the characters drawn with each of its glyphs.
    shared = []
    for font in fonts:
        sharing = {}
        for code, glyph in font.items():
            sharing.setdefault(glyph, []).append(code)
        shared.append(sharing)
    glyphs = {}
    equivalents = {}
    codes = set(reference).union(*fonts)
    for code in sorted(codes):
        if not drawable(code):
            continue
        if code not in reference:
            # No reference to check against: the first font's shape.
            glyphs[code] = next(font[code] for font in fonts if code in font)
            continue
        # A font may lend a character the glyph of a look-alike (the plain
        # letter for an accented one, C for the copyright sign), or give one
        # glyph to two different letters: a glyph shared with a character of
        # another reference shape that it fits at least as well is no
        # candidate. Cyrillic A keeps Latin A's: their references agree.
        def belongs_here(glyph, sharing):
            own = fitted_distance(glyph, reference[code], row_map)
            return all(other not in reference or reference[other] == reference[code]
                       or fitted_distance(glyph, reference[other], row_map) > own for other in sharing[glyph])
        candidates = [font[code] for font, sharing in zip(fonts, shared)
                      if code in font and belongs_here(font[code], sharing)]
        # The rows picked as fitted, the first with what lies above it
        # (accents) merged in.
        reduced = [reference[code][row] for row in row_map]
        for row in range(row_map[0]):
            reduced[0] |= reference[code][row]
        reduced = bytes(reduced)
        if 0x370 <= code < 0x400:
            glyphs[code] = reduced
            continue
        # A character that is another one by canonical equivalence (the ohm
        # sign, the kelvin sign) is drawn as that one, once it is drawn.
        same = unicodedata.normalize("NFC", chr(code))
        if len(same) == 1 and ord(same) != code:
            equivalents[code] = ord(same)
            continue
        scored = sorted((fitted_distance(glyph, reference[code], row_map), i) for i, glyph in enumerate(candidates))
        if scored and scored[0][0] <= MAX_FITTED_DISTANCE:
            glyphs[code] = candidates[scored[0][1]]
        elif not any(reference[code][row] for row in range(row_map[0] + 1, 16) if row not in row_map):
            glyphs[code] = reduced
    for code, same in equivalents.items():
        if same in glyphs:
            glyphs[code] = glyphs[same]
    return glyphs


def main():
    if len(sys.argv) < 5:
        raise SystemExit(__doc__)
    output, reference_path, narrow_paths, wide_path = sys.argv[1], sys.argv[2], sys.argv[3:-1], sys.argv[-1]
    narrow = narrow_glyphs(reference_path, narrow_paths)

    wide = {}
    for code, rows in read_embedded_bitmaps(wide_path, CELL).items():
        # A blank glyph stands for a missing one, but for a space (the
        # ideographic space is meant to be blank).
        blank = not any(any(row) for row in rows)
        if is_wide(code) and code not in narrow and (not blank or unicodedata.category(chr(code)) == "Zs"):
            # Eight columns, bit 7 leftmost; the font draws them in the middle
            # of the two cells.
            wide[code] = [sum(bit << (7 - c) for c, bit in enumerate(row)) for row in rows]

    lines = [
        "// Generated at build time by core/raster/make_unicode_glyphs.py from",
        "// " + ", ".join(p.rsplit("/", 1)[-1] for p in [reference_path] + narrow_paths + [wide_path]) + "; do not edit.",
        '#include "raster/glyph_tables.h"',
        "",
        "namespace vistrel {",
        "",
    ]

    def array(declaration, items, per_line):
        lines.append(declaration + " = {")
        for i in range(0, len(items), per_line):
            lines.append("    " + " ".join(item + "," for item in items[i : i + per_line]))
        lines.append("};")

    narrow_codes = sorted(narrow)
    wide_codes = sorted(wide)
    if any(code > 0xFFFF for code in narrow_codes + wide_codes):
        raise SystemExit("glyph codes are stored in 16 bits; a font now has glyphs beyond U+FFFF")
    wide_ranges = ranges(is_wide)
    zero_ranges = ranges(is_zero_width)
    lines.append(f"const int NarrowGlyphCount = {len(narrow_codes)};")
    array("const std::uint16_t NarrowGlyphCodes[]", [f"0x{c:X}" for c in narrow_codes], 12)
    array("const std::uint8_t NarrowGlyphRows[][GlyphHeight]",
          ["{" + ", ".join(f"0x{b:02X}" for b in narrow[c]) + "}" for c in narrow_codes], 3)
    lines.append(f"const int WideGlyphCount = {len(wide_codes)};")
    array("const std::uint16_t WideGlyphCodes[]", [f"0x{c:X}" for c in wide_codes], 12)
    array("const std::uint8_t WideGlyphRows[][GlyphHeight]",
          ["{" + ", ".join(f"0x{r:02X}" for r in wide[c]) + "}" for c in wide_codes], 3)
    lines.append(f"const int WideRangeCount = {len(wide_ranges)};")
    array("const CodeRange WideRanges[]", [f"{{0x{a:X}, 0x{b:X}}}" for a, b in wide_ranges], 6)
    lines.append(f"const int ZeroWidthRangeCount = {len(zero_ranges)};")
    array("const CodeRange ZeroWidthRanges[]", [f"{{0x{a:X}, 0x{b:X}}}" for a, b in zero_ranges], 6)
    lines += ["", "}  // namespace vistrel", ""]
    with open(output, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
