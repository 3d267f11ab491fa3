#!/usr/bin/python3
"""Checks that every text of the message table is translated in every language table.

A language table (UI/translations/<code>.tsv) must give every English text of the message table
(UI/translations/messages.tsv) a translation that differs from the English text. Texts that rightly
stay as they are in some languages (names, numbers, words the language shares with English) are
listed in a reviewed file, one a line, tab separated:

    English text <TAB> language codes separated by spaces, or * for all <TAB> why it stays

A listed text may be missing from those tables (the English catalogue then shows it) or given as
it is. The list is kept exact: an entry whose text no message has, or that a listed language
translates after all, is reported too.

A translation's visible words (its tags left out) put no blank before a comma, full stop, colon,
semicolon, exclamation or question mark where the English text has none: such a blank comes from
pieces joined around a tag or a placeholder. French puts one before the last four, as its
typography asks.

Usage: check_translations.py <messages.tsv> <translations folder> <kept texts file>
Prints every problem; the exit code is 1 when there is any.
"""
import os
import re
import sys

from make_catalogues import LANGUAGES, read_table


def read_kept(path):
    """{(English text, code)} from the reviewed list."""
    translated = [code for code in LANGUAGES if code != "en"]
    kept = set()
    problems = []
    for english, codes, why in read_table(path, 3):
        chosen = translated if codes.strip() == "*" else codes.split()
        unknown = [code for code in chosen if code not in translated]
        if unknown or not why.strip():
            problems.append(f"kept list: {english!r} names unknown languages {unknown} or gives no reason")
        kept.update((english, code) for code in chosen)
    return kept, problems


TAG = re.compile(r"<[^>]*>")
BLANK_BEFORE_MARK = re.compile(r"\s+([,.;:!?])")
SPACED_MARKS = {"fr": set(";:!?")}


def blanks_before_marks(text, spaced=frozenset()):
    """The marks of the visible text that follow a blank, with the words before them."""
    visible = TAG.sub("", text)
    return [visible[max(0, m.start() - 20):m.end()] for m in BLANK_BEFORE_MARK.finditer(visible)
            if m.group(1) not in spaced]


def check_spacing(code, table):
    problems = []
    for english, translation in table.items():
        if blanks_before_marks(english):
            continue
        for place in blanks_before_marks(translation, SPACED_MARKS.get(code, set())):
            problems.append(f"{code}: a blank before a punctuation mark in {place!r} (translation of {english!r})")
    return problems


def check(messages, tables, kept):
    problems = []
    english_texts = sorted({english for _, _, english in messages})
    for code, table in tables.items():
        for english in english_texts:
            translation = table.get(english, "")
            if (english, code) in kept:
                if translation and translation != english:
                    problems.append(f"{code}: {english!r} is translated ({translation!r}): take it off the kept list")
            elif not translation:
                problems.append(f"{code}: no translation of {english!r}")
            elif translation == english:
                problems.append(f"{code}: {english!r} is left in English")
    for code, table in tables.items():
        problems += check_spacing(code, table)
    for english, code in sorted(kept):
        if english not in english_texts:
            problems.append(f"kept list: no message has the English text {english!r} ({code})")
    return problems


def main(arguments):
    if len(arguments) != 3:
        raise SystemExit(__doc__)
    messages_path, folder, kept_path = arguments
    messages = read_table(messages_path, 3)
    tables = {}
    for code in LANGUAGES:
        if code != "en":
            path = os.path.join(folder, code + ".tsv")
            tables[code] = dict(read_table(path, 2)) if os.path.exists(path) else {}
    kept, problems = read_kept(kept_path)
    problems += check(messages, tables, kept)
    for problem in problems:
        print(problem)
    print(f"{len(problems)} problem(s) in {len(tables)} catalogues")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
