#!/usr/bin/env python3
"""The layering of the build, checked from the build's own data.

Every header of the project is included by its path from the repository's root, and every
library target exports that root, so the compiler would let any file include any header.
This check says what the layers mean: a file of a target may include, in quotes, only

  - the headers of its own target,
  - the headers of the targets it links, directly or through them, and
  - the headers generated into the build folder (included by their bare name),

and anything in angle brackets (the system and the libraries). A header belongs to the
target that builds the source file of the same name beside it, else to the target that
builds the other sources of its folder; a header of a folder that no target builds from
(tests/support) belongs to the interface library of that folder when there is one.

It reads CMake's file API (codemodel-v2) of a configured build folder, asking for it first
when the folder has not been asked yet, and prints one line per include that breaks the
rule: `file:line: includes "header" of target X, which target Y does not link`. Exit status 1
when there is any, 0 when there is none, 2 when the build folder cannot be read.

    scripts/check-includes.py build
"""

import json
import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
HEADER_SUFFIXES = {".h", ".hpp"}
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx"}


def read_layers(build: Path):
    """The targets as the build wrote them (cmake/LayerData.cmake)."""
    data = json.loads((build / "layers.json").read_text())
    return Path(data["source"]), data["targets"]


LINK_ONLY = re.compile(r"^\$<LINK_ONLY:([^>]+)>$")


class Layers:
    """Targets, what each links through, and which target each header belongs to."""

    def __init__(self, source_root: Path, targets: dict):
        self.root = source_root
        self.folders = {name: self._relative(Path(t["folder"])) for name, t in targets.items()}
        self.sources = {name: self._own_sources(name, t) for name, t in targets.items()}
        direct = {name: self._linked(t, targets) for name, t in targets.items()}
        self.reach = {name: self._closure(name, direct) for name in targets}
        self.by_stem, self.by_folder = self._index_sources()

    def _relative(self, path: Path):
        try:
            return path.resolve().relative_to(self.root.resolve())
        except ValueError:
            return None

    def _own_sources(self, name, target):
        folder = self.folders[name]
        paths = []
        for source in target["sources"]:
            if "$<" in source:
                continue  # a generator expression: nothing of the tree's own sources
            path = Path(source)
            relative = self._relative(path if path.is_absolute() else self.root / folder / path)
            if relative is not None and (self.root / relative).is_file():
                paths.append(relative)
        return paths

    @staticmethod
    def _linked(target, targets):
        linked = []
        for item in target["links"]:
            match = LINK_ONLY.match(item)
            item = match.group(1) if match else item
            if item in targets:
                linked.append(item)
        return linked

    @staticmethod
    def _closure(start, direct):
        seen, stack = {start}, [start]
        while stack:
            for nxt in direct.get(stack.pop(), []):
                if nxt not in seen:
                    seen.add(nxt)
                    stack.append(nxt)
        return seen

    def _index_sources(self):
        by_stem, by_folder = {}, {}
        for name, folder in self.folders.items():
            if folder is not None:
                by_folder.setdefault(folder, set()).add(name)
            for path in self.sources[name]:
                by_stem.setdefault(path.with_suffix(""), set()).add(name)
        return by_stem, by_folder

    def owners(self, header: Path):
        """The targets a header belongs to; empty for a header of a folder no target is made in."""
        owners = self.by_stem.get(header.with_suffix(""))
        if owners:
            return owners
        return self.by_folder.get(header.parent, set())

    def is_test(self, name):
        folder = self.folders[name]
        return folder is not None and folder.parts[:1] in (("tests",), ("bench",))


def quoted_includes(path: Path):
    try:
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    except OSError:
        return
    for number, line in enumerate(lines, start=1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def headers_of(layers: Layers, tid):
    """The project's headers that belong to a product target (found beside its sources)."""
    found = set()
    folders = {p.parent for p in layers.sources[tid]}
    if layers.folders[tid] is not None:
        folders.add(layers.folders[tid])
    for folder in folders:
        for header in (layers.root / folder).glob("*.h"):
            relative = header.relative_to(layers.root)
            if tid in layers.owners(relative):
                found.add(relative)
    return found


def check(layers: Layers):
    """Each product target's sources and headers; each test's sources and, through them, the
    test helpers they include (shared by test executables, so checked for each includer)."""
    problems = set()
    for tid in sorted(layers.sources):
        testing = layers.is_test(tid)
        pending = sorted(set(layers.sources[tid]) | (set() if testing else headers_of(layers, tid)))
        seen = set(pending)
        while pending:
            relative = pending.pop()
            for number, name in quoted_includes(layers.root / relative):
                if testing and name.startswith("tests/") and (layers.root / name).is_file():
                    if Path(name) not in seen:
                        seen.add(Path(name))
                        pending.append(Path(name))
                    continue
                problem = judge(layers, tid, name)
                if problem:
                    problems.add(f"{relative}:{number}: {problem}")
    return sorted(problems)


def judge(layers: Layers, tid, name: str):
    header = Path(name)
    if not (layers.root / header).is_file():
        if "/" not in name:
            return None  # generated into the build folder, included by its bare name
        return f'includes "{name}", which is no header of the tree'
    owners = layers.owners(header)
    if not owners:
        return f'includes "{name}", which belongs to no target'
    if owners & layers.reach[tid]:
        return None
    return f'includes "{name}" of target {", ".join(sorted(owners))}, which target {tid} does not link'


def main(argv):
    if len(argv) != 2:
        print("usage: check-includes.py BUILD_FOLDER", file=sys.stderr)
        return 2
    try:
        source_root, targets = read_layers(Path(argv[1]))
    except (OSError, ValueError, KeyError) as error:
        print(f"check-includes: {error}", file=sys.stderr)
        return 2
    problems = check(Layers(source_root, targets))
    for line in problems:
        print(line)
    if problems:
        print(f"check-includes: {len(problems)} include(s) across the layers", file=sys.stderr)
        return 1
    print(f"check-includes: {len(targets)} targets, every include within the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
