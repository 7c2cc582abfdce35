"""Sets each picture of a stop switched to a scheme beside the picture of the
same stop in a program started in that scheme, and names every stop where a
region differs, with the region (a text caret's blink aside).

    compare_schemes.py <folder> <way>

Reads <stop>~<scheme>~started.png and <stop>~<scheme>~switched.png (the PNGs
screen.py writes: RGB, no filter), each with its "-again" picture taken a
moment later: what differs between those two moves by itself and is not
compared, nor the texts that tell the time noted beside each picture
(<picture>.json). Writes <stop>~<scheme>~differs.png, the
switched picture with the differing regions framed, for each failure.
"""

import glob
import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import _chunk  # noqa: E402

TILE = 8


def read_png(path):
    with open(path, "rb") as file:
        data = file.read()
    at = 8
    width = height = 0
    compressed = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    raw = zlib.decompress(compressed)
    stride = width * 3 + 1
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def write_png(path, width, height, rows):
    body = b"".join(b"\0" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += _chunk(b"IDAT", zlib.compress(body, 6)) + _chunk(b"IEND", b"")
    with open(path, "wb") as file:
        file.write(png)


def differing_regions(first, second):
    """The boxes (left, top, right, bottom; inclusive) of the pixels that
    differ, grouped by touching tiles of 8 by 8."""
    width, height, a = first
    _, _, b = second
    tiles = {}
    for y in range(height):
        if a[y] == b[y]:
            continue
        row_a, row_b = a[y], b[y]
        x = 0
        while x < width:
            # Whole runs of equal bytes are skipped a tile at a time.
            end = min(width, x + TILE)
            if row_a[x * 3:end * 3] != row_b[x * 3:end * 3]:
                for px in range(x, end):
                    if row_a[px * 3:px * 3 + 3] != row_b[px * 3:px * 3 + 3]:
                        key = (px // TILE, y // TILE)
                        box = tiles.get(key)
                        tiles[key] = (px, y, px, y) if box is None else (
                            min(box[0], px), min(box[1], y), max(box[2], px), max(box[3], y))
            x = end
    regions = []
    seen = set()
    for start in tiles:
        if start in seen:
            continue
        seen.add(start)
        stack = [start]
        box = tiles[start]
        while stack:
            tx, ty = stack.pop()
            part = tiles[(tx, ty)]
            box = (min(box[0], part[0]), min(box[1], part[1]), max(box[2], part[2]), max(box[3], part[3]))
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    near = (tx + dx, ty + dy)
                    if near in tiles and near not in seen:
                        seen.add(near)
                        stack.append(near)
        regions.append(box)
    return sorted(regions, key=lambda box: (box[1], box[0]))


def moving(first_path):
    """The regions of a picture that change by themselves: those that differ
    from the picture taken a moment after it, a tile wider all round."""
    again = first_path.replace(".png", "-again.png")
    if not os.path.exists(again):
        return []
    return [(left - TILE, top - TILE, right + TILE, bottom + TILE)
            for left, top, right, bottom in differing_regions(read_png(first_path), read_png(again))]


def inside(box, regions):
    return any(box[0] >= r[0] and box[1] >= r[1] and box[2] <= r[2] and box[3] <= r[3] for r in regions)


def clock_texts(picture_path):
    """The boxes schemes.py noted beside a picture: texts that tell the time
    (a task made "1 second ago"), which the two programs wrote a moment apart."""
    path = picture_path.replace(".png", ".json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as file:
        return [(left - 4, top - 4, right + 4, bottom + 4) for left, top, right, bottom in json.load(file)]


def is_caret(box):
    """A text caret, on in one picture and off in the other: a line at most 2
    pixels wide and 30 tall."""
    return box[2] - box[0] < 2 and box[3] - box[1] < 30


def framed(picture, regions):
    width, height, rows = picture
    rows = [bytearray(row) for row in rows]
    for left, top, right, bottom in regions:
        left, top = max(left - 2, 0), max(top - 2, 0)
        right, bottom = min(right + 2, width - 1), min(bottom + 2, height - 1)
        for x in range(left, right + 1):
            for y in (top, bottom):
                rows[y][x * 3:x * 3 + 3] = b"\xff\x00\xff"
        for y in range(top, bottom + 1):
            for x in (left, right):
                rows[y][x * 3:x * 3 + 3] = b"\xff\x00\xff"
    return width, height, rows


def main():
    folder, way = sys.argv[1], sys.argv[2]
    failures = []
    compared = 0
    for switched_path in sorted(glob.glob(os.path.join(folder, "*~*~switched.png"))):
        stop, scheme, _ = os.path.basename(switched_path).split("~")
        started_path = os.path.join(folder, "%s~%s~started.png" % (stop, scheme))
        if not os.path.exists(started_path):
            failures.append("%s in %s: no picture of it started in %s" % (stop, scheme, scheme))
            continue
        compared += 1
        started = read_png(started_path)
        switched = read_png(switched_path)
        animated = moving(started_path) + moving(switched_path) + clock_texts(started_path) + clock_texts(switched_path)
        regions = [box for box in differing_regions(started, switched)
                   if not is_caret(box) and not inside(box, animated)]
        if regions:
            shown = ", ".join("%d,%d %dx%d" % (box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1)
                              for box in regions[:6])
            more = " and %d more" % (len(regions) - 6) if len(regions) > 6 else ""
            failures.append("%s switched to %s through the %s differs from it started %s: %s%s"
                            % (stop, scheme, way, scheme, shown, more))
            write_png(os.path.join(folder, "%s~%s~differs.png" % (stop, scheme)), *framed(switched, regions))
    for failure in failures:
        print(failure, file=sys.stderr)
    print("%d stops compared through the %s, %d differ" % (compared, way, len(failures)), file=sys.stderr)
    if compared == 0:
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
