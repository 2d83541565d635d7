"""Writes the index of every export of the module, and from it the module's
definition file (Windows) and version script (Linux).

The index holds each export once, with the place that makes it:
  - the rows of the export tables (the writers' `exports`);
  - the hand-written exports: the QZOXKAI_API declarations of the public
    header include/qzoxkai_nr_mbcs.h (the generated headers it includes are
    the tables'); a C++ export (outside extern "C") gives its symbol in
    codegen/cppExports.tsv.
A name that two places make is refused, naming both. The library's sources
(source/, hostbinding/, utilities/) are read as well: every QZOXKAI_API
definition there must be of a hand-written export of the index, so that an
export added by hand without the header is refused before it is built.
"""
import glob
import os
import re

from . import (cachedSampleReads, channelCreation, errorReportExports, generatedAccessors, handWrittenAttributes,
               powerReads, readExports, scaleExports, storeExports, taskCreation, timingExports, timingSourceExports, triggerExports,
               typedAccessors, waveformReads, writeExports)
from .common import *  # noqa: F401,F403

# The tables that make exports, and how to read their names.
EXPORT_TABLES = [("channelCreation.tsv", channelCreation.exports),
                 ("taskCreation.tsv", taskCreation.exports),
                 ("timingExports.tsv", timingExports.exports),
                 ("triggerExports.tsv", triggerExports.exports),
                 ("timingSourceExports.tsv", timingSourceExports.exports),
                 ("storeExports.tsv", storeExports.exports),
                 ("scaleExports.tsv", scaleExports.exports),
                 ("readExports.tsv", readExports.exports),
                 ("powerReads.tsv", powerReads.exports),
                 ("writeExports.tsv", writeExports.exports),
                 ("waveformReads.tsv", waveformReads.exports),
                 ("cachedSampleReads.tsv", cachedSampleReads.exports),
                 ("typedAccessors*.tsv", typedAccessors.exports),
                 ("generatedAccessors.tsv", generatedAccessors.exports),
                 ("handWrittenAttributes.tsv", handWrittenAttributes.exports),
                 ("errorReportExports.tsv", errorReportExports.exports)]
PUBLIC_HEADER = os.path.join("include", "qzoxkai_nr_mbcs.h")
CPP_EXPORTS = os.path.join("codegen", "cppExports.tsv")
LIBRARY_SOURCES = ["source", "hostbinding", "utilities"]
MACRO = "QZOXKAI_API"
# The module's image version, which Windows keeps in the PE header, is the
# export QzImageVersion of the module on Linux (cmake/qzModule.cmake).
LINUX_ONLY = ["QzImageVersion"]

_TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|[A-Za-z_][A-Za-z0-9_]*|::|\S')


def _code_lines(text):
    """The text without comments and preprocessor lines, line for line."""
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    out = []
    continued = False
    for line in text.split("\n"):
        directive = continued or line.lstrip().startswith("#")
        continued = directive and line.rstrip().endswith("\\")
        out.append("" if directive else line)
    return out


def _tokens(path):
    with open(path, encoding="utf-8") as f:
        lines = _code_lines(f.read())
    for number, line in enumerate(lines, 1):
        for m in _TOKEN.finditer(line):
            yield number, m.group(0)


class Place:
    def __init__(self, text, hand):
        self.text, self.hand = text, hand

    def __str__(self):
        return self.text


def marked_functions(root, path):
    """The functions a file marks with QZOXKAI_API: (qualified name, C or C++,
    line, declaration or definition)."""
    rel = os.path.relpath(path, root)
    tokens = list(_tokens(path))
    scopes = []
    found = []
    i = 0
    while i < len(tokens):
        line, tok = tokens[i]
        if tok == "{":
            before = [t for _, t in tokens[max(0, i - 2):i]]
            if before[-2:] == ["extern", '"C"']:
                scopes.append("C")
            elif len(before) == 2 and before[0] == "namespace":
                scopes.append("::" + before[1])
            else:
                scopes.append("")
        elif tok == "}":
            if scopes:
                scopes.pop()
        elif tok == MACRO:
            j = i + 1
            while j < len(tokens) and tokens[j][1] not in ("(", ";", "{", "}"):
                j += 1
            if j >= len(tokens) or tokens[j][1] != "(" or not re.match(r"[A-Za-z_]", tokens[j - 1][1]):
                raise Refusal("%s:%d: %s marks no function" % (rel, line, MACRO))
            name = tokens[j - 1][1]
            depth = 0
            k = j
            while k < len(tokens):
                if tokens[k][1] == "(":
                    depth += 1
                elif tokens[k][1] == ")":
                    depth -= 1
                    if depth == 0:
                        break
                k += 1
            after = tokens[k + 1][1] if k + 1 < len(tokens) else ""
            c = "C" in scopes
            qualified = name if c else "::".join([s[2:] for s in scopes if s.startswith("::")] + [name])
            found.append((qualified, "C" if c else "C++", line, "definition" if after == "{" else "declaration"))
            i = j
            continue
        i += 1
    return found


def export_index(root, library_dir):
    """The index (exportIndex.tsv: symbol, place), the definition file
    qzoxkai_nr_mbcs.def and the version script qzoxkai_nr_mbcs.map."""
    index = {}  # symbol -> Place

    def enter(symbol, place):
        if symbol in index:
            first = index[symbol]
            raise Refusal("%s is exported twice: %s %s and %s %s" % (
                symbol, "declared by hand at" if first.hand else "generated from", first,
                "declared by hand at" if place.hand else "generated from", place))
        index[symbol] = place

    codegen = os.path.join(root, "codegen")
    for pattern, exports in EXPORT_TABLES:
        for table in sorted(glob.glob(os.path.join(codegen, pattern))):
            for name, row in exports(table):
                enter(name, Place(row.where(), False))

    # The C++ exports' symbols.
    cpp_symbols = {}
    cpp_rows = {}
    cpp_table = os.path.join(root, CPP_EXPORTS)
    if os.path.exists(cpp_table):
        for r in read_table(cpp_table):
            name = r.field("export")
            symbol = r.field("symbol")
            if not re.match(r"_Z\w+$", symbol):
                r.refuse("symbol", "%r is no C++ symbol" % symbol)
            if name in cpp_rows:
                r.refuse("export", "given twice (and at %s)" % cpp_rows[name].where())
            cpp_symbols[name], cpp_rows[name] = symbol, r

    header = os.path.join(root, PUBLIC_HEADER)
    hand = {}  # the name as declared -> its symbol
    declared_cpp = set()
    for name, language, line, what in marked_functions(root, header):
        place = Place("%s:%d" % (PUBLIC_HEADER.replace(os.sep, "/"), line), True)
        if what != "declaration":
            raise Refusal("%s: %s is defined in the public header; declare it there and define it in a source"
                          % (place, name))
        if language == "C++":
            if name not in cpp_symbols:
                raise Refusal("%s: %s is a C++ export: give its symbol in %s" % (place, name, CPP_EXPORTS))
            declared_cpp.add(name)
            symbol = cpp_symbols[name]
        else:
            symbol = name
        enter(symbol, place)
        hand[name] = symbol
    for name, r in cpp_rows.items():
        if name not in declared_cpp:
            r.refuse("export", "the public header declares no %s %s" % (MACRO, name))

    # Every definition the library's sources mark is of a hand-written export, once.
    defined = {}
    for folder in LIBRARY_SOURCES:
        for path in sorted(glob.glob(os.path.join(root, folder, "**", "*"), recursive=True)):
            if not path.endswith((".cpp", ".h")):
                continue
            for name, language, line, what in marked_functions(root, path):
                place = "%s:%d" % (os.path.relpath(path, root).replace(os.sep, "/"), line)
                if what != "definition":
                    raise Refusal("%s: %s declares %s outside the public header" % (place, MACRO, name))
                symbol = hand.get(name)
                if symbol is None:
                    generated = index.get(name)
                    if generated is not None:
                        raise Refusal("%s is exported twice: generated from %s and defined by hand at %s"
                                      % (name, generated, place))
                    raise Refusal("%s: %s is defined with %s but is not in the index: declare it in %s"
                                  % (place, name, MACRO, PUBLIC_HEADER.replace(os.sep, "/")))
                if name in defined:
                    raise Refusal("%s is defined twice: at %s and at %s" % (name, defined[name], place))
                defined[name] = place

    symbols = sorted(index)
    write_if_changed(os.path.join(library_dir, "exportIndex.tsv"),
                     "# Generated by codegen/generate.py: every export of the module and what makes it.\n"
                     "symbol\tplace\n" + "".join("%s\t%s\n" % (s, index[s]) for s in symbols))
    write_if_changed(os.path.join(library_dir, "qzoxkai_nr_mbcs.def"),
                     "; Generated by codegen/generate.py from the export index. Do not edit.\n"
                     "EXPORTS\n" + "".join("    %s\n" % s for s in symbols))
    write_if_changed(os.path.join(library_dir, "qzoxkai_nr_mbcs.map"),
                     "/* Generated by codegen/generate.py from the export index. Do not edit. */\n"
                     "{\n  global:\n" + "".join("    %s;\n" % s for s in symbols)
                     + "    /* The module's image version (Linux). */\n"
                     + "".join("    %s;\n" % s for s in LINUX_ONLY) + "  local:\n    *;\n};\n")
