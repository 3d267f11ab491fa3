#!/usr/bin/python3
"""Lists the texts that the QML screens pass to qsTr() but that the message table lacks.

A screen's texts are looked up with the file's base name as context, so a text missing from
UI/translations/messages.tsv (or listed under another context) shows on screen as written, "L-"
and all. Only literal arguments are checked; a qsTr() of an expression is reported apart, since
its texts cannot be known here.

Usage: check_qml_texts.py <UI folder> <messages.tsv>
Exit code 1 when a literal text is missing.
"""
import os
import re
import sys

LITERAL = re.compile(r"""qsTr\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')\s*[,)]""")
CALL = re.compile(r"qsTr\(")


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def main(arguments):
    if len(arguments) != 2:
        raise SystemExit(__doc__)
    folder, table = arguments
    known = set()
    with open(table, encoding="utf-8") as messages:
        for line in messages:
            cells = line.rstrip("\n").split("\t")
            if len(cells) == 3:
                known.add((cells[0], cells[1]))
    missing = []
    dynamic = []
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(".qml"):
                continue
            context = name[:-len(".qml")]
            with open(os.path.join(root, name), encoding="utf-8") as source:
                content = source.read()
            literal_starts = set()
            for match in LITERAL.finditer(content):
                literal_starts.add(match.start())
                text = unescape(match.group(1) if match.group(1) is not None else match.group(2))
                if (context, text) not in known:
                    missing.append((context, text))
            for match in CALL.finditer(content):
                if match.start() not in literal_starts:
                    line = content.count("\n", 0, match.start()) + 1
                    dynamic.append(f"{os.path.join(root, name)}:{line}")
    for context, text in missing:
        print(f"missing\t{context}\t{text}")
    for place in dynamic:
        print(f"not a literal\t{place}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
