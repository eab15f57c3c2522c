"""Text beyond ASCII typed into the options panel reaches the title frame
of a GIF whole: every character in its cell, a box for what no font has."""

import unittest

from e2e_support import (PANEL_BIG_FONT, PANEL_TITLE_FRAME, PANEL_TITLE_SECONDS, PANEL_TITLE_TEXT, RecorderCase,
                         window_settings)
from gif_decoding import read_gif

# "Привет 录屏 🎬 café": six Cyrillic letters, a space, a kanji the font
# lacks and one it has (two cells each), a space, an emoji (two cells, no
# font has it), a space and four Latin letters.
TITLE = "\u041f\u0440\u0438\u0432\u0435\u0442 \u5f55\u5c4f \U0001f3ac caf\u00e9"
CELLS = 19
CYRILLIC_CELLS = range(0, 6)
SPACE_CELLS = (6, 11, 14)
KANJI_CELL = 9
BOX_CELLS = (7, 12)

# Rows, top first, bit 7 (15 for two cells) the leftmost pixel.
LETTER_A = (0x00, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x76, 0x00)
QUESTION_MARK = (0x7C, 0xC6, 0x0C, 0x18, 0x18, 0x00, 0x18, 0x00)
NARROW_BOX = (0xFE, 0x82, 0x82, 0x82, 0x82, 0x82, 0xFE, 0x00)
WIDE_BOX = (0xFFFE, 0x8002, 0x8002, 0x8002, 0x8002, 0x8002, 0xFFFE, 0x0000)


class TitleTextTest(RecorderCase):

    def title_cells(self, big_font):
        """Records a title frame of TITLE and answers the rows of each of its
        8 x 8 cells as drawn, read back at text size (one pixel per glyph
        pixel, also with the big font)."""
        recorder = self.recorder(window_settings(100, 100, 520, 340))
        path = self.path("title-big.gif" if big_font else "title.gif")
        panel = {PANEL_TITLE_FRAME: True, PANEL_BIG_FONT: big_font, PANEL_TITLE_SECONDS: "1", PANEL_TITLE_TEXT: TITLE}
        self.record_over_scene(recorder, path, panel, seconds=1)
        recorder.quit()
        title = read_gif(path).frames[0].canvas.convert("L")
        width, height = title.size
        # With the big font the text is drawn at half the frame's size and
        # doubled; each text pixel is read at the middle of its square.
        scale = 2 if big_font else 1
        text_width, text_height = width // scale, height // scale
        left, top = (text_width - 8 * CELLS) // 2, (text_height - 32) // 2

        def lit(x, y):
            return title.getpixel((int((x + 0.5) * width / text_width), int((y + 0.5) * height / text_height))) > 128

        cells = []
        for cell in range(CELLS):
            cells.append(tuple(sum(lit(left + 8 * cell + c, top + r) << (7 - c) for c in range(8)) for r in range(8)))
        # Nothing is drawn outside the line.
        for y in range(text_height):
            for x in range(text_width):
                if not (left <= x < left + 8 * CELLS and top <= y < top + 8):
                    self.assertFalse(lit(x, y), "a lit pixel at %d, %d outside the line" % (x, y))
        return cells

    def test_each_script_shows_in_its_cells_with_the_normal_and_the_big_font(self):
        for big_font in (False, True):
            with self.subTest(big_font=big_font):
                cells = self.title_cells(big_font)
                for cell in CYRILLIC_CELLS:
                    self.assertNotIn(cells[cell], ((0,) * 8, QUESTION_MARK, NARROW_BOX), "Cyrillic cell %d" % cell)
                self.assertEqual(len({cells[cell] for cell in CYRILLIC_CELLS}), 6, "six different letters")
                for cell in SPACE_CELLS:
                    self.assertEqual(cells[cell], (0,) * 8)
                for cell in BOX_CELLS:
                    self.assertEqual(tuple(a << 8 | b for a, b in zip(cells[cell], cells[cell + 1])), WIDE_BOX)
                kanji = tuple(a << 8 | b for a, b in zip(cells[KANJI_CELL], cells[KANJI_CELL + 1]))
                self.assertNotIn(kanji, ((0,) * 8, WIDE_BOX))
                self.assertEqual(cells[16], LETTER_A)
                self.assertNotIn(cells[18], ((0,) * 8, NARROW_BOX, QUESTION_MARK), "e acute")


if __name__ == "__main__":
    unittest.main()
