#!/usr/bin/python3
"""Finds the texts that reach the screen without passing through translation.

A text in the catalogues goes through qsTr()/qsTranslate() in QML or Tr()/tr()/translate() in C++.
This check looks for words that take another way to the screen:

- QML: string literals in the value of a binding of a property shown as text (text, title,
  description, primaryText, secondaryText, placeholderText, label, okText, cancelText), outside any
  translation call, and the labels given to the link helper Util.anchor();
- C++: string literals given to a call that shows them (tray menu entries, tool tips, window
  titles, notifications, the message centre's texts), outside any translation call.

A literal counts when it holds a word (two letters or more) once markup, placeholders and entities
are taken out. Such texts stay as they are in every language only when the reviewed list names them,
one a line, tab separated:

    text as written in the source <TAB> why it stays as it is

The list is kept exact: an entry that no source shows any more is reported too.

Usage: check_screen_texts.py <UI folder> <Source folder> <list file>
Prints every problem; the exit code is 1 when there is any.
"""
import os
import re
import sys

QML_TEXT_BINDING = re.compile(
    r"(?<![\w.])(text|title|description|primaryText|secondaryText|placeholderText|label|okText|cancelText)\s*:(?!:)")
QML_LINK_CALL = re.compile(r"\bUtil\.anchor\s*\(")
# Where a binding's value ends on a line that holds several.
QML_NEXT_BINDING = re.compile(r"[;,{]\s*[A-Za-z_][\w.]*\s*:(?!:)")
CPP_SCREEN_CALL = re.compile(
    r"\b(QAction|setText|setToolTip|showMessage|setTitle|setWindowTitle|AddErrorMessage|AddWarningMessage|"
    r"SetErrorMessage|SetWarningMessage|SetYesNoMessage|ShowYesNoMessage|ShowOSNotification|AddTempMessage|"
    r"ShowNotification)\s*\(")
TRANSLATION_CALL = re.compile(
    r"\b(qsTr|qsTranslate|Tr|tr|translate|Translate|Translated|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\(")
COLOUR = re.compile(r"#[0-9a-fA-F]{3,8}")
STRING = re.compile(r""""((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'""")
MARKUP = re.compile(r"<[^>]*>|^[^<]*?'>|<[^>]*$|%\d+|&\w+;")
WORD = re.compile(r"[^\W\d_]{2,}")


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def call_spans(line, call):
    """The (start, end) spans of the arguments of the calls on the line (to its end when the call
    goes on to the next line)."""
    spans = []
    for match in call.finditer(line):
        depth = 0
        for index in range(match.end() - 1, len(line)):
            if line[index] == "(":
                depth += 1
            elif line[index] == ")":
                depth -= 1
                if depth == 0:
                    spans.append((match.end(), index))
                    break
        else:
            spans.append((match.end(), len(line)))
    return spans


def shown_literals(line, start, end, quotes):
    """The literals between `start` and `end` that hold a word and lie outside translation calls."""
    spans = call_spans(line, TRANSLATION_CALL)
    found = []
    for match in STRING.finditer(line, start, end):
        if match.group(1) is None and "'" not in quotes:
            continue
        if any(begin <= match.start() < end for begin, end in spans):
            continue
        text = unescape(match.group(1) if match.group(1) is not None else match.group(2))
        if WORD.search(MARKUP.sub(" ", text)) and not COLOUR.fullmatch(text):
            found.append(text)
    return found


def without_comment(line):
    """The line up to a // comment that is not inside a string."""
    quote = None
    index = 0
    while index < len(line):
        char = line[index]
        if quote:
            if char == "\\":
                index += 1
            elif char == quote:
                quote = None
        elif char in "\"'":
            quote = char
        elif line.startswith("//", index):
            return line[:index]
        index += 1
    return line


def qml_values(code):
    """The (start, end) spans of the text bindings' values on a QML line."""
    spans = []
    for match in QML_TEXT_BINDING.finditer(code):
        following = QML_NEXT_BINDING.search(code, match.end())
        spans.append((match.end(), following.start() if following else len(code)))
    spans.extend(call_spans(code, QML_LINK_CALL))
    return spans


def cpp_calls(code):
    """The spans of the screen calls' arguments on a C++ line."""
    return call_spans(code, CPP_SCREEN_CALL)


def scan(folder, extensions, values, quotes):
    """{text: [place, ...]} of the literals that reach the screen untranslated."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if not name.endswith(extensions):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    code = without_comment(line.rstrip("\n"))
                    texts = {text for start, end in values(code) for text in shown_literals(code, start, end, quotes)}
                    for text in sorted(texts):
                        found.setdefault(text, []).append(f"{os.path.relpath(path)}:{number}")
    return found


def read_list(path):
    listed = {}
    problems = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 2 or not cells[1].strip():
                problems.append(f"list: {line!r} is not a text and a reason separated by a tab")
                continue
            listed[cells[0]] = cells[1]
    return listed, problems


def main(arguments):
    if len(arguments) != 3:
        raise SystemExit(__doc__)
    ui_folder, source_folder, list_path = arguments
    shown = scan(ui_folder, (".qml",), qml_values, "\"'")
    for text, places in scan(source_folder, (".cpp", ".h"), cpp_calls, "\"").items():
        shown.setdefault(text, []).extend(places)
    listed, problems = read_list(list_path)
    for text, places in sorted(shown.items()):
        if text not in listed:
            problems.append(f"shown untranslated: {text!r} ({', '.join(places)}): translate it or list it")
    for text in sorted(set(listed) - set(shown)):
        problems.append(f"list: {text!r} is no longer shown untranslated: take it off the list")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
