#!/usr/bin/env python3
"""Checks that the libraries keep their layers.

The layer order lives in cmake/Folders.cmake (CITADEL_FOLDERS, bottom-up);
every target's dependencies come from the CMake calls that define it. The
check fails when
  - a folder under src/ defines other than one library, or one not named
    after its folder (src/core/runtime -> citadel_core_runtime);
  - a library folder is missing from the layer order;
  - a library depends on a library of a folder at its own level or above;
  - the targets' dependencies form a cycle;
  - a source file includes a header of a library its target does not link,
    directly or through the public dependencies of what it links;
  - a library includes another library's detail/ header.
Each fault is one line on standard output; the exit status is 1 when there
is any, 0 otherwise.
"""

import argparse
import os
import re
import sys

TARGET_CALLS = ("citadel_library", "citadel_executable", "citadel_test",
                "citadel_bench", "citadel_fuzzer")
KEYWORDS = {"SOURCES", "DEPS", "PRIVATE_DEPS"}
SCOPES = {"PUBLIC", "PRIVATE", "INTERFACE"}
SOURCE_SUFFIXES = (".cpp", ".cc", ".c", ".h", ".hpp")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
CALL = re.compile(r"\b(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)", re.DOTALL)


class Target:
    def __init__(self, name, kind, cmake_dir):
        self.name = name
        self.kind = kind
        self.cmake_dir = cmake_dir
        self.sources = []
        self.public = []
        self.private = []

    def deps(self):
        return self.public + self.private


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_layer_order(root):
    text = strip_comments(open(os.path.join(root, "cmake", "Folders.cmake")).read())
    match = re.search(r"set\s*\(\s*CITADEL_FOLDERS\s+([^)]*)\)", text)
    if not match:
        raise SystemExit("layer check: cmake/Folders.cmake sets no CITADEL_FOLDERS")
    return match.group(1).split()


def expand(word, root, cmake_dir):
    word = word.replace("${CITADEL_ROOT_DIR}", root)
    word = word.replace("${CITADEL_SRC_DIR}", os.path.join(root, "src"))
    word = word.replace("${CMAKE_CURRENT_SOURCE_DIR}", cmake_dir)
    return word


def parse_cmake_file(path, root, targets):
    cmake_dir = os.path.dirname(path)
    text = strip_comments(open(path).read())
    for call, body in CALL.findall(text):
        words = [expand(w, root, cmake_dir) for w in body.split()]
        if not words:
            continue
        if call in TARGET_CALLS:
            target = Target(words[0], call, cmake_dir)
            section = None
            for word in words[1:]:
                if word in KEYWORDS:
                    section = word
                elif section == "SOURCES":
                    target.sources.append(word)
                elif section == "DEPS":
                    target.public.append(word)
                elif section == "PRIVATE_DEPS":
                    target.private.append(word)
            targets[target.name] = target
        elif call in ("add_library", "add_executable"):
            kind = "citadel_library" if call == "add_library" else "citadel_executable"
            target = Target(words[0], kind, cmake_dir)
            target.sources = [w for w in words[1:] if w.endswith(SOURCE_SUFFIXES)]
            targets.setdefault(target.name, target)
        elif call == "target_link_libraries" and words[0] in targets:
            target = targets[words[0]]
            scope = "PUBLIC"
            for word in words[1:]:
                if word in SCOPES:
                    scope = word
                elif scope == "PRIVATE":
                    target.private.append(word)
                else:
                    target.public.append(word)


def read_targets(root):
    targets = {}
    for top in ("src", "apps", "tests", "bench", "fuzz"):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in sorted(os.walk(base)):
            dirnames.sort()
            if "CMakeLists.txt" in filenames:
                parse_cmake_file(os.path.join(dirpath, "CMakeLists.txt"), root, targets)
    return targets


def library_name(folder):
    return "citadel_" + folder.replace("/", "_").replace("-", "_")


def src_folders(root):
    """Folders under src/ that hold a CMakeLists.txt, as paths below src/."""
    src = os.path.join(root, "src")
    found = []
    for dirpath, _, filenames in os.walk(src):
        if dirpath != src and "CMakeLists.txt" in filenames:
            found.append(os.path.relpath(dirpath, src))
    return sorted(found)


def check_folders(root, order, targets, faults):
    """One library per folder, named after it, placed in the layer order."""
    owners = {}
    for folder in src_folders(root):
        folder_dir = os.path.join(root, "src", folder)
        defined = [t.name for t in targets.values()
                   if t.cmake_dir == folder_dir and t.kind == "citadel_library"]
        expected = library_name(folder)
        if defined != [expected]:
            faults.append("src/%s defines %s; one library, %s, expected"
                          % (folder, ", ".join(defined) or "no library", expected))
        if folder not in order:
            faults.append("src/%s is not in the layer order (cmake/Folders.cmake)" % folder)
        if defined:
            owners[expected if expected in defined else defined[0]] = folder
    return owners


def check_downward(order, owners, targets, faults):
    level = {name: order.index(folder) for name, folder in owners.items() if folder in order}
    for name in sorted(level):
        for dep in targets[name].deps():
            if dep in level and level[dep] >= level[name]:
                faults.append("%s (src/%s) depends on %s (src/%s), which is not below it"
                              % (name, owners[name], dep, owners[dep]))


def find_cycles(targets, faults):
    state = {}
    stack = []
    reported = set()

    def visit(name):
        state[name] = "open"
        stack.append(name)
        for dep in targets[name].deps():
            if dep not in targets:
                continue
            if state.get(dep) == "open":
                cycle = stack[stack.index(dep):] + [dep]
                key = frozenset(cycle)
                if key not in reported:
                    reported.add(key)
                    faults.append("cycle: " + " -> ".join(cycle))
            elif dep not in state:
                visit(dep)
        stack.pop()
        state[name] = "done"

    for name in sorted(targets):
        if name not in state:
            visit(name)


def public_closure(name, targets, seen=None):
    seen = set() if seen is None else seen
    if name in seen or name not in targets:
        return seen
    seen.add(name)
    for dep in targets[name].public:
        public_closure(dep, targets, seen)
    return seen


def linked_libraries(target, targets):
    allowed = {target.name}
    for dep in target.deps():
        allowed |= public_closure(dep, targets)
    return allowed


def owner_of(path, root, owners):
    """The library whose folder holds a file under src/, the deepest wins."""
    rel = os.path.relpath(path, os.path.join(root, "src"))
    if rel.startswith(".."):
        return None
    folder = os.path.dirname(rel)
    by_folder = {f: n for n, f in owners.items()}
    while folder:
        if folder in by_folder:
            return by_folder[folder]
        folder = os.path.dirname(folder)
    return None


def resolve_include(name, including_file, search_dirs):
    for base in [os.path.dirname(including_file)] + search_dirs:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def detail_owner(included, root, owners):
    rel = os.path.relpath(included, os.path.join(root, "src"))
    parts = rel.split(os.sep)
    if "detail" not in parts:
        return None
    return owner_of(included, root, owners)


def check_file_includes(path, target, allowed, root, owners, search_dirs, faults, seen):
    if path in seen:
        return
    seen.add(path)
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return
    rel_path = os.path.relpath(path, root)
    for name in INCLUDE_LINE.findall(text):
        included = resolve_include(name, path, search_dirs)
        if included is None:
            continue
        owner = owner_of(included, root, owners)
        if owner is None:
            # A header of the target's own tree (tests/support, an app's
            # folder): its includes count as the target's own.
            check_file_includes(included, target, allowed, root, owners,
                                search_dirs, faults, seen)
            continue
        if owner not in allowed:
            faults.append("%s includes \"%s\" of %s, which %s does not link"
                          % (rel_path, name, owner, target.name))
        elif (target.name in owners and owner != target.name
              and detail_owner(included, root, owners) == owner):
            faults.append("%s includes \"%s\", an internal header of %s"
                          % (rel_path, name, owner))


def library_files(folder, root, owners):
    """Every source and header of a library's folder, sub-libraries excluded."""
    base = os.path.join(root, "src", folder)
    library_dirs = {os.path.join(root, "src", f) for f in owners.values()}
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames[:] = sorted(d for d in dirnames
                             if os.path.join(dirpath, d) not in library_dirs)
        for filename in sorted(filenames):
            if filename.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, filename)


def check_includes(root, targets, owners, faults):
    search_dirs = [os.path.join(root, "src"), os.path.join(root, "tests")]
    for name in sorted(targets):
        target = targets[name]
        allowed = linked_libraries(target, targets)
        if name in owners:
            files = list(library_files(owners[name], root, owners))
        else:
            files = [os.path.normpath(os.path.join(target.cmake_dir, s))
                     for s in target.sources]
        seen = set()
        for path in files:
            check_file_includes(path, target, allowed, root, owners,
                                search_dirs + [target.cmake_dir], faults, seen)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                        help="the repository's top folder")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    order = read_layer_order(root)
    targets = read_targets(root)
    faults = []
    owners = check_folders(root, order, targets, faults)
    check_downward(order, owners, targets, faults)
    find_cycles(targets, faults)
    check_includes(root, targets, owners, faults)

    for fault in faults:
        print("layer check: " + fault)
    if faults:
        print("layer check: %d fault(s)" % len(faults))
        return 1
    print("layer check: %d libraries, %d targets, no fault" % (len(owners), len(targets)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
