#!/usr/bin/env python3
"""Writes the hand-made binary level sources under assets/levels: voxel models (.vox) for common
levels and pixel-art pictures (.png) for bonus levels. The pictures and models are drawn below as
text, so they can be read and edited here; `blockfall-level generate` then compiles the written
files into the shipped levels.

    tools/level/write_sources.py            # write the files
    tools/level/write_sources.py --check    # exit 1 when a written file differs from what is drawn here

Standard library only: the files are small and both formats are a few chunks.
"""
import math
import pathlib
import struct
import sys
import zlib

SOURCES = pathlib.Path(__file__).resolve().parents[2] / "assets" / "levels"

# ----- Pictures (bonus levels) ---------------------------------------------------------------------
# One letter per pixel, '.' transparent. The colours are those of the "bonus" list in
# assets/config/BlockPalettes.json, so the importer's nearest-colour match keeps every pixel's colour.
PIXEL_COLOURS = {
    "w": (245, 245, 245),  # white
    "k": (33, 33, 41),  # black
    "r": (237, 56, 64),  # red
    "o": (252, 148, 51),  # orange
    "y": (252, 214, 64),  # yellow
    "g": (102, 204, 84),  # green
    "G": (51, 158, 92),  # dark green
    "s": (69, 184, 242),  # sky
    "b": (46, 102, 217),  # blue
    "p": (140, 92, 219),  # purple
    "i": (245, 140, 191),  # pink
    "n": (153, 102, 64),  # brown
    "e": (247, 209, 168),  # peach
    "h": (140, 143, 153),  # grey
    "l": (204, 209, 217),  # light grey
    "t": (20, 179, 168),  # teal
}

SAILBOAT = [
    ".......rr......",
    ".......rrr.....",
    ".......n.......",
    "......wn.......",
    ".....wwnw......",
    "....wwwnww.....",
    "...wwwwnwww....",
    "..wwwwwnwwww...",
    ".wwwwwwnwwwww..",
    ".......n.......",
    "nnnnnnnnnnnnnnn",
    ".nnnnyynnnnnnn.",
    "..nnnnnnnnnnn..",
    "sbssbssbssbssbs",
    "bbbbbbbbbbbbbbb",
]

STRAWBERRY = [
    "......G......",
    "....g.G.g....",
    "..gggGGGggg..",
    "...ggrrrgg...",
    ".rrrrrrrrrrr.",
    "rrwrrryrrrryr",
    "rwrryrrrryrrr",
    "ryrrrrrrrrrrr",
    ".rrryrrryrrr.",
    ".rrrrrrrrrry.",
    "..ryrrryrrr..",
    "...rrrrrryr..",
    "....ryrrrr...",
    ".....rrrr....",
    "......rr.....",
]

PICTURES = {
    "bonus/0002-sailboat.png": SAILBOAT,
    "bonus/0005-strawberry.png": STRAWBERRY,
}


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def picture_png(rows):
    width = len(rows[0])
    if any(len(row) != width for row in rows):
        raise ValueError("every row of a picture must be as wide as the first")
    raw = b""
    for row in rows:
        raw += b"\x00"  # filter: none
        for letter in row:
            raw += bytes((0, 0, 0, 0)) if letter == "." else bytes(PIXEL_COLOURS[letter] + (255,))
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw, 9)) +
            png_chunk(b"IEND", b""))


# ----- Voxel models (common levels) ----------------------------------------------------------------
# Palette indices; blockfall-level generate makes voxels of LETHAL lethal (red) blocks. The other
# indices only colour the model in a voxel editor: the game paints common blocks itself.
WOOD, LETHAL, LEAVES, WALL, STONE, ROOF = 1, 2, 3, 4, 5, 6
VOX_COLOURS = {
    WOOD: (150, 100, 60),
    LETHAL: (235, 40, 45),
    LEAVES: (90, 190, 80),
    WALL: (240, 235, 220),
    STONE: (150, 150, 160),
    ROOF: (120, 80, 160),
}


def cottage():
    """A cottage: walls with a door and windows, a gabled roof overhanging front and back, a
    chimney, and a path up to the door."""
    voxels = {}
    openings = {(2, 2, 0), (2, 2, 1), (0, 4, 1), (4, 4, 1)}  # the doorway and a window on each side
    for x in range(5):
        for y in range(2, 6):
            for z in range(3):
                if (x, y, z) not in openings:
                    voxels[(x, y, z)] = WALL
        for y in range(1, 7):
            voxels[(x, y, 3)] = ROOF  # the eaves
        for y in range(3, 5):
            voxels[(x, y, 4)] = ROOF  # the ridge
    voxels[(3, 5, 4)] = STONE  # the chimney, behind the ridge
    voxels[(3, 5, 5)] = STONE
    voxels[(2, 0, 0)] = STONE  # the path up to the door
    voxels[(2, 1, 0)] = STONE
    return (5, 7, 6), voxels


def flower():
    """A flower lying on the ground, read from above: six petals round a raised heart and a stem
    with two leaves. The stem runs along the model's diagonal, which the first playthrough's turn
    points at the camera. A red post stands off to the side."""
    voxels = {}
    cx, cy = 12, 12
    petals = [(cx + round(4 * math.cos(a)), cy + round(4 * math.sin(a)))
              for a in (i * math.tau / 6 + math.pi / 4 for i in range(6))]
    for x in range(cx - 6, cx + 7):
        for y in range(cy - 6, cy + 7):
            if any((x - px) ** 2 + (y - py) ** 2 <= 2 for px, py in petals):
                voxels[(x, y, 0)] = LEAVES
            if (x - cx) ** 2 + (y - cy) ** 2 <= 2:
                voxels[(x, y, 0)] = voxels[(x, y, 1)] = WOOD
    voxels[(cx, cy, 2)] = WOOD
    for step in range(3, 10):  # the stem, two voxels wide so its steps touch
        voxels[(cx + step, cy - step, 0)] = voxels[(cx + step + 1, cy - step, 0)] = LEAVES
    for x, y in [(cx + 5, cy - 6), (cx + 4, cy - 6), (cx + 4, cy - 7), (cx + 3, cy - 7),
                 (cx + 6, cy - 4), (cx + 7, cy - 4), (cx + 7, cy - 3), (cx + 8, cy - 3)]:
        voxels[(x, y, 0)] = LEAVES  # the leaves, one on each side of the stem
    voxels[(cx - 12, cy - 9, 0)] = LETHAL
    return (cx + 11, cy + 7, 3), voxels


MODELS = {
    "common/0004-cottage.vox": cottage,
    "common/0007-flower.vox": flower,
}


def vox_chunk(kind, content, children=b""):
    return kind + struct.pack("<II", len(content), len(children)) + content + children


def model_vox(size, voxels):
    """MagicaVoxel layout: "VOX ", version 150, MAIN holding SIZE, XYZI and RGBA (z is up)."""
    for at in voxels:
        if not all(0 <= at[axis] < size[axis] for axis in range(3)):
            raise ValueError(f"voxel {at} lies outside the model's size {size}")
        if at[2] > 0 and (at[0], at[1], at[2] - 1) not in voxels and not any(
                (at[0] + dx, at[1] + dy, at[2]) in voxels for dx, dy in [(1, 0), (-1, 0), (0, 1), (0, -1)]):
            raise ValueError(f"voxel {at} floats: nothing under it or beside it")
    xyzi = struct.pack("<I", len(voxels))
    for at in sorted(voxels):
        xyzi += bytes(at + (voxels[at],))
    palette = b""
    for index in range(1, 257):  # the chunk's colour i is palette index i + 1
        palette += bytes(VOX_COLOURS.get(index, (128, 128, 128)) + (255,))
    children = vox_chunk(b"SIZE", struct.pack("<III", *size)) + vox_chunk(b"XYZI", xyzi) + vox_chunk(b"RGBA", palette)
    return b"VOX " + struct.pack("<I", 150) + vox_chunk(b"MAIN", b"", children)


def wanted_files():
    files = {name: picture_png(rows) for name, rows in PICTURES.items()}
    for name, make in MODELS.items():
        files[name] = model_vox(*make())
    return files


def main(args):
    if args not in ([], ["--check"]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    differing = 0
    for name, contents in wanted_files().items():
        path = SOURCES / name
        if args:
            if not path.is_file() or path.read_bytes() != contents:
                print(f"differs: {path}")
                differing += 1
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(contents)
        print(f"wrote {path}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
