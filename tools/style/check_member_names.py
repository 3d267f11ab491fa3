#!/usr/bin/env python3
"""Checks that the program's data members are named mFooBar.

Usage: check_member_names.py <folder>...
Reports every identifier in the folders' C++ headers and sources (comments and string literals left
out) that is spelt like a member of another convention: m_fooBar, m_foo_bar or fooBar_. A base class
from a library may own such a member: list it in ALLOWED with the reason.
"""
import pathlib
import re
import sys

ALLOWED = {
    "os_",  # RapidJSON's Writer keeps its output stream under this name; the config writer derives from it
}
OTHER_CONVENTION = re.compile(r"\b(m_[A-Za-z]\w*|[a-z][A-Za-z0-9]*_)\b")
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def code_only(text):
    # Comments and literals become blanks of the same shape, so line numbers stay right.
    return COMMENT_OR_LITERAL.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def main(folders):
    found = 0
    files = sorted(p for folder in folders for p in pathlib.Path(folder).rglob("*") if p.suffix in (".h", ".cpp"))
    if not files:
        print(f"no C++ files below {' '.join(folders)}")
        return 2
    for path in files:
        code = code_only(path.read_text(encoding="utf-8", errors="replace"))
        for number, line in enumerate(code.splitlines(), 1):
            for match in OTHER_CONVENTION.finditer(line):
                if match.group(1) not in ALLOWED:
                    print(f"{path}:{number}: member named {match.group(1)}: members are named mFooBar")
                    found += 1
    print(f"{len(files)} files checked, {found} names of another convention")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
