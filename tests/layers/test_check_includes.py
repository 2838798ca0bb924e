"""scripts/check-includes.py: which includes it lets through and which it names."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(os.environ["FOH_SOURCE_DIR"])
SCRIPT = SOURCE / "scripts" / "check-includes.py"

# A small tree: a platform layer, a layer above it that links it, a program on top, an
# interface library of headers, and a test with a helper header of its own.
FILES = {
    "base/Clock.h": "#pragma once\n",
    "base/Clock.cpp": '#include "base/Clock.h"\n',
    "fd/Fd.h": "#pragma once\n",
    "link/Link.h": '#pragma once\n#include "base/Clock.h"\n',
    "link/Link.cpp": '#include "link/Link.h"\n#include "fd/Fd.h"\n#include <vector>\n',
    "gui/Form.h": '#pragma once\n#include "link/Link.h"\n',
    "gui/Form.cpp": '#include "gui/Form.h"\n#include "Generated.h"\n',
    "tests/link/Harness.h": '#pragma once\n#include "link/Link.h"\n',
    "tests/link/link_test.cpp": '#include "tests/link/Harness.h"\n',
}
TARGETS = {
    "base": ("base", ["Clock.cpp"], []),
    "fd": ("fd", [], [], "INTERFACE_LIBRARY"),
    "link": ("link", ["Link.cpp"], ["base", "$<LINK_ONLY:fd>"]),
    "gui": ("gui", ["Form.cpp"], ["link", "Qt6::Widgets"]),
    "link_test": ("tests/link", ["link_test.cpp"], ["link", "GTest::gtest"], "EXECUTABLE"),
}


class IncludeLayers(unittest.TestCase):
    def make_tree(self, root: Path, extra: dict):
        for name, text in {**FILES, **extra}.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        targets = {}
        for name, (folder, sources, links, *kind) in TARGETS.items():
            targets[name] = {"type": kind[0] if kind else "STATIC_LIBRARY",
                             "folder": str(root / folder), "sources": sources, "links": links}
        build = root / "build"
        build.mkdir()
        (build / "layers.json").write_text(json.dumps({"source": str(root), "targets": targets}))
        return build

    def run_check(self, extra):
        with tempfile.TemporaryDirectory() as folder:
            build = self.make_tree(Path(folder), extra)
            done = subprocess.run([sys.executable, SCRIPT, build], capture_output=True, text=True)
            return done.returncode, done.stdout.splitlines()

    def test_each_rule(self):
        cases = [
            ("includes down the layers, through a link and an interface library, pass", {}, 0, []),
            ("a layer including the one above it is named with file and line",
             {"link/Link.cpp": '#include "link/Link.h"\n\n#include "gui/Form.h"\n'}, 1,
             ['link/Link.cpp:3: includes "gui/Form.h" of target gui, which target link does not link']),
            ("a header of a target is checked as that target's own file",
             {"base/Clock.h": '#pragma once\n#include "link/Link.h"\n'}, 1,
             ['base/Clock.h:2: includes "link/Link.h" of target link, which target base does not link']),
            ("a test helper's includes count for the test that includes it",
             {"tests/link/Harness.h": '#pragma once\n#include "gui/Form.h"\n'}, 1,
             ['tests/link/Harness.h:2: includes "gui/Form.h" of target gui, which target link_test does not link']),
            ("a product file may not include a test's header",
             {"gui/Form.cpp": '#include "tests/link/Harness.h"\n'}, 1,
             ['gui/Form.cpp:1: includes "tests/link/Harness.h" of target link_test,'
              ' which target gui does not link']),
        ]
        for rule, extra, status, lines in cases:
            with self.subTest(rule):
                got_status, got_lines = self.run_check(extra)
                self.assertEqual(got_status, status, got_lines)
                self.assertEqual([l for l in got_lines if not l.startswith("check-includes:")], lines)

    def test_this_build_keeps_its_layers(self):
        build = Path(os.environ["FOH_BUILD_DIR"])
        done = subprocess.run([sys.executable, SCRIPT, build], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
