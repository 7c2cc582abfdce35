"""The golden screens: each picture the gallery made at its fixed moment
(gallery.py with WENDRIL_GALLERY_GOLDEN) against its reference kept in the
tree, pixel by pixel.

    compare_golden.py <pictures folder> <references folder> <scheme>
    compare_golden.py --pack <picture> ...


Left out of the comparison, and only these: a caret (a line at most 2
pixels wide inside the field that held the keyboard), the boxes of the
animations that run by themselves (moving_parts.py, noted beside each
picture) and a difference of at most two levels of a channel (a blur's or a
shadow's rounding). Any other pixel that differs fails its screen, which
then gets <screen>~golden.png in the pictures folder: the reference, the
picture and the picture with each differing region framed, side by side. A
screen with no reference, or a reference with no screen, fails as well.

scripts/renew-golden.sh makes the references anew, once a person has looked
at what changed and accepted it; --pack writes each kept picture again in
as few bytes as it takes (indexed colour where it has few enough colours).
"""

import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_schemes import (differing_regions, framed, inside, is_caret, left_out, notes, read_png,  # noqa: E402
                             write_png, write_small_png)


def side_by_side(*pictures):
    """Pictures of one height set left to right, a grey band between."""
    height = max(picture[1] for picture in pictures)
    band = b"\x80\x80\x80" * 8
    rows = []
    for y in range(height):
        row = bytearray()
        for index, (width, picture_height, picture_rows) in enumerate(pictures):
            if index:
                row += band
            row += picture_rows[y] if y < picture_height else b"\0" * (width * 3)
        rows.append(row)
    width = sum(picture[0] for picture in pictures) + 8 * (len(pictures) - 1)
    return width, height, rows


def compare(picture_path, reference_path):
    """The regions of the picture that differ from its reference, what may
    move by itself left out; a size that differs is one region, the whole."""
    picture = read_png(picture_path)
    reference = read_png(reference_path)
    if picture[:2] != reference[:2]:
        return picture, reference, [(0, 0, picture[0] - 1, picture[1] - 1)]
    noted = notes(picture_path)
    named = left_out(noted)
    regions = [box for box in differing_regions(reference, picture)
               if not is_caret(box, noted) and not inside(box, named)]
    return picture, reference, regions


def pack(paths):
    for path in paths:
        write_small_png(path, *read_png(path))
    return 0


def main():
    if sys.argv[1] == "--pack":
        return pack(sys.argv[2:])
    pictures, references, scheme = sys.argv[1], sys.argv[2], sys.argv[3]
    suffix = "-%s.png" % scheme
    made = {os.path.basename(path) for path in glob.glob(os.path.join(pictures, "screen-*" + suffix))}
    kept = {os.path.basename(path) for path in glob.glob(os.path.join(references, "screen-*" + suffix))}
    failures = []
    for name in sorted(kept - made):
        failures.append("%s: the reference has no screen (a stop the gallery no longer reaches?)" % name)
    for name in sorted(made - kept):
        failures.append("%s: no reference (scripts/renew-golden.sh makes it, once the picture is looked at)" % name)
    for name in sorted(made & kept):
        picture, reference, regions = compare(os.path.join(pictures, name), os.path.join(references, name))
        if not regions:
            continue
        shown = ", ".join("%d,%d %dx%d" % (box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1)
                          for box in regions[:6])
        more = " and %d more" % (len(regions) - 6) if len(regions) > 6 else ""
        failures.append("%s differs from its reference: %s%s" % (name, shown, more))
        if picture[:2] == reference[:2]:
            write_png(os.path.join(pictures, name.replace(".png", "~golden.png")),
                      *side_by_side(reference, picture, framed(picture, regions)))
    for failure in failures:
        print(failure, file=sys.stderr)
    print("%d screens compared in %s, %d fail" % (len(made & kept), scheme, len(failures)), file=sys.stderr)
    if not made:
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
