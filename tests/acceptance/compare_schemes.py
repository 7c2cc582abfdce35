"""Sets each picture of a stop switched to a scheme beside the picture of the
same stop in a program started in that scheme, and names every stop where a
region differs, with the region.

    compare_schemes.py <folder> <way>

Reads <stop>~<scheme>~started.png and <stop>~<scheme>~switched.png (the PNGs
screen.py writes: RGB, no filter) and what schemes.py noted beside each
picture (<picture>.json): the focused text field, where a caret blinks, the
named animations that run at that stop, and the texts that tell the time.
Only those are left out: the caret, a line at most 2 pixels wide inside the
focused field; each named animation's box; each clock text; and a
difference of at most two levels of a channel, a blur's rounding. Anything else
that differs fails the stop, a region that moves by itself as well (its
"-again" picture, taken a moment later, says so in the failure: name the
animation in schemes.py). Writes <stop>~<scheme>~differs.png, the switched
picture with the differing regions framed, for each failure.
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
    """An 8-bit PNG with no filter, RGB (what screen.py writes) or indexed
    (a kept reference, write_small_png), as (width, height, RGB rows)."""
    with open(path, "rb") as file:
        data = file.read()
    at = 8
    width = height = kind_of_colour = 0
    palette = b""
    compressed = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, _, kind_of_colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            compressed += body
        at += 12 + length
    raw = zlib.decompress(compressed)
    if kind_of_colour != 3:
        stride = width * 3 + 1
        return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]
    # Each channel looked up through a table of the palette's entries.
    tables = [bytes(palette[index * 3 + channel] if index * 3 < len(palette) else 0 for index in range(256))
              for channel in range(3)]
    stride = width + 1
    rows = []
    for y in range(height):
        indices = raw[y * stride + 1:(y + 1) * stride]
        row = bytearray(width * 3)
        for channel in range(3):
            row[channel::3] = indices.translate(tables[channel])
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    body = b"".join(b"\0" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += _chunk(b"IDAT", zlib.compress(body, 6)) + _chunk(b"IEND", b"")
    with open(path, "wb") as file:
        file.write(png)


def write_small_png(path, width, height, rows):
    """The same pixels in as few bytes as read_png can still read: indexed
    colour when the picture has at most 256 colours, RGB otherwise, packed
    hard. For the pictures kept in the tree."""
    colours = {}
    indexed = []
    # A screen repeats many of its rows whole (a page's blank background).
    known = {}
    for row in rows:
        row = bytes(row)
        if row not in known:
            line = bytearray(width)
            for x in range(width):
                pixel = row[x * 3:x * 3 + 3]
                index = colours.get(pixel)
                if index is None:
                    if len(colours) == 256:
                        break
                    index = colours[pixel] = len(colours)
                line[x] = index
            else:
                known[row] = bytes(line)
            if row not in known:
                colours = None
                break
        indexed.append(known[row])
    if colours is None:
        body = b"".join(b"\0" + bytes(row) for row in rows)
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        chunks = _chunk(b"IHDR", header)
    else:
        body = b"".join(b"\0" + line for line in indexed)
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        chunks = _chunk(b"IHDR", header) + _chunk(b"PLTE", b"".join(colours))
    png = b"\x89PNG\r\n\x1a\n" + chunks + _chunk(b"IDAT", zlib.compress(body, 9)) + _chunk(b"IEND", b"")
    with open(path, "wb") as file:
        file.write(png)


def differs(a, b):
    """Two pixels differ by more than two levels of a channel: a blur (a
    shadow over the page) rounds a level or two from one drawing to the
    next; a colour of the other scheme is far more."""
    return abs(a[0] - b[0]) > 2 or abs(a[1] - b[1]) > 2 or abs(a[2] - b[2]) > 2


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
                    if differs(row_a[px * 3:px * 3 + 3], row_b[px * 3:px * 3 + 3]):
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
    from the picture taken a moment after it. Only named in a failure, never
    left out."""
    again = first_path.replace(".png", "-again.png")
    if not os.path.exists(again):
        return []
    return differing_regions(read_png(first_path), read_png(again))


def inside(box, regions):
    return any(box[0] >= r[0] and box[1] >= r[1] and box[2] <= r[2] and box[3] <= r[3] for r in regions)


def meets(box, regions):
    return any(box[0] <= r[2] and r[0] <= box[2] and box[1] <= r[3] and r[1] <= box[3] for r in regions)


def notes(picture_path):
    """What schemes.py noted beside a picture: {"focused": box or None,
    "animations": {name: box}, "clock": [box]}."""
    path = picture_path.replace(".png", ".json")
    if not os.path.exists(path):
        return {"focused": None, "animations": {}, "clock": []}
    with open(path, encoding="utf-8") as file:
        noted = json.load(file)
    return {"focused": noted.get("focused"), "animations": noted.get("animations", {}), "clock": noted.get("clock", [])}


def left_out(noted):
    """The boxes of a picture's named animations and clock texts, a few
    pixels wider all round (their edges blend into what is around them)."""
    boxes = list(noted["animations"].values()) + noted["clock"]
    return [(left - 4, top - 4, right + 4, bottom + 4) for left, top, right, bottom in boxes]


def is_caret(box, noted):
    """A text caret, on in one picture and off in the other: a line at most 2
    pixels wide inside the focused field."""
    field = noted["focused"]
    return field is not None and box[2] - box[0] < 2 and inside(box, [field])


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
        noted = [notes(started_path), notes(switched_path)]
        named = left_out(noted[0]) + left_out(noted[1])
        regions = [box for box in differing_regions(started, switched)
                   if not any(is_caret(box, picture) for picture in noted) and not inside(box, named)]
        if regions:
            by_itself = moving(started_path) + moving(switched_path)
            shown = ", ".join("%d,%d %dx%d%s" % (box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1,
                                                 " (moves by itself)" if meets(box, by_itself) else "")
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
