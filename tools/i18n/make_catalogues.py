#!/usr/bin/python3
"""Writes the program's translation catalogues (Qt .ts files, one per language) from the message
table and the per-language tables under UI/translations/.

UI/translations/messages.tsv holds one message a line: context, source text, English text (tab
separated). UI/translations/<code>.tsv holds one translation a line: English text, translated text.
A language table is keyed by the English text, so a wording shared by several screens is
translated once.

The English catalogue maps every source text to its English text. Another language's catalogue
maps it to the translation of that English text; a message its table lacks stays untranslated in
the catalogue, so that the English catalogue (installed first) shows it.

Usage: make_catalogues.py <messages.tsv> <translations folder> <output folder> [--check]
With --check nothing is written: the tables are only checked (placeholders, HTML tags, entries
that no message uses) and every problem is printed; the exit code is 1 when there is any.
"""
import os
import re
import sys
from xml.sax.saxutils import escape

LANGUAGES = ["cs", "da", "de", "en", "es", "fi", "fr", "it", "ja", "ko", "nb", "nl", "pl", "pt", "ru",
             "sv", "tr", "zh_CN", "zh_TW"]

# Messages that a catalogue leaves empty on purpose, so that the English text shows there.
LEFT_EMPTY = {
    ("ITEM_DefaultScenesPopup", "Choose scenes"):
        set(LANGUAGES) - {"da", "en", "fi", "nb", "sv"},
    ("Corvane::UserMessageManager", "L-Warning"): {"pl"},
}

PLACEHOLDER = re.compile(r"%(?:\d|s|d|ls)")
TAG = re.compile(r"<\s*(/?)\s*([a-zA-Z]+)")
FONT_FACE = re.compile(r"<font face='%\d'>")


def read_table(path, columns):
    rows = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != columns:
                raise SystemExit(f"{path}:{number}: expected {columns} columns, found {len(cells)}")
            rows.append(cells)
    return rows


def markup_signature(text):
    """What a translation must keep of its English text: placeholders and the HTML tags."""
    return (sorted(PLACEHOLDER.findall(text)), sorted(TAG.findall(text)), sorted(FONT_FACE.findall(text)))


def check_language(code, messages, table):
    problems = []
    english_texts = {english for _, _, english in messages}
    for english, translated in table.items():
        if english not in english_texts:
            problems.append(f"{code}: no message has the English text {english!r}")
        elif translated and markup_signature(english) != markup_signature(translated):
            problems.append(f"{code}: placeholders or tags differ for {english!r}: {translated!r}")
    return problems


def write_catalogue(path, code, messages, table):
    contexts = {}
    for context, source, english in messages:
        contexts.setdefault(context, []).append((source, english))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
             f'<TS version="2.1" language="{code}">']
    for context, entries in contexts.items():
        lines += ["<context>", f"    <name>{escape(context)}</name>"]
        for source, english in entries:
            if code in LEFT_EMPTY.get((context, source), ()):
                translation = '<translation type="unfinished"></translation>'
            elif code == "en":
                translation = f"<translation>{escape(english)}</translation>"
            elif table.get(english):
                translation = f"<translation>{escape(table[english])}</translation>"
            else:
                translation = '<translation type="unfinished"></translation>'
            lines += ["    <message>", f"        <source>{escape(source)}</source>",
                      f"        {translation}", "    </message>"]
        lines.append("</context>")
    lines.append("</TS>")
    content = "\n".join(lines) + "\n"
    if os.path.exists(path):
        with open(path, encoding="utf-8") as existing:
            if existing.read() == content:
                return
    with open(path, "w", encoding="utf-8") as catalogue:
        catalogue.write(content)


def main(arguments):
    check_only = "--check" in arguments
    arguments = [argument for argument in arguments if argument != "--check"]
    if len(arguments) != 3:
        raise SystemExit(__doc__)
    messages_path, translations_folder, output_folder = arguments
    messages = read_table(messages_path, 3)
    seen = set()
    problems = []
    for context, source, _ in messages:
        if (context, source) in seen:
            problems.append(f"message listed twice: {context} / {source!r}")
        seen.add((context, source))
    for context, source, english in messages:
        # The English wording may differ from the source text; it keeps its placeholders.
        if not set(PLACEHOLDER.findall(english)) >= set(PLACEHOLDER.findall(source)):
            problems.append(f"English text drops a placeholder of {context} / {source!r}")
    tables = {}
    for code in LANGUAGES:
        if code == "en":
            tables[code] = {}
            continue
        path = os.path.join(translations_folder, code + ".tsv")
        tables[code] = dict(read_table(path, 2)) if os.path.exists(path) else {}
        problems += check_language(code, messages, tables[code])
    if check_only:
        for problem in problems:
            print(problem)
        english_texts = {english for _, _, english in messages}
        for code in LANGUAGES:
            if code != "en":
                missing = len([text for text in english_texts if not tables[code].get(text)])
                print(f"{code}: {len(english_texts) - missing} of {len(english_texts)} texts translated")
        return 1 if problems else 0
    for problem in problems:
        print("warning: " + problem, file=sys.stderr)
    os.makedirs(output_folder, exist_ok=True)
    for code in LANGUAGES:
        write_catalogue(os.path.join(output_folder, f"tarvo_{code}.ts"), code, messages, tables[code])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
