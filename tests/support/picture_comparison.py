"""Comparisons of pictures as the recordings keep them: five bits per
channel (GIF) and five, six and five bits (the capture stream, .vrl)."""

from PIL import Image, ImageChops


def reduce_to_five_bits(image):
    return image.convert("RGB").point(lambda v: v & 0xF8)


def differing_box(a, b):
    """The bounding box of the pixels where a and b differ to five bits per channel, or None."""
    return ImageChops.difference(reduce_to_five_bits(a), reduce_to_five_bits(b)).getbbox()


def reduce_to_16_bits(image):
    """The picture with each channel cut to what the stream keeps (5, 6, 5 bits)."""
    r, g, b = image.convert("RGB").split()
    return Image.merge("RGB", (r.point(lambda v: v & 0xF8), g.point(lambda v: v & 0xFC), b.point(lambda v: v & 0xF8)))


def differing_box_16(a, b):
    return ImageChops.difference(reduce_to_16_bits(a), reduce_to_16_bits(b)).getbbox()
