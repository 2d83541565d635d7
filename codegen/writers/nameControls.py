"""Writes the code of codegen/nameControls.tsv: the name controls' fixed
GUIDs, the GUIDs of stored objects by name and the store's name lists, each
one call of a helper of source/qzoxkai/currentGen/oxknameControl.h.

Self-contained: the table's columns are its own (see the table's comments),
and the writer needs nothing of the others but codegen/writers/common.py.
"""
import os
import re

from .common import *  # noqa: F401,F403

KINDS = {"control", "guid", "names"}
GUID_TEXT = re.compile(r"^([0-9a-f]{8})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{12})$")
FRAMEWORK = {"guid": "MAPI", "names": "Get"}


class NameControl:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        if not re.match(r"^Vyrex[A-Z][A-Za-z]+$", self.export):
            r.refuse("export", "%r is no Vyrex... export" % self.export)
        self.kind = r.field("kind", KINDS)
        if self.kind == "control":
            for column in ("framework", "line"):
                if r.field(column) != "-":
                    r.refuse(column, "a control has none (-)")
            m = GUID_TEXT.match(r.field("guid"))
            if not m:
                r.refuse("guid", "%r is no lower-case GUID text 8-4-4-4-12" % r.field("guid"))
            tail = m.group(4) + m.group(5)
            self.guid = (int(m.group(1), 16), int(m.group(2), 16), int(m.group(3), 16),
                         [int(tail[i:i + 2], 16) for i in range(0, 16, 2)])
        else:
            self.framework = r.framework_function(prefix=FRAMEWORK[self.kind])
            self.line = r.source_line()
            if r.field("guid") != "-":
                r.refuse("guid", "only a control has a GUID")

    def signature(self):
        if self.kind == "control":
            params = "VyrGUID* guid"
        elif self.kind == "guid":
            params = "LStrHandle* name, LStrHandle* guidText"
        else:
            params = ("LStrHandle* text, uint32_t first, uint32_t second, uint32_t third, LStrArrayHandle* names, "
                      "LStrHandle* errorText")
        return "QZOXKAI_API %s %s(%s)" % ("void" if self.kind == "control" else "int32_t", self.export, params)

    def body(self):
        if self.kind == "control":
            data1, data2, data3, data4 = self.guid
            return ("  static constexpr tGuid kGuid{0x%08x, 0x%04x, 0x%04x, {%s}};\n"
                    "  copyControlGuid(kGuid, guid);\n"
                    % (data1, data2, data3, ", ".join("0x%02x" % b for b in data4)))
        if self.kind == "guid":
            return ("  return runObjectGuidExport(name, guidText, %d, nQZMSAI100::%s);\n"
                    % (self.line, self.framework))
        return ("  return runStoreNameListExport(text, first, second, third, names, errorText, %d, nQZMSAI100::%s);\n"
                % (self.line, self.framework))


def name_controls_of(table):
    return [NameControl(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in name_controls_of(table)]


def name_controls(table, library_dir):
    """The declarations (nameControls.h, included by the public header) and
    the definitions (nameControls.cpp)."""
    rows = name_controls_of(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/nameControls.h>\n\n"
           "#include \"source/qzoxkai/currentGen/oxknameControl.h\"\n\n"
           "using namespace nQZOXKAI100;\n\n"]
    for e in rows:
        h.append(e.signature() + ";\n")
        cpp.append("%s {\n%s}\n\n" % (e.signature(), e.body()))
    write_if_changed(os.path.join(library_dir, "nameControls.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "nameControls.cpp"), "".join(cpp))


GENERATES = [Generation("nameControls.tsv", name_controls, ["library"],
                        ["library/nameControls.h", "library/nameControls.cpp"],
                        exports=exports, declarations="nameControls.h",
                        about="""Name controls (nameControls.tsv): the fixed GUIDs of the task, channel
and scale controls, the GUIDs of stored objects by name as text, and the
store's task and global-channel name lists.""")]
