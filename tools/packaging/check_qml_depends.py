#!/usr/bin/python3
"""Checks that every QML module the program can import at run time comes with the Debian package's
Depends.

The program's own screens name the first modules (every "import" of the .qml files under the UI
folder that is not one of its own compiled-in modules). From there the modules' files lead on: the
"depends" and "import" lines of each module's qmldir, and the imports of every .qml file the module
ships (style variants included). A few modules are loaded by Qt's C++ code rather than by an
import: the non-native dialogs load their implementation module (QtQuick.Dialogs.quickimpl, whose
file dialog imports Qt.labs.folderlistmodel). Each module found is looked up with dpkg; its package
must be one of the Depends or something they depend on.

Usage: check_qml_depends.py --qml-dir DIR --depends "a, b (>= 1), c | d" UI_FOLDER...
Prints each module, its package and the problems; exit code 1 when there is any.
"""
import argparse
import os
import re
import subprocess
import sys

# Modules that Qt's C++ code loads when the module on the left is used.
LOADED_BY_CODE = {
    "QtQuick.Dialogs": ["QtQuick.Dialogs.quickimpl"],
    "QtQuick.Controls": ["QtQuick.Controls.impl", "QtQuick.Controls.Basic", "QtQuick.Controls.Fusion"],
}

IMPORT_LINE = re.compile(r"^\s*import\s+([A-Za-z_][\w.]*)")
QMLDIR_LINE = re.compile(r"^\s*(?:default\s+)?(?:depends|import)\s+([A-Za-z_][\w.]*)")
# A style of another system (macOS, Windows, iOS) or one chosen by the user: followed only when it
# is installed.
OPTIONAL_LINE = re.compile(r"^\s*optional\s+import\s+([A-Za-z_][\w.]*)")


def qml_imports(path):
    found = set()
    with open(path, encoding="utf-8", errors="replace") as source:
        for line in source:
            match = IMPORT_LINE.match(line)
            if match:
                found.add(match.group(1))
    return found


def module_files(module_dir, qml_dir):
    """The qmldir's module references and the imports of the module's own .qml files (not those
    of modules nested below it, which have a qmldir of their own, nor the designer's files)."""
    found = set()
    with open(os.path.join(module_dir, "qmldir"), encoding="utf-8") as qmldir:
        for line in qmldir:
            match = QMLDIR_LINE.match(line)
            if match:
                found.add(match.group(1))
            match = OPTIONAL_LINE.match(line)
            if match and os.path.exists(os.path.join(qml_dir, *match.group(1).split("."), "qmldir")):
                found.add(match.group(1))
    for folder, subfolders, files in os.walk(module_dir):
        if folder != module_dir and os.path.exists(os.path.join(folder, "qmldir")):
            subfolders[:] = []
            continue
        subfolders[:] = [name for name in subfolders if name != "designer"]
        for name in files:
            if name.endswith(".qml"):
                found |= qml_imports(os.path.join(folder, name))
    return found


def owner_packages(paths):
    """The package that owns each path (None for a path no package owns), in one dpkg call."""
    result = subprocess.run(["dpkg", "-S"] + list(paths), capture_output=True, text=True)
    owners = {}
    for line in result.stdout.splitlines():
        packages, _, path = line.partition(": ")
        owners[path.strip()] = packages.split(",")[0].split(":")[0].strip()
    return {path: owners.get(path) for path in paths}


def package_names(field):
    names = set()
    for alternative in field.split(","):
        for choice in alternative.split("|"):
            name = choice.strip().split(" ")[0].split(":")[0]
            if name:
                names.add(name)
    return names


def depends_closure(roots):
    """The packages that installing `roots` brings (Depends and Pre-Depends, of what is installed),
    from one listing of the installed packages."""
    listing = subprocess.run(["dpkg-query", "-W", "-f=${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n"],
                             capture_output=True, text=True).stdout
    needs = {}
    providers = {}
    for line in listing.splitlines():
        name, provides, depends = (line.split("\t") + ["", ""])[:3]
        needs[name] = package_names(depends)
        for provided in package_names(provides):
            providers.setdefault(provided, set()).add(name)
    seen = set()
    pending = list(roots)
    while pending:
        name = pending.pop()
        if name in seen:
            continue
        seen.add(name)
        pending.extend(needs.get(name, set()) | providers.get(name, set()))
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qml-dir", required=True)
    parser.add_argument("--depends", required=True)
    parser.add_argument("ui", nargs="+")
    arguments = parser.parse_args()

    wanted = set()
    for folder in arguments.ui:
        for root, _, files in os.walk(folder):
            for name in files:
                if name.endswith(".qml"):
                    wanted |= qml_imports(os.path.join(root, name))

    problems = []
    checked = {}
    pending = sorted(wanted)
    while pending:
        module = pending.pop()
        if module in checked:
            continue
        module_dir = os.path.join(arguments.qml_dir, *module.split("."))
        if not os.path.exists(os.path.join(module_dir, "qmldir")):
            # The program's own modules are compiled in; one that a Qt module needs must be installed.
            checked[module] = None
            if module not in wanted:
                problems.append(f"{module}: needed by a Qt module but not installed on this machine")
            continue
        checked[module] = module_dir
        pending.extend(sorted(module_files(module_dir, arguments.qml_dir) | set(LOADED_BY_CODE.get(module, []))))

    own = {module for module, folder in checked.items() if folder is None}
    installed_roots = depends_closure(package_names(arguments.depends))
    installed = {module: os.path.join(folder, "qmldir") for module, folder in checked.items() if folder is not None}
    owners = owner_packages(sorted(installed.values()))
    for module in sorted(installed):
        folder = checked[module]
        package = owners[installed[module]]
        print(f"{module}: {package}")
        if package is None:
            problems.append(f"{module}: no package owns {folder}")
        elif package not in installed_roots:
            problems.append(f"{module}: its package {package} is not among the Depends or what they bring")
    print("not system modules (compiled into the program): " + ", ".join(sorted(own & wanted)))
    for problem in problems:
        print("PROBLEM: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
