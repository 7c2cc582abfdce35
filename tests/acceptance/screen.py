"""The virtual X server's screen file (Xvfb -fbdir, XWD format) as a PNG,
with nothing but the standard library."""

import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _header(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, depth, width, height = fields[0], fields[3], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32) or depth < 24:
        raise ValueError("unsupported screen format: %d bits per pixel, depth %d" % (bits_per_pixel, depth))
    return header_size + colours * 12, width, height, byte_order, bytes_per_line, bits_per_pixel // 8


def pixel_rows(xwd_path, top, bottom, left, right):
    """The screen's pixels from row `top` to `bottom` (exclusive) and column
    `left` to `right`, as lists of (r, g, b), read from the file as it is now."""
    with open(xwd_path, "rb") as file:
        data = file.read()
    pixels, width, height, byte_order, bytes_per_line, step = _header(data)
    first = step - 3
    rows = []
    for y in range(max(top, 0), min(bottom, height)):
        line = data[pixels + y * bytes_per_line: pixels + y * bytes_per_line + width * step]
        row = []
        for x in range(max(left, 0), min(right, width)):
            at = x * step
            if byte_order == 0:  # least significant byte first: B, G, R (, X)
                row.append((line[at + 2], line[at + 1], line[at]))
            else:  # (X,) R, G, B
                row.append((line[at + first], line[at + first + 1], line[at + first + 2]))
        rows.append(row)
    return rows


def xwd_to_png(xwd_path, png_path):
    """Writes the screen as an RGB PNG; only the true-colour screens of depth
    24 that Xvfb makes (3 or 4 bytes a pixel) are read."""
    with open(xwd_path, "rb") as file:
        data = file.read()
    pixels, width, height, byte_order, bytes_per_line, step = _header(data)
    rows = bytearray()
    for y in range(height):
        line = data[pixels + y * bytes_per_line: pixels + y * bytes_per_line + width * step]
        rows.append(0)
        rgb = bytearray(width * 3)
        if byte_order == 0:  # least significant byte first: B, G, R (, X)
            rgb[0::3] = line[2::step]
            rgb[1::3] = line[1::step]
            rgb[2::3] = line[0::step]
        else:  # (X,) R, G, B
            first = step - 3
            rgb[0::3] = line[first::step]
            rgb[1::3] = line[first + 1::step]
            rgb[2::3] = line[first + 2::step]
        rows.extend(rgb)
    png = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += _chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + _chunk(b"IEND", b"")
    with open(png_path, "wb") as file:
        file.write(png)


# Rows compared at once before any one of them is looked at.
BAND = 16


def _first_difference(one, two):
    """The first index where two byte strings of one length differ (they
    do somewhere), found by halving."""
    low, high = 0, len(one) - 1
    while low < high:
        middle = (low + high) // 2
        if one[low:middle + 1] == two[low:middle + 1]:
            low = middle + 1
        else:
            high = middle
    return low


def _last_difference(one, two):
    """The last index where two byte strings of one length differ."""
    low, high = 0, len(one) - 1
    while low < high:
        middle = (low + high + 1) // 2
        if one[middle:high + 1] == two[middle:high + 1]:
            high = middle - 1
        else:
            low = middle
    return high


class Grab:
    """The whole screen as the frame buffer holds it at one moment, read
    once; boxes of it are compared with another grab's without turning
    every pixel into a Python value."""

    def __init__(self, xwd_path):
        with open(xwd_path, "rb") as file:
            self.data = file.read()
        (self.pixels, self.width, self.height, self.byte_order, self.bytes_per_line,
         self.step) = _header(self.data)

    def row(self, y, left, right):
        """The raw bytes of row `y` from column `left` to `right` (exclusive),
        clipped to the screen."""
        if y < 0 or y >= self.height:
            return b""
        left = max(0, min(left, self.width))
        right = max(left, min(right, self.width))
        start = self.pixels + y * self.bytes_per_line
        return self.data[start + left * self.step: start + right * self.step]

    def pixel(self, x, y):
        """(r, g, b) at the point, or None off the screen."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        at = self.pixels + y * self.bytes_per_line + x * self.step
        if self.byte_order == 0:
            return self.data[at + 2], self.data[at + 1], self.data[at]
        first = self.step - 3
        return self.data[at + first], self.data[at + first + 1], self.data[at + first + 2]

    def differs(self, other, masks=()):
        """Whether the screen differs from `other` anywhere outside the boxes
        (x, y, width, height) in `masks`."""
        if (self.width, self.height, self.step) != (other.width, other.height, other.step):
            return True
        if self.data == other.data:
            return False
        for y in range(self.height):
            cut = sorted((x, x + w) for x, my, w, h in masks if my <= y < my + h)
            if not cut:
                if self.row(y, 0, self.width) != other.row(y, 0, self.width):
                    return True
                continue
            at = 0
            for left, right in cut + [(self.width, self.width)]:
                if left > at and self.row(y, at, left) != other.row(y, at, left):
                    return True
                at = max(at, right)
        return False

    def changed_box(self, other, masks=(), row_limit=None):
        """The smallest box (x, y, width, height) holding every pixel that
        differs from `other` outside the boxes in `masks`, or None where none
        does. Past `row_limit` rows that differ, the box is as wide as the
        screen (the columns are not looked for)."""
        if (self.width, self.height, self.step) != (other.width, other.height, other.step):
            return (0, 0, self.width, self.height)
        # The same file, pixel for pixel (the screen mostly stands still):
        # no row need be looked at.
        if self.data == other.data:
            return None
        rows = []
        spans = []
        y = 0
        while y < self.height:
            # A band of rows no mask reaches into that holds the same bytes
            # in both is passed over whole.
            band = min(y + BAND, self.height)
            if not any(my < band and y < my + h for _, my, _, h in masks):
                begin, end = self.pixels + y * self.bytes_per_line, self.pixels + band * self.bytes_per_line
                if self.data[begin:end] == other.data[begin:end]:
                    y = band
                    continue
            for y in range(y, band):
                self._changed_row(other, masks, y, rows, spans)
                if row_limit is not None and len(rows) > row_limit:
                    return 0, rows[0], self.width, self.height - rows[0]
            y = band
        if not rows:
            return None
        left, right = self.width, 0
        for y in rows:
            cut = sorted((x, x + w) for x, my, w, h in masks if my <= y < my + h)
            at = 0
            for start, end in cut + [(self.width, self.width)]:
                if start > at:
                    one, two = self.row(y, at, start), other.row(y, at, start)
                    if one != two:
                        first = _first_difference(one, two) // self.step + at
                        last = _last_difference(one, two) // self.step + at
                        left, right = min(left, first), max(right, last)
                at = max(at, end)
        return left, rows[0], right - left + 1, rows[-1] - rows[0] + 1

    def _changed_row(self, other, masks, y, rows, spans):
        cut = sorted((x, x + w) for x, my, w, h in masks if my <= y < my + h)
        at = 0
        for left, right in cut + [(self.width, self.width)]:
            if left > at and self.row(y, at, left) != other.row(y, at, left):
                rows.append(y)
                spans.append((at, left))
                return
            at = max(at, right)
