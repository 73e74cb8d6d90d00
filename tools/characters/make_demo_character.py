#!/usr/bin/env python3
"""Writes the demo's rigged character, a small knight, as a binary glTF file
(content/demo/Characters/Knight/knight.glb: the "Characters/Knight" bundle).

Two body parts on one skeleton of twelve bones:
  "Body"  torso, arms and legs (two materials: "Cloth" and "Trousers"),
          skinned to eleven bones;
  "Head"  head, nose and neck (material "Skin"), skinned to "Head" and
          "Spine" (its own bone list, in another order than the body's).
Two clips: "idle" (loops: arms down, a slow sway) and "wave" (plays once:
the right arm up, the forearm waving, the head turning in steps).

glTF's axes: +Y up, +Z the knight's front, +X its left. The bind pose is a
T-pose with every bone unrotated, so each inverse bind matrix is a
translation.

Each clip also ships alone, as the avatars load clips, and so does "stand"
(arms down, still: every character type has it): a glTF file of the
skeleton's nodes and that one clip, in
content/demo/Animations/Knight/Animation/<clip>/<clip>.glb (the bundle
"Animations/Knight/Animation/<clip>").

Usage: make_demo_character.py [OUT.glb]     the knight (default: both the
                                             knight and its clips)
       make_demo_character.py --clips DIR   DIR/<clip>/<clip>.glb only
"""
import json
import math
import pathlib
import struct
import sys

# name, parent, local translation
BONES = [
    ("Root", None, (0.0, 0.0, 0.0)),
    ("Hips", "Root", (0.0, 0.9, 0.0)),
    ("Spine", "Hips", (0.0, 0.3, 0.0)),
    ("Head", "Spine", (0.0, 0.35, 0.0)),
    ("UpperArm.L", "Spine", (0.22, 0.25, 0.0)),
    ("LowerArm.L", "UpperArm.L", (0.3, 0.0, 0.0)),
    ("UpperArm.R", "Spine", (-0.22, 0.25, 0.0)),
    ("LowerArm.R", "UpperArm.R", (-0.3, 0.0, 0.0)),
    ("UpperLeg.L", "Hips", (0.1, 0.0, 0.0)),
    ("LowerLeg.L", "UpperLeg.L", (0.0, -0.45, 0.0)),
    ("UpperLeg.R", "Hips", (-0.1, 0.0, 0.0)),
    ("LowerLeg.R", "UpperLeg.R", (0.0, -0.45, 0.0)),
]
INDEX = {name: i for i, (name, _, _) in enumerate(BONES)}


def world_position(name):
    x = y = z = 0.0
    while name is not None:
        _, parent, (tx, ty, tz) = BONES[INDEX[name]]
        x, y, z = x + tx, y + ty, z + tz
        name = parent
    return (x, y, z)


# Boxes of the bind pose: (min, max, bone, material).
BODY_BOXES = [
    ((-0.17, 0.85, -0.10), (0.17, 1.05, 0.10), "Hips", "Cloth"),
    ((-0.20, 1.05, -0.12), (0.20, 1.50, 0.12), "Spine", "Cloth"),
    ((0.20, 1.38, -0.07), (0.52, 1.52, 0.07), "UpperArm.L", "Cloth"),
    ((0.52, 1.39, -0.06), (0.82, 1.51, 0.06), "LowerArm.L", "Cloth"),
    ((-0.52, 1.38, -0.07), (-0.20, 1.52, 0.07), "UpperArm.R", "Cloth"),
    ((-0.82, 1.39, -0.06), (-0.52, 1.51, 0.06), "LowerArm.R", "Cloth"),
    ((0.03, 0.45, -0.08), (0.17, 0.88, 0.08), "UpperLeg.L", "Trousers"),
    ((0.04, 0.00, -0.07), (0.16, 0.45, 0.15), "LowerLeg.L", "Trousers"),
    ((-0.17, 0.45, -0.08), (-0.03, 0.88, 0.08), "UpperLeg.R", "Trousers"),
    ((-0.16, 0.00, -0.07), (-0.04, 0.45, 0.15), "LowerLeg.R", "Trousers"),
]
HEAD_BOXES = [
    ((-0.06, 1.50, -0.06), (0.06, 1.56, 0.06), "Spine", "Skin"),
    ((-0.13, 1.55, -0.13), (0.13, 1.85, 0.13), "Head", "Skin"),
    ((-0.03, 1.65, 0.13), (0.03, 1.72, 0.19), "Head", "Skin"),
]
BODY_JOINTS = [b for b, _, _ in BONES if b != "Head"]
HEAD_JOINTS = ["Head", "Spine"]
MATERIALS = {"Cloth": [0.20, 0.35, 0.75, 1.0], "Trousers": [0.35, 0.25, 0.18, 1.0], "Skin": [0.93, 0.75, 0.60, 1.0]}

# The six faces of a box: outward normal and four corners (counter-clockwise
# seen from outside, as glTF wants fronts), as indices into the corner list.
FACES = [
    ((1, 0, 0), (1, 3, 7, 5)), ((-1, 0, 0), (0, 4, 6, 2)),
    ((0, 1, 0), (2, 6, 7, 3)), ((0, -1, 0), (0, 1, 5, 4)),
    ((0, 0, 1), (4, 5, 7, 6)), ((0, 0, -1), (0, 2, 3, 1)),
]


def box_geometry(lo, hi):
    corners = [(hi[0] if i & 1 else lo[0], hi[1] if i & 2 else lo[1], hi[2] if i & 4 else lo[2]) for i in range(8)]
    positions, normals, triangles = [], [], []
    for normal, quad in FACES:
        base = len(positions)
        positions += [corners[q] for q in quad]
        normals += [normal] * 4
        triangles += [base, base + 1, base + 2, base, base + 2, base + 3]
    return positions, normals, triangles


class Writer:
    def __init__(self):
        self.bin = bytearray()
        self.views, self.accessors = [], []

    def add(self, fmt, rows, kind, component, target=None, minmax=False):
        while len(self.bin) % 4:
            self.bin.append(0)
        start = len(self.bin)
        for row in rows:
            self.bin += struct.pack("<" + fmt, *(row if isinstance(row, (tuple, list)) else (row,)))
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.bin) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        accessor = {"bufferView": len(self.views) - 1, "componentType": component, "count": len(rows), "type": kind}
        if minmax:
            accessor["min"] = [min(r[i] for r in rows) for i in range(len(rows[0]))]
            accessor["max"] = [max(r[i] for r in rows) for i in range(len(rows[0]))]
        self.accessors.append(accessor)
        return len(self.accessors) - 1


FLOAT, USHORT, UBYTE = 5126, 5123, 5121


def mesh_of(writer, name, boxes, joints, material_index):
    by_material = {}
    for lo, hi, bone, material in boxes:
        by_material.setdefault(material, []).append((lo, hi, bone))
    primitives = []
    for material, items in by_material.items():
        positions, normals, triangles, bone_rows, weights = [], [], [], [], []
        for lo, hi, bone in items:
            p, n, t = box_geometry(lo, hi)
            base = len(positions)
            positions += p
            normals += n
            triangles += [base + i for i in t]
            bone_rows += [(joints.index(bone), 0, 0, 0)] * len(p)
            weights += [(1.0, 0.0, 0.0, 0.0)] * len(p)
        primitives.append({
            "attributes": {
                "POSITION": writer.add("3f", positions, "VEC3", FLOAT, 34962, minmax=True),
                "NORMAL": writer.add("3f", normals, "VEC3", FLOAT, 34962),
                "JOINTS_0": writer.add("4B", bone_rows, "VEC4", UBYTE, 34962),
                "WEIGHTS_0": writer.add("4f", weights, "VEC4", FLOAT, 34962),
            },
            "indices": writer.add("H", triangles, "SCALAR", USHORT, 34963),
            "material": material_index[material],
            "mode": 4,
        })
    return {"name": name, "primitives": primitives}


def axis_angle(axis, degrees):
    half = math.radians(degrees) / 2
    s = math.sin(half)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(half))


Z, X, Y = (0.0, 0.0, 1.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)


def clip(writer, name, tracks, loop):
    """tracks: (bone, path, interpolation, [(time, value)])."""
    samplers, channels = [], []
    for bone, path, interpolation, keys in tracks:
        times = [t for t, _ in keys]
        kind, fmt = ("VEC4", "4f") if path == "rotation" else ("VEC3", "3f")
        samplers.append({
            "input": writer.add("f", times, "SCALAR", FLOAT, minmax=False),
            "output": writer.add(fmt, [v for _, v in keys], kind, FLOAT),
            "interpolation": interpolation,
        })
        writer.accessors[samplers[-1]["input"]]["min"] = [min(times)]
        writer.accessors[samplers[-1]["input"]]["max"] = [max(times)]
        channels.append({"sampler": len(samplers) - 1, "target": {"node": INDEX[bone], "path": path}})
    animation = {"name": name, "samplers": samplers, "channels": channels}
    if not loop:
        animation["extras"] = {"loop": False}
    return animation


def clip_table():
    """(name, tracks, loop) of every clip."""
    # Arms down: the left arm (along +X) turns about +Z by -70 degrees, the
    # right (along -X) by +70.
    idle = ("idle", [
        ("UpperArm.L", "rotation", "LINEAR", [(0, axis_angle(Z, -70)), (1, axis_angle(Z, -64)), (2, axis_angle(Z, -70))]),
        ("UpperArm.R", "rotation", "LINEAR", [(0, axis_angle(Z, 70)), (1, axis_angle(Z, 64)), (2, axis_angle(Z, 70))]),
        ("Spine", "rotation", "LINEAR", [(0, axis_angle(Z, -3)), (1, axis_angle(Z, 3)), (2, axis_angle(Z, -3))]),
        ("Hips", "translation", "LINEAR", [(0, (0.0, 0.9, 0.0)), (1, (0.0, 0.88, 0.0)), (2, (0.0, 0.9, 0.0))]),
    ], True)
    wave = ("wave", [
        ("UpperArm.L", "rotation", "LINEAR", [(0, axis_angle(Z, -70)), (2, axis_angle(Z, -70))]),
        ("UpperArm.R", "rotation", "LINEAR", [(0, axis_angle(Z, 70)), (0.5, axis_angle(Z, -60)), (2, axis_angle(Z, -60))]),
        ("LowerArm.R", "rotation", "LINEAR", [(0, axis_angle(Z, 0)), (0.5, axis_angle(Z, -40)), (0.8, axis_angle(Z, -80)),
                                              (1.1, axis_angle(Z, -40)), (1.4, axis_angle(Z, -80)), (2, axis_angle(Z, -40))]),
        ("Head", "rotation", "STEP", [(0, axis_angle(Y, 0)), (0.5, axis_angle(Y, -25)), (1.5, axis_angle(Y, 0))]),
    ], False)
    return [idle, wave]


def stand_clip():
    """"stand": the clip every character type has (it stands in for a clip
    that fails to load); shipped alone, not in the knight's file."""
    return ("stand", [
        ("UpperArm.L", "rotation", "LINEAR", [(0, axis_angle(Z, -70)), (1, axis_angle(Z, -70))]),
        ("UpperArm.R", "rotation", "LINEAR", [(0, axis_angle(Z, 70)), (1, axis_angle(Z, 70))]),
    ], True)


def clips(writer, names=None, table=None):
    return [clip(writer, name, tracks, loop) for name, tracks, loop in (table or clip_table())
            if names is None or name in names]


def skeleton_nodes():
    nodes = []
    for name, parent, t in BONES:
        node = {"name": name, "translation": list(t)}
        children = [INDEX[n] for n, p, _ in BONES if p == name]
        if children:
            node["children"] = children
        nodes.append(node)
    return nodes


def glb(doc, writer):
    while len(writer.bin) % 4:
        writer.bin.append(0)
    doc.update({"accessors": writer.accessors, "bufferViews": writer.views,
                "buffers": [{"byteLength": len(writer.bin)}]})
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    text += b" " * ((4 - len(text) % 4) % 4)
    total = 12 + 8 + len(text) + 8 + len(writer.bin)
    out = struct.pack("<4sII", b"glTF", 2, total)
    out += struct.pack("<II", len(text), 0x4E4F534A) + text
    out += struct.pack("<II", len(writer.bin), 0x004E4942) + bytes(writer.bin)
    return out


def build_clips():
    """name -> the bytes of a glTF file holding the skeleton and that clip."""
    out = {}
    table = clip_table() + [stand_clip()]
    for name, _, _ in table:
        writer = Writer()
        doc = {
            "asset": {"version": "2.0", "generator": "citadel make_demo_character.py"},
            "scene": 0,
            "scenes": [{"name": name, "nodes": [INDEX["Root"]]}],
            "nodes": skeleton_nodes(),
            "animations": clips(writer, [name], table),
        }
        out[name] = glb(doc, writer)
    return out


def build():
    writer = Writer()
    material_names = list(MATERIALS)
    material_index = {name: i for i, name in enumerate(material_names)}
    nodes = skeleton_nodes()
    skins, meshes = [], []
    for part, boxes, joints in (("Body", BODY_BOXES, BODY_JOINTS), ("Head", HEAD_BOXES, HEAD_JOINTS)):
        inverse_binds = []
        for joint in joints:
            x, y, z = world_position(joint)
            inverse_binds.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1))  # column-major
        skins.append({"name": part + "Skin", "joints": [INDEX[j] for j in joints],
                      "inverseBindMatrices": writer.add("16f", inverse_binds, "MAT4", FLOAT), "skeleton": INDEX["Root"]})
        meshes.append(mesh_of(writer, part + "Mesh", boxes, joints, material_index))
        nodes.append({"name": part, "mesh": len(meshes) - 1, "skin": len(skins) - 1})
    animations = clips(writer)
    doc = {
        "asset": {"version": "2.0", "generator": "citadel make_demo_character.py"},
        "scene": 0,
        "scenes": [{"name": "Knight", "nodes": [INDEX["Root"], len(BONES), len(BONES) + 1]}],
        "nodes": nodes,
        "meshes": meshes,
        "skins": skins,
        "materials": [{"name": n, "pbrMetallicRoughness": {"baseColorFactor": MATERIALS[n], "metallicFactor": 0.0}}
                      for n in material_names],
        "animations": animations,
    }
    return glb(doc, writer)


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def write_clips(folder):
    for name, data in build_clips().items():
        write(folder / name / (name + ".glb"), data)


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    if len(sys.argv) > 2 and sys.argv[1] == "--clips":
        write_clips(pathlib.Path(sys.argv[2]))
    elif len(sys.argv) > 1:
        write(pathlib.Path(sys.argv[1]), build())
    else:
        write(root / "content/demo/Characters/Knight/knight.glb", build())
        write_clips(root / "content/demo/Animations/Knight/Animation")


if __name__ == "__main__":
    main()
