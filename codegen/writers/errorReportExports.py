"""Writes the code of codegen/errorReportExports.tsv: the error-report session
exports, each one call of source/qzoxkai/errorReports/oxkerrorReport.h on the frame's
token kind (or, to open a session, on none).

Self-contained: the table's columns are its own (see the table's comments),
and the writer needs nothing of the others but codegen/writers/common.py.
"""
import os

from .common import *  # noqa: F401,F403

# The value of a row: its host parameters and what the session is given.
VALUES = {
    "i32": (["int32_t value"], "value"),
    "u32": (["uint32_t value"], "value"),
    "f64": (["double value"], "value"),
    "u64FromF64": (["double value"], "u64FromF64(value, status)"),
    "u64FromWords": (["uint32_t high", "uint32_t low"], "u64FromWords(high, low)"),
    "text": (["LStrHandle value"], "readHostText(value, status)"),
    "texts": (["LStrArrayHandle values"], "readHostTexts(values, status)"),
}
# The items: the host parameters before the value (after the token), whether
# the row has a value, and the work on the session ({v}: the value).
ITEMS = {
    "title": (["uint32_t header"], False, "addHeader(session, header, status);"),
    "value": (["uint32_t key"], True, "addValue(session, key, {v}, status);"),
    "attribute": (["uint32_t key", "uint32_t attribute"], False, "addAttribute(session, key, attribute, status);"),
    "enum": (["uint32_t key", "uint32_t attribute", "int32_t value"], False,
             "addEnum(session, key, attribute, value, status);"),
    "attributeAndValue": (["uint32_t attribute"], True, "addAttributeAndValue(session, attribute, {v}, status);"),
}
# The two rows that open and end a session: their whole parameter list and
# the call that is their body.
ENDS = {
    "create": (["uint32_t* token"], "createSession(token);"),
    "finalize": (["uint32_t token", "LStrHandle* taskName", "LStrHandle* errorText"],
                 "finalizeSession(token, taskName, errorText);"),
}
PREFIX = "VyrErrorReport"


class ErrorReportExport:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        if not self.export.startswith(PREFIX):
            r.refuse("export", "%r is no %s... export" % (self.export, PREFIX))
        self.item = r.field("item", set(ITEMS) | set(ENDS))
        value = r.field("value")
        if self.item in ENDS or not ITEMS[self.item][1]:
            if value != "-":
                r.refuse("value", "a %s row takes no value: give -" % self.item)
            self.value = None
        else:
            self.value = r.field("value", set(VALUES))

    def params(self):
        if self.item in ENDS:
            return ENDS[self.item][0]
        before, _, _ = ITEMS[self.item]
        return ["uint32_t token"] + before + (VALUES[self.value][0] if self.value else [])

    def signature(self):
        return "QZOXKAI_API void %s(%s)" % (self.export, ", ".join(self.params()))

    def body(self):
        if self.item in ENDS:
            return "  %s\n" % ENDS[self.item][1]
        work = ITEMS[self.item][2].format(v=VALUES[self.value][1] if self.value else "")
        return "  runOnSession(token, [&](tStatus2& status, tSession& session) {\n    %s\n  });\n" % work


def error_report_exports_of(table):
    return [ErrorReportExport(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in error_report_exports_of(table)]


def error_report_exports(table, library_dir):
    """The declarations (errorReportExports.h, included by the public header)
    and the definitions (errorReportExports.cpp)."""
    rows = error_report_exports_of(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/errorReports/oxkerrorReport.h\"\n\n"
           "using namespace nQZOXKAI100::nErrorReport;\n\n"]
    for e in rows:
        h.append(e.signature() + ";\n")
        cpp.append("%s {\n%s}\n\n" % (e.signature(), e.body()))
    write_if_changed(os.path.join(library_dir, "errorReportExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "errorReportExports.cpp"), "".join(cpp))


GENERATES = [Generation("errorReportExports.tsv", error_report_exports, ["library"],
                        ["library/errorReportExports.h", "library/errorReportExports.cpp"],
                        exports=exports, declarations="errorReportExports.h",
                        about="""Error reports (errorReportExports.tsv): a session built item by item
under a token, then finalized into extended error text. Token 0 is never used; failures
are dropped.""")]
