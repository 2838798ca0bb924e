"""The terminal table's records are the link and polling layers' own, and the compiler holds
them: a file of another layer that reaches for them, a reference that would outlive its
guard, a guard kept past its scope and a single value written through a reference do not
compile, each for the reason the table gives. A file that takes the records as those layers
do compiles, so the failures are the table's and not the snippets'.

    records_key_compile_test.py <C++ compiler> <repository root>
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

COMPILER = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("CXX", "c++")
SOURCE = Path(sys.argv[2] if len(sys.argv) > 2 else os.environ["FOH_SOURCE_DIR"])

# A file of another layer (the main form's pages, say): the table and its named operations.
OTHER_LAYER = '#include "terminal-manager/link/TerminalTable.h"\n\nusing tavrin::TerminalTable;\n\n'
# A file that holds the key as the link and polling layers do.
WITH_KEY = OTHER_LAYER + '#include "tests/terminal-manager/link/RecordsForTests.h"\n\n'

# (the rule, the file, the compiler's words it fails with; None: it compiles)
CASES = [
    ("the records through a guard of the scope compile with the layers' key",
     WITH_KEY + "std::size_t ports(TerminalTable& table)\n"
     "{\n    TerminalTable::Locked records = tavrin::RecordsForTests::lock(table);\n"
     "    return records->Ports.size();\n}\n", None),
    ("the named operations compile anywhere",
     OTHER_LAYER + "void stop(TerminalTable& table)\n"
     "{\n    table.SetDownloadRunning(0);\n    (void)table.CopyPortRecords();\n}\n", None),
    ("another layer calls lock() without a key",
     OTHER_LAYER + "void peek(TerminalTable& table) { auto records = table.lock(); }\n",
     r"no matching (member )?function for call to '?(tavrin::TerminalTable::)?lock"),
    ("another layer makes itself a key",
     OTHER_LAYER + "void peek(TerminalTable& table) { auto records = table.lock({}); }\n",
     r"RecordsKey::RecordsKey\(\)'? is private within this context"
     r"|private constructor of class 'tavrin::TerminalTable::RecordsKey'"),
    ("another layer names a key into being",
     OTHER_LAYER + "void peek() { TerminalTable::RecordsKey key; }\n",
     r"RecordsKey::RecordsKey\(\)'? is private within this context"
     r"|private constructor of class 'tavrin::TerminalTable::RecordsKey'"),
    ("a terminal's record taken from a temporary guard would outlive it",
     WITH_KEY + "void late(TerminalTable& table)\n"
     "{\n    tavrin::TDcjXx& first = tavrin::RecordsForTests::lock(table)->Ports[0].Terminals[0];\n"
     "    first.QueuedCount = 1;\n}\n",
     r"use of deleted function .*Locked::operator->\(\) const ?&&|call to deleted member function 'operator->'"),
    ("the records taken whole from a temporary guard would outlive it",
     WITH_KEY + "void late(TerminalTable& table)\n"
     "{\n    TerminalTable::Records& all = *tavrin::RecordsForTests::lock(table);\n    all.CurrentPort = 0;\n}\n",
     r"use of deleted function .*Locked::operator\*\(\) const ?&&|call to deleted member function 'operator\*'"),
    ("a guard moved out of its scope",
     WITH_KEY + "#include <utility>\n\nvoid keep(TerminalTable& table)\n"
     "{\n    TerminalTable::Locked records = tavrin::RecordsForTests::lock(table);\n"
     "    TerminalTable::Locked kept = std::move(records);\n}\n",
     r"use of deleted function .*Locked::Locked\(const tavrin::TerminalTable::Locked&\)"
     r"|call to deleted constructor of 'TerminalTable::Locked'"),
    ("a guard let go while its references live",
     WITH_KEY + "void relay(TerminalTable& table)\n"
     "{\n    TerminalTable::Locked records = tavrin::RecordsForTests::lock(table);\n    records.unlock();\n}\n",
     r"has no member named 'unlock'|no member named 'unlock'"),
    ("a single value written through what the table hands out",
     OTHER_LAYER + "void mode(TerminalTable& table) { table.ThreadMode() = tavrin::ThreadModeValue::Download; }\n",
     r"lvalue required as left operand of assignment|expression is not assignable"),
]


def compile_snippet(text):
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "snippet.cpp"
        path.write_text(text)
        # The C locale: the compiler's words with plain quotes.
        done = subprocess.run([COMPILER, "-std=c++20", "-fsyntax-only", f"-I{SOURCE}", str(path)],
                              capture_output=True, text=True, env={**os.environ, "LC_ALL": "C"})
        return done.returncode, done.stderr


class RecordsKey(unittest.TestCase):
    def test_each_reach_for_the_records(self):
        for rule, text, words in CASES:
            with self.subTest(rule):
                status, errors = compile_snippet(text)
                if words is None:
                    self.assertEqual(status, 0, errors)
                    continue
                self.assertNotEqual(status, 0, "it compiled")
                self.assertRegex(errors, re.compile(words), errors)
                first = next((line for line in errors.splitlines() if "error" in line), "")
                print(f"{rule}:\n    {first.split('error: ', 1)[-1]}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
