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
