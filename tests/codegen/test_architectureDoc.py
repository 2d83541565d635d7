"""docs/architecture.md against the tree: the doc names every frame form of
oxkframe.h, every table of codegen/ and writer of codegen/writers/, every area
of source/qzoxkai/ and every area the layer rules name, and nothing it names
(a form, a table, a writer, a path, an identifier) is missing from the tree."""
import os
import re
import sys
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SKIP_DIRS = {".git", "build", "__pycache__"}
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".c", ".py", ".cmake", ".tsv", ".in", ".rc", ".txt", ".def", ".sh")


def tree_files():
    files = []
    for top, dirs, names in os.walk(ROOT):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith(".")]
        files += [os.path.relpath(os.path.join(top, n), ROOT).replace(os.sep, "/") for n in names]
    return files


FILES = tree_files()
FOLDERS = set()
for f in FILES:
    parts = f.split("/")[:-1]
    FOLDERS.update("/".join(parts[:i]) for i in range(1, len(parts) + 1))


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        return f.read()


DOC = read("docs/architecture.md")
TICKED = re.findall(r"`([^`\n]+)`", DOC)


def forms():
    return set(re.findall(r"inline constexpr tFrameForm (k\w+Form)\b", read("source/qzoxkai/frame/oxkframe.h")))


def tables():
    return {f.rsplit("/", 1)[1] for f in FILES if re.fullmatch(r"codegen/[^/]+\.tsv", f)}


def writers():
    return {f.rsplit("/", 1)[1] for f in FILES
            if re.fullmatch(r"codegen/writers/[^/]+\.py", f) and not f.endswith("__init__.py")}


def areas():
    return {f.split("/")[2] for f in FOLDERS if re.fullmatch(r"source/qzoxkai/[^/]+", f)}


def rule_areas():
    """The areas of the library that QZ_AREA_RULES names (some before their folder exists)."""
    block = re.search(r"set\(QZ_AREA_RULES(.*?\")\)", read("cmake/qzLayers.cmake"), re.S).group(1)
    named = set()
    for rule in re.findall(r'"([^"]+)"', block):
        _, base, *rest = rule.split()
        if base.startswith("source/qzoxkai/"):
            named.add(base.rsplit("/", 1)[1])
            named.update(rest)
    return named


def generated():
    """The text of the generator, which names every file it writes into the build tree."""
    return "".join(read(f) for f in FILES if f.startswith("codegen/") and f.endswith(".py"))


def exists(path, generator_text):
    """A path names a file or folder of the tree by its trailing components (`qzvyx/taskApi.h`),
    or a file that the generator writes."""
    path = path.rstrip("/")
    return (any(p == path or p.endswith("/" + path) for p in FOLDERS.union(FILES))
            or re.search(r"[\"/]%s\"" % re.escape(path.rsplit("/", 1)[-1]), generator_text) is not None)


class ArchitectureDoc(unittest.TestCase):
    maxDiff = None

    def test_every_form_of_the_frame_is_named_and_none_else(self):
        named = set(re.findall(r"\b(k[A-Z]\w*Form)\b", DOC))
        self.assertEqual(sorted(forms() - named), [], "forms of oxkframe.h the doc omits")
        self.assertEqual(sorted(named - forms()), [], "forms the doc names that oxkframe.h lacks")

    def test_every_table_and_writer_is_named_and_none_else(self):
        named = set(re.findall(r"\b(\w+\.tsv)\b", DOC))
        self.assertEqual(sorted(tables() - named), [], "tables of codegen/ the doc omits")
        self.assertEqual(sorted(named - tables()), [], "tables the doc names that codegen/ lacks")
        named = set(re.findall(r"\bwriters/(\w+\.py)\b", DOC))
        self.assertEqual(sorted(writers() - named), [], "writers of codegen/writers/ the doc omits")
        self.assertEqual(sorted(named - writers()), [], "writers the doc names that codegen/writers/ lacks")

    def test_every_area_and_every_ruled_area_is_named(self):
        section = re.search(r"^## Layers and areas\n(.*?)^## ", DOC, re.S | re.M)
        self.assertIsNotNone(section, "the doc has no section 'Layers and areas'")
        named = set(re.findall(r"`(\w+)/`", section.group(1)))
        self.assertEqual(sorted(areas() - named), [], "areas of source/qzoxkai/ the section omits")
        self.assertEqual(sorted(rule_areas() - named), [], "areas of QZ_AREA_RULES the section omits")

    def test_every_path_named_exists(self):
        ruled, generator_text = rule_areas(), generated()
        missing = []
        for t in TICKED:
            if re.search(r"[\s<>*…\"]", t) or t.startswith(("build/", "objects/", "$")) or "://" in t:
                continue
            if t.endswith("/") or re.search(r"\.(h|cpp|py|tsv|cmake|in|rc|md|sh|txt)$", t):
                if not exists(t, generator_text) and t.rstrip("/") not in ruled:
                    missing.append(t)
        self.assertEqual(missing, [], "paths the doc names that the tree lacks")

    def test_every_identifier_named_exists(self):
        words = set()
        for f in FILES:
            if f.endswith(SOURCE_EXTENSIONS) or os.path.basename(f) == "CMakeLists.txt":
                words.update(re.findall(r"\w+", read(f)))
        missing = [t for t in TICKED
                   if re.fullmatch(r"\w+(::\w+)*(<\w+>)?(\(\))?", re.sub(r"\(.*\)$", "()", t))
                   and any(w not in words for w in re.findall(r"[A-Za-z_]\w*", t))]
        self.assertEqual(missing, [], "identifiers the doc names that no source holds")


if __name__ == "__main__":
    unittest.main()
