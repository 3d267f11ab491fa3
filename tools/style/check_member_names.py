#!/usr/bin/env python3
"""Checks that the program's data members are named mFooBar.

Usage: check_member_names.py <folder>...
Reports, in the folders' C++ headers and sources (comments and string literals left out):
- every identifier spelt like a member of another convention: m_fooBar, m_foo_bar or fooBar_;
- every private or protected data member of a class or struct whose name is not mFooBar (a plain
  fooBar, say). Static members and public fields of plain data structs keep their own names.
A base class from a library may own such a member: list it in ALLOWED with the reason.
"""
import pathlib
import re
import sys

ALLOWED = {
    "os_",  # RapidJSON's Writer keeps its output stream under this name; the config writer derives from it
}
OTHER_CONVENTION = re.compile(r"\b(m_[A-Za-z]\w*|[a-z][A-Za-z0-9]*_)\b")
COMMENT_OR_LITERAL = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
PREPROCESSOR_LINE = re.compile(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.M)
MEMBER_NAME = re.compile(r"^m[A-Z0-9]\w*$")
ACCESS = re.compile(r"^\s*(?:[A-Z][A-Z0-9_]*\s+)*(public|private|protected|signals|Q_SIGNALS)\s*(slots|Q_SLOTS)?\s*:(?!:)")
TYPE_HEAD = re.compile(r"^\s*(?:template\s*<[^{;]*>\s*)?(class|struct|union|enum|namespace)\b")
MACRO_CALL = re.compile(r"^\s*[A-Z][A-Z0-9_]*\s*\(")
NOT_A_MEMBER = re.compile(r"^\s*(using|typedef|friend|template|static_assert|static|inline|constexpr|class|struct"
                          r"|union|enum|return)\b")
FUNCTION_HEAD = re.compile(r"\)\s*(?:const|override|final|noexcept(?:\([^)]*\))?|volatile|&&?|->\s*[\w:<>,\s*&]+|\s)*$")


def code_only(text):
    # Comments and literals become blanks of the same shape, so line numbers stay right.
    return COMMENT_OR_LITERAL.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def other_convention_names(code):
    for number, line in enumerate(code.splitlines(), 1):
        for match in OTHER_CONVENTION.finditer(line):
            if match.group(1) not in ALLOWED:
                yield number, match.group(1)


def blanked(text, openers, closers):
    """The text with everything inside the given brackets blanked out."""
    out, depth = [], 0
    for char in text:
        if char in openers:
            depth += 1
            out.append(" ")
        elif char in closers:
            depth = max(depth - 1, 0)
            out.append(" ")
        else:
            out.append(char if depth == 0 else " ")
    return "".join(out)


def declared_member(statement):
    """The name a data member declaration declares, or None when the statement declares no data member."""
    while MACRO_CALL.match(statement):  # Q_PROPERTY(...) and the like carry no semicolon of their own
        end = statement.find(")")
        statement = statement[end + 1 :] if end >= 0 else ""
    if not statement.strip() or NOT_A_MEMBER.match(statement) or "operator" in statement:
        return None
    if re.search(r"\w\s*\(", blanked(statement, "<{[", ">}]").split("=")[0]):
        return None  # a function: a parenthesis after a name outside template arguments and initialisers
    outer = blanked(statement, "(<{[", ")>}]")
    declarator = re.split(r"=|(?<!:):(?!:)", outer, maxsplit=1)[0]  # before an initialiser or a bit width
    names = re.findall(r"[A-Za-z_]\w*", declarator)
    if len(names) < 2:  # a type alone (an anonymous struct's closing, a macro): no member
        return None
    return names[-1]


def plain_members(code):
    """(line, name) of each private or protected data member not named mFooBar."""
    # One entry per open brace: [kind, access]. Kinds: "space" (a namespace, or the file), "type" (a
    # class, struct or union), "body" (a function body or an enum: skipped), "init" (a brace initialiser).
    scopes = [["space", None]]
    statement, statement_line, line = "", 1, 1
    code = PREPROCESSOR_LINE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), code)
    for char in code:
        kind = scopes[-1][0]
        if char == "\n":
            line += 1
        if kind == "body":
            if char == "{":
                scopes.append(["body", None])
            elif char == "}":
                scopes.pop()
            continue
        if char == "{":
            head = TYPE_HEAD.match(statement)
            if head and head.group(1) in ("class", "struct", "union") and not FUNCTION_HEAD.search(statement):
                scopes.append(["type", "private" if head.group(1) == "class" else "public"])
                statement = ""
            elif head and head.group(1) == "namespace":
                scopes.append(["space", None])
                statement = ""
            elif kind in ("type", "init") and statement.strip() and not head and not FUNCTION_HEAD.search(statement):
                scopes.append(["init", None])
                statement += "{"
            else:
                scopes.append(["body", None])
                statement = ""
            continue
        if char == "}":
            closed = scopes.pop()[0] if len(scopes) > 1 else "space"
            if closed == "init":
                statement += "}"
            else:
                statement = ""
            continue
        if kind == "init":
            statement += char
            continue
        if char == ";":
            name = declared_member(statement) if kind == "type" else None
            access = scopes[-1][1]
            if access in ("private", "protected") and name and not MEMBER_NAME.match(name) and name not in ALLOWED:
                yield statement_line, name
            statement = ""
            continue
        if not statement.strip():
            statement_line = line
        statement += char
        access = ACCESS.match(statement) if kind == "type" else None
        if access:
            scopes[-1][1] = "private" if access.group(1) in ("signals", "Q_SIGNALS") else access.group(1)
            statement = ""


def main(folders):
    found = 0
    files = sorted(p for folder in folders for p in pathlib.Path(folder).rglob("*") if p.suffix in (".h", ".cpp"))
    if not files:
        print(f"no C++ files below {' '.join(folders)}")
        return 2
    for path in files:
        code = code_only(path.read_text(encoding="utf-8", errors="replace"))
        for number, name in sorted(set(other_convention_names(code)) | set(plain_members(code))):
            print(f"{path}:{number}: member named {name}: members are named mFooBar")
            found += 1
    print(f"{len(files)} files checked, {found} names of another convention")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
