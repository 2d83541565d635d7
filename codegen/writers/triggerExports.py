"""Writes the code of codegen/triggerExports.tsv and codegen/signalLabels.tsv."""
import os
import re

from .arguments import check_attributes, parse_arguments, task_export
from .attributeCatalogue import attribute_constants
from .common import *  # noqa: F401,F403

TRIGGER_KINDS = {"terminal", "name", "names", "trimmed", "i32", "u32", "u32wide", "f64", "label"}
CODEGEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CATALOGUE = os.path.join(CODEGEN, "attributeCatalogue.tsv")
LABELS = os.path.join(CODEGEN, "signalLabels.tsv")
LABEL_TABLES = ("signal", "softwareTrigger")
# The conversion of a terminal argument: its string, then the check of one name.
TERMINAL = ["std::u16string {n}_;", "hostStringToSingleTerminalW(nQZMSAI100::{a}, {n}, {n}_, status);"]
# A converted argument with a line of the memory column: its declarations,
# the string it is converted into (made first, with room for 8 units, a
# failure being -50352 at the line) and the conversion into it.
WORKING = {
    "terminal": (["std::u16string {n}_;"], "{n}_", TERMINAL[1]),
    "name": (["tCaseInsensitiveWString {n}_;"], "{n}_.str()", "filteredName({n}, {n}_, status);"),
    "names": (["tCaseInsensitiveWString {n}Text_;", "tNameVector {n}_;"], "{n}Text_.str()",
              "filteredNames({n}, {n}Text_, {n}_, status);"),
    "trimmed": (["tCaseInsensitiveWString {n}_;"], "{n}_.str()", "trimmedName({n}, {n}_, status);"),
}


def label_rows(table, tables=LABEL_TABLES):
    rows = {t: [] for t in tables}
    seen = {}
    for r in read_table(table):
        t = r.field("table", set(tables))
        value = r.number("value", -2**31, 2**31 - 1)
        if (t, value) in seen:
            r.refuse("value", "%d is labelled in the table %s at %s already" % (value, t, seen[(t, value)].where()))
        seen[(t, value)] = r
        if not re.match(r"[A-Za-z0-9]+$", r.field("label")):
            r.refuse("label", "%r is no label" % r["label"])
        rows[t].append((value, r["label"]))
    return rows


def signal_labels(table, library_dir):
    """The label lookups: one function per label table, by exact value."""
    write_labels(table, LABEL_TABLES, os.path.join(library_dir, "signalLabels.h"),
                 "// An identifier traced as its label (type 79); empty text for one without.\n"
                 "inline void traceLabel(tTraceDescriptors& params, const char* name, const char* label) {\n"
                 "  params.text(name, label, int32_t(std::strlen(label)));\n}\n\n")


def write_labels(table, tables, path, preamble="", defaults={}):
    """Writes the header of `table`'s label lookups, one <table>Label(value)
    per label table of `tables`, after `preamble`; a value without a row is
    labelled as `defaults` says for its table, else with the empty text."""
    out = [banner(table), "#pragma once\n\n#include <cstdint>\n#include <cstring>\n\n"
           "#include \"utilities/tracing.h\"\n\nnamespace nQZOXKAI100 {\n\n", preamble]
    for t, entries in label_rows(table, tables).items():
        out.append("inline const char* %sLabel(int32_t value) {\n  switch (value) {\n" % t)
        out += ["    case %d: return \"%s\";\n" % entry for entry in sorted(entries)]
        out.append("    default: return \"%s\";\n  }\n}\n\n" % defaults.get(t, ""))
    out.append("}  // namespace nQZOXKAI100\n")
    write_if_changed(path, "".join(out))


def trigger_rows(table, kinds=TRIGGER_KINDS, prefix="MAPI"):
    """The rows of a table of task exports of one framework call each, whose
    framework functions begin with `prefix` and whose arguments are of `kinds`."""
    constants = attribute_constants(CATALOGUE)
    rows = []
    for r in unique_rows(table):
        r.framework_function(prefix=prefix)
        if not re.match(r"oxk[A-Za-z]+$", r.field("source")):
            r.refuse("source", "%r is no source name (oxk...)" % r["source"])
        args = parse_arguments(r, "arguments", kinds)
        check_attributes(args, constants)
        for a in args:
            if a.kind == "label" and a.details[0] not in LABEL_TABLES:
                a.refuse("no label table %r in codegen/signalLabels.tsv (%s)" % (a.details[0], ", ".join(LABEL_TABLES)))
        converted = [a for a in args if a.kind in ("terminal", "name", "names", "trimmed")]
        memory = r.field("memory")
        lines = [] if memory == "-" else memory.split()
        for line in lines:
            if not re.match(r"[1-9][0-9]*$", line):
                r.refuse("memory", "%r is no line" % line)
        if lines and len(lines) != len(converted):
            r.refuse("memory", "%d lines for %d converted arguments" % (len(lines), len(converted)))
        rows.append((r, args, dict(zip([a.name for a in converted], [int(n) for n in lines]))))
    return rows


def exports(table):
    return [(r["export"], r) for r, _, _ in trigger_rows(table)]


def conversion(a, lines):
    """A converted argument's declarations and its filling; a line of the
    memory column makes its string first, -50352 there when it cannot be."""
    def fill(text):
        return text.format(n=a.name, a=a.attribute)
    if a.name not in lines:
        return [fill(line) for line in TERMINAL] if a.kind == "terminal" else a.conversion()
    declarations, text, convert = WORKING[a.kind]
    return [fill(d) for d in declarations] + [
        "if (makeWorkingString(%s, kSource, %d, status)) %s" % (fill(text), lines[a.name], fill(convert))]


def trigger_exports(table, library_dir):
    task_exports(table, library_dir, "triggerExports", trigger_rows(table), ["qzvyx/iTaskWriter.h", "qzvyx/taskApi.h"])


def task_exports(table, library_dir, stem, rows, framework_headers, library_headers=()):
    """Writes <stem>.h and <stem>.cpp: one export per row of `rows` (as
    trigger_rows gives them), each calling its framework function declared
    in one of `framework_headers`; `library_headers` are the library's own
    headers its conversions need."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/attributeIdentifiers.h>\n"
           + "".join("#include <%s>\n" % header for header in framework_headers) + "\n"
           "#include \"signalLabels.h\"\n"
           + "".join("#include \"%s\"\n" % header for header in library_headers)
           + "#include \"source/qzoxkai/tasks/oxktaskArguments.h\"\n"
           "#include \"source/qzoxkai/tasks/oxkutility.h\"\n\n"
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    for r, args, lines in rows:
        work = []
        if lines:
            work.append("constexpr const char* kSource = \"%s\";" % r["source"])
        for a in args:
            if a.form.convert or a.kind == "terminal":
                work += conversion(a, lines)
        declaration, definition = task_export(r["export"], r["framework"], args, work)
        h.append(declaration)
        cpp.append(definition)
    write_if_changed(os.path.join(library_dir, stem + ".h"), "".join(h))
    write_if_changed(os.path.join(library_dir, stem + ".cpp"), "".join(cpp))

GENERATES = [Generation("triggerExports.tsv",
               trigger_exports,
               ["library"],
               ["library/triggerExports.h", "library/triggerExports.cpp"],
               exports=exports,
               declarations="triggerExports.h",
               about="""Triggers, buffers, signal exports and software triggers (triggerExports.tsv), each
passed to the framework as given."""),
              Generation("signalLabels.tsv",
               signal_labels,
               ["library"],
               ["library/signalLabels.h"])]
