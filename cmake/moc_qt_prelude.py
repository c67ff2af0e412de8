#!/usr/bin/env python3
"""Writes, for each Qt module, what moc learns from reading that module's
headers, as a short file moc reads instead (--include).

moc reads every header it can reach. From Qt's own it learns which classes
are QObjects or gadgets (a signal's `QWidget *` argument gets its meta type
registered for queued connections only when moc knows QWidget is a QObject),
which namespaces carry Q_NAMESPACE, and which types are declared meta types.
Reading Qt's headers for that costs a fifth of a second per header moc runs
on, several CPU-minutes over a build. The prelude of a module holds only
those declarations:

    class QWidget { Q_OBJECT };
    namespace Qt { Q_NAMESPACE }
    Q_DECLARE_METATYPE(QSslError)

One thing moc would take from Qt's headers is left out: their Q_MOC_INCLUDE
lines (qtextdocument.h names qtextcursor.h), which complete the types of
Qt's own signals in Qt's own moc output; a moc file of ours that needed one
would fail to compile, never behave differently.

Usage: moc_qt_prelude.py QT_INCLUDE_DIR OUT_DIR
"""
import os
import re
import sys

COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)
DIRECTIVE = re.compile(r"^[ \t]*#.*?(?<!\\)$", re.M | re.S)
TOKENS = re.compile(r"(?P<head>\b(?P<kind>class|struct|namespace)\s+(?:[A-Z][A-Z0-9_]*_EXPORT\s+)?"
                    r"(?P<name>[A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{}()]*)?\{)"
                    r"|(?P<open>\{)|(?P<close>\})"
                    r"|(?P<mark>\bQ_(?:OBJECT|GADGET|GADGET_EXPORT|NAMESPACE|NAMESPACE_EXPORT)\b)")
METATYPE = re.compile(r"\bQ_DECLARE_METATYPE\s*\(\s*([^;]*?)\s*\)\s*(?:;|\n|$)")
# QT_DECL_METATYPE_EXTERN(TYPE, EXPORT) and its _TAGGED form declare TYPE a meta type too.
METATYPE_EXTERN = re.compile(r"\bQT_DECL_METATYPE_EXTERN(?:_TAGGED)?\s*\(([^;]*?)\)\s*(?:;|\n|$)")


def first_argument(args):
    depth = 0
    for i, c in enumerate(args):
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth -= 1
        elif c == "," and depth == 0:
            return args[:i].strip()
    return args.strip()


def strip(text):
    text = COMMENT.sub(" ", text)
    # Keep line breaks so the directives' removal cannot join declarations.
    return DIRECTIVE.sub("", text)


def scan(text):
    """The (kind, name, marks) of every class or namespace declaring one of
    moc's markers directly in its body, and the declared meta types."""
    found = []
    stack = []  # [kind, name, marks] per open class or namespace; None for other braces
    for t in TOKENS.finditer(text):
        if t.group("head"):
            stack.append([t.group("kind"), t.group("name"), set()])
        elif t.group("open"):
            stack.append(None)
        elif t.group("close"):
            if stack:
                top = stack.pop()
                if top and top[2]:
                    found.append(tuple(top))
        else:
            for top in reversed(stack):
                if top is not None:
                    top[2].add(t.group("mark"))
                    break
    metatypes = [m.group(1) for m in METATYPE.finditer(text)]
    metatypes += [first_argument(m.group(1)) for m in METATYPE_EXTERN.finditer(text)]
    return found, metatypes


def module_prelude(folder):
    lines = []
    seen = set()
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".h") or name.endswith("_p.h"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = strip(f.read())
        except OSError:
            continue
        found, metatypes = scan(text)
        for kind, cls, marks in found:
            if kind == "namespace":
                if marks & {"Q_NAMESPACE", "Q_NAMESPACE_EXPORT"}:
                    line = f"namespace {cls} {{ Q_NAMESPACE }}"
                else:
                    continue
            elif "Q_OBJECT" in marks:
                line = f"class {cls} {{ Q_OBJECT }};"
            elif marks & {"Q_GADGET", "Q_GADGET_EXPORT"}:
                line = f"class {cls} {{ Q_GADGET }};"
            else:
                continue
            if line not in seen:
                seen.add(line)
                lines.append(line)
        for t in metatypes:
            if "##" in t or "\\" in t:
                continue
            line = f"Q_DECLARE_METATYPE({t})"
            if line not in seen:
                seen.add(line)
                lines.append(line)
    return lines


def main():
    root, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for module in sorted(os.listdir(root)):
        folder = os.path.join(root, module)
        if not module.startswith("Qt") or not os.path.isdir(folder):
            continue
        lines = module_prelude(folder)
        path = os.path.join(out, module + ".h")
        body = "// What moc learns from " + module + "'s headers (cmake/moc_qt_prelude.py).\n" + "\n".join(lines) + "\n"
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != body:
            with open(path, "w", encoding="utf-8") as f:
                f.write(body)


if __name__ == "__main__":
    main()
