#!/usr/bin/env python3
"""A device keeps its mutable state in its record. This check lists the mutable variables that
live outside any record in the devices' sources (runtime/gpu, runtime/input, runtime/video; tests
and testing/ folders are not scanned): variables at namespace scope that are neither const nor
constexpr, static data members, and function-local statics (a switch cached on first read is one).
Each must be on the reviewed list (cmake/device_state_allowed.txt: "path name" per line, "#"
starts a comment), such as the current-instance pointers; a listed variable that no longer exists
must leave the list too, so that it only shrinks.

check_device_state.py <project root> [<list>]

Prints each difference as "path: name: ..." and exits with 1 when there is one.
"""
import os
import re
import sys

SCANNED = ("runtime/gpu", "runtime/input", "runtime/video")
SUFFIXES = (".cpp", ".h")
SKIPPED_HEADS = ("using", "typedef", "template", "struct", "class", "union", "enum", "namespace",
                 "extern", "static_assert", "friend", "return", "goto", "case", "default",
                 "public", "private", "protected", "operator")


def is_test(path):
    parts = path.split("/")
    return "_test" in parts[-1] or "testing" in parts[:-1]


def strip(text):
    """The source without comments, string and character literals and preprocessor lines (each
    replaced by blanks, so that line numbers stay)."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("  \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        if c == "\n":
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "".join(ch if ch == "\n" else " " for ch in text[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * max(0, j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


NAME = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)\s*(?:\[[^\]]*\]\s*)*$")


def declared_name(head):
    """The variable a declaration head names (the text before its "=", "{" or ";"), or None
    when the head declares no variable."""
    head = " ".join(head.split())
    if not head:
        return None
    first = head.split()[0].rstrip(":")
    if first in SKIPPED_HEADS or head.startswith("[["):
        return None
    words = re.findall(r"[A-Za-z_][A-Za-z0-9_]*", head)
    if "constexpr" in words or "consteval" in words:
        return None
    # const on the variable itself: a leading const, or a const after the last "*".
    if re.match(r"^(static\s+|inline\s+|thread_local\s+)*const\b", head):
        if "*" not in head or re.search(r"\*\s*const\b[^*]*$", head):
            return None
    if re.search(r"\*\s*const\b[^*]*$", head):
        return None
    # A function declaration: a parenthesis at the top level before the name's end.
    depth = 0
    for ch in head:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0:
            return None
    if len(words) < 2:
        return None
    m = NAME.search(head)
    return m.group(1) if m else None


def scan(text):
    """(line, name, kind) of every mutable variable outside a record: kind is "namespace",
    "class static" or "function static"."""
    src = strip(text)
    found = set()
    # Context stack: "ns" (namespace or extern block), "class", "fn" (function or lambda body
    # and any block inside one), "init" (a brace initializer).
    stack = []
    start = 0  # where the current statement began
    i, n = 0, len(src)

    def statement(end):
        return src[start:end]

    def line_of(pos):
        while pos < n and src[pos].isspace():
            pos += 1
        return src.count("\n", 0, pos) + 1

    def scope():
        for kind in reversed(stack):
            if kind != "init":
                return kind
        return "ns"

    paren = 0
    while i < n:
        c = src[i]
        if c == "(":
            paren += 1
        elif c == ")":
            paren -= 1
        elif c == "{" and paren == 0:
            head = statement(i)
            words = re.findall(r"[A-Za-z_][A-Za-z0-9_]*|[=)\]:>]", head)
            last = head.rstrip()[-1:] if head.strip() else ""
            if stack and stack[-1] == "init":
                kind = "init"
            elif re.search(r"\b(namespace)\b", head) or re.match(r"\s*extern\s*\"", head):
                kind = "ns"
            elif re.search(r"\b(struct|class|union|enum)\b", head) and "=" not in head and \
                    "(" not in head:
                kind = "class"
            elif scope() == "fn":
                kind = "init" if "=" in head or (last and (last.isalnum() or last == "_")) \
                    and not re.search(r"\b(else|do|try)\s*$", head) else "fn"
                if last == ")" or re.search(r"\b(else|do|try)\s*$", head) or not head.strip():
                    kind = "fn"
            elif "=" in head.split("(")[0] or (last and (last.isalnum() or last == "_") and
                                                 ")" not in head and
                                                 not re.search(r"\b(const|noexcept|override|final)\s*$", head)):
                kind = "init"
            else:
                kind = "fn"
            if kind == "init" and scope() in ("ns", "class") and not (stack and stack[-1] == "init"):
                record(found, scope(), head, line_of(start))
            if kind == "init" and scope() == "fn" and not (stack and stack[-1] == "init"):
                record(found, "fn", head, line_of(start))
            stack.append(kind)
            if kind != "init":
                start = i + 1
        elif c == "}" and paren == 0:
            kind = stack.pop() if stack else "ns"
            if kind != "init":
                start = i + 1
        elif c == ";" and paren == 0:
            if not (stack and stack[-1] == "init"):
                head = statement(i)
                record(found, scope(), head, line_of(start))
                start = i + 1
        i += 1
    return sorted(found)


def split_top(text):
    """The text split at its top-level commas (outside (), <>, {} and [])."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        if ch in "(<{[":
            depth += 1
        elif ch in ")>}]":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def split_init(head):
    """The declarator and its initializer ("=" or braces; empty when there is none)."""
    eq = head.find("=")
    par = head.find("(")
    if eq >= 0 and (par < 0 or eq < par):
        return head[:eq], head[eq + 1:]
    brace = head.find("{")
    if brace >= 0 and (par < 0 or brace < par):
        return head[:brace], head[brace:]
    return head, ""


def declarators(statement):
    """(head of the first declarator with its type, initializer) and the further declarators'
    names of a declaration statement."""
    parts = split_top(statement.strip())
    head, init = split_init(parts[0])
    others = []
    for p in parts[1:]:
        m = re.match(r"[\s*&]*([A-Za-z_][A-Za-z0-9_]*)", p)
        if m:
            others.append(m.group(1))
    return head, init, others


def record(found, where, statement, line):
    head, init, others = declarators(statement)
    head = head.strip()
    # A value computed once from the environment or a call is cached state even when const.
    computed = "(" in init and not re.search(r"\bconstexpr\b", head)
    if where == "fn":
        # Only statics inside functions.
        if not re.match(r"static\s", head):
            return
        name = declared_name(head) or (declared_name(re.sub(r"\bconst\b", "", head))
                                       if computed else None)
        kind = "function static"
    elif where == "class":
        if not re.match(r"(inline\s+)?static\s", head):
            return
        name = declared_name(head)
        kind = "class static"
    else:
        name = declared_name(head) or (declared_name(re.sub(r"\bconst\b", "", head))
                                       if "env_" in init else None)
        kind = "namespace"
    if name:
        found.add((line, name, kind))
        for other in others:
            found.add((line, other, kind))


def load_list(path):
    allowed = set()
    if path and os.path.exists(path):
        with open(path) as f:
            for raw in f:
                text = raw.split("#", 1)[0].split()
                if len(text) >= 2:
                    allowed.add((text[0], text[1]))
    return allowed


def main():
    root = os.path.abspath(sys.argv[1])
    listed = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "cmake",
                                                                  "device_state_allowed.txt")
    allowed = load_list(listed)
    seen = set()
    problems = []
    for top in SCANNED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                if is_test(path):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line, var, kind in scan(text):
                    seen.add((path, var))
                    if (path, var) not in allowed:
                        problems.append(f"{path}:{line}: {var}: mutable {kind} state outside the "
                                        f"device's record")
    for path, var in sorted(allowed - seen):
        problems.append(f"{path}: {var}: listed but no longer found; take it off the list")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
