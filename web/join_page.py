"""Joins the page's source modules into the one page the plug-in serves.

Every line of the page's module script of the form
    import { a, b } from "./some/module.mjs";
is replaced by the module's text, wrapped in a function so that its own names
stay its own, which hands back the names imported:
    const { a, b } = (() => { ...module... return { a, b }; })();
A module's own imports of sibling modules are joined the same way. Any other
import (JUCE's library) is left as it is. Usage: join_page.py <page> <out>
"""
import pathlib
import re
import sys

IMPORT = re.compile(r'^([ \t]*)import \{([^}]*)\} from "(\./[^"]+\.mjs)";[ \t]*$', re.MULTILINE)
EXPORT = re.compile(r'^export (?=(?:async )?function |const |let |class )')


def names(listed, where):
    found = [n.strip() for n in listed.split(",") if n.strip()]
    for n in found:
        if not re.fullmatch(r"[A-Za-z_$][\w$]*", n):
            sys.exit(f"{where}: only plain named imports can be joined, not '{n}'")
    return found


def strip_exports(text, where):
    out = []
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("export ") and not EXPORT.match(line):
            sys.exit(f"{where}:{number}: only exported declarations can be joined")
        out.append(EXPORT.sub("", line))
    return "\n".join(out)


def join(text, base, where, written):
    def inline(match):
        indent, listed, relative = match.groups()
        module = (base / relative).resolve()
        if not module.exists():
            module = (written / relative).resolve()
        wanted = ", ".join(names(listed, where))
        body = join(module.read_text(encoding="ascii"), module.parent, str(module), written)
        return (f"{indent}const {{ {wanted} }} = (() => {{\n{strip_exports(body, str(module))}\n"
                f"{indent}return {{ {wanted} }};\n{indent}}})();")

    return IMPORT.sub(inline, text)


def main():
    page, target, written = (pathlib.Path(arg) for arg in sys.argv[1:4])
    joined = join(page.read_text(encoding="ascii"), page.parent, str(page), written)
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(joined + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
