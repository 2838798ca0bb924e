#!/usr/bin/env python3
"""Function lengths over the product code: the C++ files git tracks, tests/ and bench/ left out.

A function's length is its lines from the first line of its definition (the line with
its name) to its closing brace, both counted, as Universal Ctags reports them; blank and
comment lines inside count too. Lambdas are part of the function they stand in. A
definition ctags gives no end line for is counted apart and left out of the figures.

    scripts/function_lengths.py                      p50, p90, max and the count over 30
    scripts/function_lengths.py --under terminal-manager/gui --longest 20

Prints `name value` lines; percentiles by nearest rank.
"""

import argparse
import json
import math
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEFT_OUT = ("tests/", "bench/")


def product_files(under):
    listed = subprocess.run(
        ["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True, capture_output=True, text=True
    ).stdout.split()
    return [f for f in listed if not f.startswith(LEFT_OUT) and f.startswith(under)]


def functions(files):
    found, unended = [], 0
    for start in range(0, len(files), 200):
        output = subprocess.run(
            ["ctags", "--output-format=json", "--fields=+ne", "--c++-kinds=f", "--language-force=C++", "-f", "-"]
            + files[start : start + 200],
            cwd=ROOT,
            check=True,
            capture_output=True,
            text=True,
        ).stdout
        for line in output.splitlines():
            tag = json.loads(line)
            if tag.get("_type") != "tag" or tag.get("kind") != "function":
                continue
            if "end" not in tag:
                unended += 1
                continue
            name = tag["name"] if "scope" not in tag else tag["scope"].split("::")[-1] + "::" + tag["name"]
            found.append((tag["end"] - tag["line"] + 1, tag["path"], tag["line"], name))
    return found, unended


def rank(lengths, share):
    return lengths[max(0, math.ceil(share * len(lengths)) - 1)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--under", default="", help="only files under this folder")
    parser.add_argument("--over", type=int, default=30, help="count the functions longer than this")
    parser.add_argument("--longest", type=int, default=0, help="list this many of the longest")
    args = parser.parse_args()
    found, unended = functions(product_files(args.under))
    if not found:
        print("no functions found", file=sys.stderr)
        return 1
    lengths = sorted(length for length, *_ in found)
    print("functions", len(lengths))
    print("length_p50", rank(lengths, 0.5))
    print("length_p90", rank(lengths, 0.9))
    print("length_max", lengths[-1])
    print(f"over_{args.over}", sum(1 for length in lengths if length > args.over))
    print("without_end", unended)
    for length, path, line, name in sorted(found, reverse=True)[: args.longest]:
        print(f"{length} {path}:{line} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
