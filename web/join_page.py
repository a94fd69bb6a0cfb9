"""Joins the page's source modules into the one page the plug-in serves.

Every module the page's script imports, directly or through another module,
is written once into the script, before the first import that needs it,
wrapped in a function so that its own names stay its own and handing back
what it exports:
    const joined_history_points = (() => { ...module... return { a, b }; })();
and each import of it, in the page or in a module, becomes
    const { a, b } = joined_history_points;
Imports are resolved as the browser would, from the importing file; a module
the build writes (the contract) is looked for in the written tree at the same
place. Only plain named imports of modules and exported function, class and
const declarations can be joined; anything else is refused rather than
joined wrongly. The page's other imports (JUCE's library) are left as they
are. Usage: join_page.py <page> <out> <written tree>
"""
import pathlib
import posixpath
import re
import sys

IMPORT = re.compile(r'^([ \t]*)import \{([^}]*)\} from "(\.{1,2}/[^"]+\.mjs)";[ \t]*$', re.MULTILINE)
ANY_IMPORT = re.compile(r'^[ \t]*import\b', re.MULTILINE)
EXPORT = re.compile(r'^export (?:(?:async )?function\*? |class |const )([A-Za-z_$][\w$]*)')


def fail(message):
    sys.exit(f"join_page: {message}")


def names(listed, where):
    found = [n.strip() for n in listed.split(",") if n.strip()]
    for n in found:
        if not re.fullmatch(r"[A-Za-z_$][\w$]*", n):
            fail(f"{where}: only plain named imports can be joined, not '{n}'")
    return found


def strip_exports(text, where):
    """The module's text without its export keywords, and the names it exports."""
    out, exported = [], []
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("export "):
            declared = EXPORT.match(line)
            if not declared:
                fail(f"{where}:{number}: only exported function, class and const declarations can be joined")
            exported.append(declared.group(1))
            line = line[len("export "):]
        elif line.lstrip().startswith("export "):
            fail(f"{where}:{number}: exports must start their line")
        out.append(line)
    return "\n".join(out), exported


class Joiner:
    def __init__(self, source_root, written_root):
        self.roots = (source_root, written_root)
        self.exports = {}
        self.joining = set()
        self.variables = {}

    def locate(self, importer_key, relative, where):
        key = posixpath.normpath(posixpath.join(posixpath.dirname(importer_key), relative))
        if key.startswith("../"):
            fail(f"{where}: '{relative}' lies outside the page's tree")
        for root in self.roots:
            if (root / key).is_file():
                return key, root / key
        fail(f"{where}: no module '{relative}' (looked for {key} in the sources and the written tree)")

    def variable(self, key):
        name = "joined_" + re.sub(r"\W", "_", key[: -len(".mjs")])
        if self.variables.setdefault(name, key) != key:
            fail(f"{key} and {self.variables[name]} would be joined under one name")
        return name

    def resolve_imports(self, text, importer_key, where, out):
        """Replaces each module import in text, appending to out the modules not joined yet."""
        def replace(match):
            indent, listed, relative = match.groups()
            key, path = self.locate(importer_key, relative, where)
            self.join_module(key, path, out)
            wanted = names(listed, where)
            missing = [n for n in wanted if n not in self.exports[key]]
            if missing:
                fail(f"{where}: {key} exports no {', '.join(missing)}")
            return f"{indent}const {{ {', '.join(wanted)} }} = {self.variable(key)};"

        return IMPORT.sub(replace, text)

    def join_module(self, key, path, out):
        if key in self.exports:
            return
        if key in self.joining:
            fail(f"{key} imports itself through other modules; joined modules cannot")
        self.joining.add(key)
        text = path.read_text(encoding="ascii")
        body = self.resolve_imports(text, key, str(path), out)
        if ANY_IMPORT.search(body):
            fail(f"{path}: a joined module may import only other modules by a relative path")
        body, exported = strip_exports(body, str(path))
        self.joining.discard(key)
        self.exports[key] = exported
        out.append(f"const {self.variable(key)} = (() => {{\n{body}\nreturn {{ {', '.join(exported)} }};\n}})();")

    def join_page(self, text, where):
        def replace(match):
            written = []
            statement = self.resolve_imports(match.group(0), "index.html", where, written)
            return "\n".join(written + [statement])

        return IMPORT.sub(replace, text)


def main():
    page, target, written = (pathlib.Path(arg) for arg in sys.argv[1:4])
    joined = Joiner(page.parent, written).join_page(page.read_text(encoding="ascii"), str(page))
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(joined + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
