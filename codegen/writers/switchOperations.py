"""Writes the code of codegen/switchOperations.tsv: the switch operations on
names and waitForSettling, each one runSwitchOperation of
source/qzoxkai/devices/oxkimmediateSwitching.h around one framework call.

Self-contained: the table's columns are its own (see the table's comments),
and the writer needs nothing of the others but codegen/writers/common.py.
"""
import os
import re

from .common import *  # noqa: F401,F403

PREFIX = "VyrSwitch"
NAME = re.compile(r"^([A-Za-z][A-Za-z0-9]*):([0-9]+)$")


class SwitchOperation:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        if not self.export.startswith(PREFIX) or self.export == PREFIX:
            r.refuse("export", "%r is no %s... export" % (self.export, PREFIX))
        self.framework = "MAPI" + self.export[len("Vyr"):]
        self.names = []
        for token in r.field("names").split():
            m = NAME.match(token)
            if not m:
                r.refuse("names", "%r is not name:line" % token)
            line = int(m.group(2))
            if not 1 <= line <= 99999:
                r.refuse("names", "line %d is outside 1..99999" % line)
            if m.group(1) in [n for n, _ in self.names] or m.group(1) == "waitForSettling":
                r.refuse("names", "%r is given twice" % m.group(1))
            self.names.append((m.group(1), line))
        self.wait = r.field("wait", {"yes", "no"}) == "yes"

    def signature(self):
        params = ["LStrHandle %s" % n for n, _ in self.names]
        if self.wait:
            params.append("uint32_t waitForSettling")
        params.append("LStrHandle errorText")
        return "QZOXKAI_API int32_t %s(%s)" % (self.export, ", ".join(params))

    def body(self):
        arguments = ", ".join('{"%s", %s, %d}' % (n, n, line) for n, line in self.names)
        call = ", ".join(["names[%d].str()" % i for i in range(len(self.names))] +
                         (["waitForSettling"] if self.wait else []) + ["status"])
        return ('  const tNameArgument arguments[] = {%s};\n'
                '  return runSwitchOperation("%s", arguments, %s, errorText,\n'
                '                            [&](tCaseInsensitiveWString* names, tStatus2& status) {\n'
                '                              nQZMSAI100::%s(%s);\n'
                '                            });\n'
                % (arguments, self.export, "&waitForSettling" if self.wait else "nullptr", self.framework, call))


def switch_operations_of(table):
    return [SwitchOperation(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in switch_operations_of(table)]


def switch_operations(table, library_dir):
    """The declarations (switchOperations.h, included by the public header)
    and the definitions (switchOperations.cpp)."""
    rows = switch_operations_of(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/deviceServicesApi.h>\n\n"
           "#include \"source/qzoxkai/devices/oxkimmediateSwitching.h\"\n\n"
           "using namespace nQZOXKAI100;\n\n"]
    for e in rows:
        h.append(e.signature() + ";\n")
        cpp.append("%s {\n%s}\n\n" % (e.signature(), e.body()))
    write_if_changed(os.path.join(library_dir, "switchOperations.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "switchOperations.cpp"), "".join(cpp))


GENERATES = [Generation("switchOperations.tsv", switch_operations, ["library"],
                        ["library/switchOperations.h", "library/switchOperations.cpp"],
                        exports=exports, declarations="switchOperations.h",
                        about="""Switch operations (switchOperations.tsv): topologies and resets,
connections of channel pairs and lists, relays opened and closed, settling and
disconnecting everything, each on names trimmed at both ends.""")]
