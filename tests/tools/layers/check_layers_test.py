#!/usr/bin/env python3
"""The layer check on a small tree of three libraries, sound and with faults
planted one at a time: each fault must fail the check with its own line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                       "..", "..", "..", "tools", "layers", "check_layers.py")

# base <- mid <- top, and a test of mid.
SOUND_TREE = {
    "cmake/Folders.cmake": "set(CITADEL_FOLDERS\n  base\n  mid\n  top\n)\n",
    "src/base/CMakeLists.txt": "citadel_library(citadel_base\n  SOURCES\n    Base.cpp\n)\n",
    "src/base/Base.h": "#pragma once\n",
    "src/base/Base.cpp": '#include "base/Base.h"\n',
    "src/mid/CMakeLists.txt":
        "citadel_library(citadel_mid\n  SOURCES\n    Mid.cpp\n  DEPS\n    citadel_base\n)\n",
    "src/mid/Mid.h": '#pragma once\n#include "base/Base.h"\n',
    "src/mid/Mid.cpp": '#include "mid/Mid.h"\n\n#include "mid/detail/Impl.h"\n',
    "src/mid/detail/Impl.h": "#pragma once\n",
    "src/top/CMakeLists.txt":
        "citadel_library(citadel_top\n  SOURCES\n    Top.cpp\n  DEPS\n    citadel_mid\n)\n",
    "src/top/Top.h": "#pragma once\n",
    "src/top/Top.cpp": '#include "top/Top.h"\n\n#include "base/Base.h"\n#include "mid/Mid.h"\n',
    "tests/mid/CMakeLists.txt":
        "citadel_test(test_mid\n  SOURCES\n    MidTest.cpp\n  DEPS\n    citadel_mid\n)\n",
    "tests/mid/MidTest.cpp": '#include "mid/Mid.h"\n#include "mid/detail/Impl.h"\n',
}


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layer-check-")
        for path, text in SOUND_TREE.items():
            self.write(path, text)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)

    def append(self, path, text):
        with open(os.path.join(self.root, path), "a") as out:
            out.write(text)

    def run_check(self):
        result = subprocess.run([sys.executable, CHECKER, "--root", self.root],
                                capture_output=True, text=True, check=False)
        sys.stdout.write(result.stdout)
        return result.returncode, result.stdout.splitlines()

    def assert_fails_with(self, line):
        code, lines = self.run_check()
        self.assertEqual(code, 1)
        self.assertIn("layer check: " + line, lines)

    def test_a_sound_tree_passes(self):
        code, lines = self.run_check()
        self.assertEqual(code, 0)
        self.assertEqual(lines, ["layer check: 3 libraries, 4 targets, no fault"])

    def test_a_cycle_fails(self):
        self.write("src/base/CMakeLists.txt",
                   "citadel_library(citadel_base\n  SOURCES\n    Base.cpp\n"
                   "  PRIVATE_DEPS\n    citadel_top\n)\n")
        self.assert_fails_with("cycle: citadel_base -> citadel_top -> citadel_mid -> citadel_base")
        self.assert_fails_with("citadel_base (src/base) depends on citadel_top (src/top), "
                               "which is not below it")

    def test_a_dependency_on_a_higher_folder_fails(self):
        self.write("cmake/Folders.cmake", "set(CITADEL_FOLDERS\n  base\n  top\n  mid\n)\n")
        self.assert_fails_with("citadel_top (src/top) depends on citadel_mid (src/mid), "
                               "which is not below it")

    def test_an_include_of_an_unlinked_library_fails(self):
        self.append("src/base/Base.cpp", '#include "top/Top.h"\n')
        self.assert_fails_with('src/base/Base.cpp includes "top/Top.h" of citadel_top, '
                               "which citadel_base does not link")

    def test_an_include_from_a_header_counts_too(self):
        self.append("src/base/Base.h", '#include "mid/Mid.h"\n')
        self.assert_fails_with('src/base/Base.h includes "mid/Mid.h" of citadel_mid, '
                               "which citadel_base does not link")

    def test_a_test_including_an_unlinked_library_fails(self):
        self.append("tests/mid/MidTest.cpp", '#include "top/Top.h"\n')
        self.assert_fails_with('tests/mid/MidTest.cpp includes "top/Top.h" of citadel_top, '
                               "which test_mid does not link")

    def test_a_private_dependency_does_not_pass_its_headers_on(self):
        self.write("src/mid/CMakeLists.txt",
                   "citadel_library(citadel_mid\n  SOURCES\n    Mid.cpp\n"
                   "  PRIVATE_DEPS\n    citadel_base\n)\n")
        self.write("src/mid/Mid.h", "#pragma once\n")
        self.assert_fails_with('src/top/Top.cpp includes "base/Base.h" of citadel_base, '
                               "which citadel_top does not link")

    def test_reaching_into_another_library_internals_fails(self):
        self.append("src/top/Top.cpp", '#include "mid/detail/Impl.h"\n')
        self.assert_fails_with('src/top/Top.cpp includes "mid/detail/Impl.h", '
                               "an internal header of citadel_mid")

    def test_two_libraries_in_one_folder_fail(self):
        self.append("src/mid/CMakeLists.txt",
                    "citadel_library(citadel_mid_extra\n  SOURCES\n    Mid.cpp\n)\n")
        self.assert_fails_with("src/mid defines citadel_mid, citadel_mid_extra; "
                               "one library, citadel_mid, expected")

    def test_a_library_folder_outside_the_layer_order_fails(self):
        self.write("src/top/extra/CMakeLists.txt",
                   "citadel_library(citadel_top_extra\n  SOURCES\n    Extra.cpp\n)\n")
        self.write("src/top/extra/Extra.cpp", "\n")
        self.assert_fails_with("src/top/extra is not in the layer order (cmake/Folders.cmake)")


if __name__ == "__main__":
    unittest.main(verbosity=2)
