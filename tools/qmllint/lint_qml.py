#!/usr/bin/python3
"""Runs qmllint over every QML file of a folder and fails on any warning it reports.

qmllint reports as unqualified access three kinds of names that the QML engine does find:
- the objects that the program publishes to the screens with setContextProperty, which qmllint
  cannot learn. They are declared in a file (one a line, '#' starts a comment), with the main
  window's properties that every screen reaches by name. A declared name that neither a C++ source
  publishes nor the main window declares fails the check, so the list cannot hide a stale name;
- the ids of a file used inside the components that the same file declares (delegates, a
  Loader's sourceComponent): Qt 6.4's qmllint looks ids up in the innermost component only.
Any other unqualified access fails.

Usage: lint_qml.py --qmllint <qmllint> [--import <folder>]... --declared-names <file>
                   --sources <C++ folder> --window <main window QML file> <QML folder>
"""
import argparse
import json
import os
import re
import subprocess
import sys


def read_declared_names(path):
    names = set()
    with open(path, encoding="utf-8") as declared:
        for line in declared:
            name = line.split("#", 1)[0].strip()
            if name:
                names.add(name)
    return names


def undefined_names(names, sources, window):
    """The declared names that no C++ source has as a string literal and the window does not declare."""
    with open(window, encoding="utf-8") as qml:
        window_text = qml.read()
    missing = {name for name in names if not re.search(rf"\bproperty\s+\w+\s+{name}\s*:", window_text)}
    for folder, _, files in os.walk(sources):
        for file_name in files:
            if not file_name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(folder, file_name), encoding="utf-8", errors="replace") as source:
                text = source.read()
            missing -= {name for name in missing if f'"{name}"' in text}
    return sorted(missing)


def qml_files(folder):
    found = []
    for directory, _, files in os.walk(folder):
        found += [os.path.join(directory, name) for name in files if name.endswith(".qml")]
    return sorted(found)


class QmlFile:
    def __init__(self, path):
        with open(path, encoding="utf-8") as qml:
            text = qml.read()
        self.lines = text.split("\n")
        self.ids = set(re.findall(r"\bid\s*:\s*(\w+)", text))

    def accessed_name(self, warning):
        line = self.lines[warning["line"] - 1]
        start = warning["column"] - 1
        return line[start:start + warning["length"]]


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--qmllint", required=True)
    parser.add_argument("--import", dest="imports", action="append", default=[])
    parser.add_argument("--declared-names", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("folder")
    arguments = parser.parse_args()

    declared = read_declared_names(arguments.declared_names)
    stale = undefined_names(declared, arguments.sources, arguments.window)
    for name in stale:
        print(f"{arguments.declared_names}: '{name}' is declared but neither published nor a window property")

    files = qml_files(arguments.folder)
    command = [arguments.qmllint, "--json", "-"]
    for folder in arguments.imports:
        command += ["-I", folder]
    run = subprocess.run(command + files, capture_output=True, text=True, timeout=300)
    try:
        report = json.loads(run.stdout)
    except json.JSONDecodeError:
        print(run.stdout + run.stderr)
        print("qmllint gave no report")
        return 1

    failures = 0
    accepted = {"declared": 0, "id": 0}
    for entry in report["files"]:
        path = entry["filename"]
        qml = QmlFile(path)
        if not entry.get("success", True) and not entry["warnings"]:
            print(f"{path}: qmllint failed on the file")
            failures += 1
        for warning in entry["warnings"]:
            if warning["type"] == "info":
                continue
            if warning["message"].startswith("Unqualified access"):
                name = qml.accessed_name(warning)
                if name in declared:
                    accepted["declared"] += 1
                    continue
                if name in qml.ids:
                    accepted["id"] += 1
                    continue
            failures += 1
            print(f"{os.path.relpath(path)}:{warning['line']}:{warning['column']}: {warning['message']}")

    print(f"{len(files)} QML files, {failures} warnings; accepted: {accepted['declared']} uses of the "
          f"{len(declared)} declared names, {accepted['id']} uses of a file's ids inside its components")
    return 1 if failures or stale else 0


if __name__ == "__main__":
    sys.exit(main())
