#!/usr/bin/env python3
"""Writes the demo battle map's data assets into content/demo/Terrains/Terrains
(the "Terrains/Terrains" bundle):
"demo_battle" (terrain), "demo_battle_areaid", "demo_battle_obstacle" and
"demo_battle_safety". Rows run along world z, columns along world x.

The field: 48 rows by 64 columns, a river across the middle crossed by two
bridges (gates 1 and 2), rocks and ruins on both banks, a keep whose inner
yard is a second area behind a gate (3), and a safety zone at the south camp.
"""
import pathlib
import struct

ROWS, COLS = 48, 64
here = pathlib.Path(__file__).resolve().parents[2] / "content" / "demo" / "Terrains" / "Terrains"

walk = [[True] * COLS for _ in range(ROWS)]
area = [[1] * COLS for _ in range(ROWS)]


def block(r0, r1, c0, c1):
    for r in range(r0, r1):
        for c in range(c0, c1):
            walk[r][c] = False


# The river, rows 22-25, with two bridge gaps that the gates close.
block(22, 26, 0, COLS)
bridges = {1: [(r, c) for r in range(22, 26) for c in range(14, 17)],
           2: [(r, c) for r in range(22, 26) for c in range(44, 47)]}
for cells in bridges.values():
    for r, c in cells:
        walk[r][c] = True
# Rocks and ruins.
for r0, r1, c0, c1 in [(4, 8, 6, 12), (10, 12, 20, 34), (14, 19, 40, 43), (30, 33, 8, 20),
                       (36, 42, 28, 31), (28, 30, 36, 50), (5, 7, 50, 58)]:
    block(r0, r1, c0, c1)
# The keep: walls around rows 34-44, columns 48-60, its yard is area 2, gate 3 in the west wall.
block(34, 45, 48, 61)
for r in range(35, 44):
    for c in range(49, 60):
        walk[r][c] = True
        area[r][c] = 2
keep_gate = [(39, 48), (40, 48)]
# The gate cells are left empty in the bitmap: the gate file makes them.
# The south camp's safety zone: world x 4..11, z 2..7.
safety = (8, 0, 4, 6, 4, 2, 12, 8)

bits = bytearray((ROWS * COLS + 7) // 8)
for c in range(COLS):
    for r in range(ROWS):
        n = c * ROWS + r
        if walk[r][c]:
            bits[n // 8] |= 1 << (n % 8)
(here / "demo_battle").write_bytes(struct.pack("<4i", ROWS, COLS, 0, 0) + bits)
areas = b"".join(struct.pack("<h", area[r][c]) for r in range(ROWS) for c in range(COLS) if walk[r][c])
(here / "demo_battle_areaid").write_bytes(areas)
gates = b""
for gid, cells in list(bridges.items()) + [(3, keep_gate)]:
    gates += struct.pack("<2i", gid, len(cells)) + b"".join(struct.pack("<2i", r, c) for r, c in cells)
(here / "demo_battle_obstacle").write_bytes(gates)
cx, cy, cz, radius, min_x, min_z, max_x, max_z = safety
flags = bytes(1 if (x + z) % 5 != 0 else 0 for x in range(min_x, max_x) for z in range(min_z, max_z))
(here / "demo_battle_safety").write_bytes(struct.pack("<8i", cx, cy, cz, radius, min_x, min_z, max_x, max_z) + flags)
