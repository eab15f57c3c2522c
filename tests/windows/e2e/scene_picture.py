"""The scene program's pictures, drawn again here so that a test knows what
the screen under the capture area shows without asking the program: a
background with a 4 x 3 grid of cells, picture k differing from picture
k - 1 in cell (k - 1) mod 12 only."""

from PIL import Image, ImageDraw

CELL_COLOURS = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (220, 220, 60),
                (60, 220, 220), (220, 60, 220), (250, 250, 250), (120, 120, 120)]
BACKGROUND = (16, 24, 64)
COLUMNS, ROWS = 4, 3
CELLS = COLUMNS * ROWS


def cell_rect(cell, width, height):
    """The cell's rectangle: left, top, right, bottom (the last two exclusive)."""
    cell_width, cell_height = width // COLUMNS, height // ROWS
    column, row = cell % COLUMNS, cell // COLUMNS
    return (column * cell_width + 8, row * cell_height + 8, (column + 1) * cell_width - 8, (row + 1) * cell_height - 8)


def cell_colour(cell, picture):
    steps = (picture - 1 - cell) // CELLS + 1 if picture > cell else 0
    return CELL_COLOURS[(cell + steps) % len(CELL_COLOURS)]


def scene_picture(picture, width, height):
    image = Image.new("RGB", (width, height), BACKGROUND)
    draw = ImageDraw.Draw(image)
    for cell in range(CELLS):
        left, top, right, bottom = cell_rect(cell, width, height)
        if right > left and bottom > top:
            draw.rectangle((left, top, right - 1, bottom - 1), fill=cell_colour(cell, picture))
    return image
