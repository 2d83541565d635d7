"""Writes the code of codegen/scaleExports.tsv."""

from .arguments import parse_arguments, taskless_export, write_exports
from .common import *  # noqa: F401,F403

SCALE_KINDS = {"appRef", "scale", "text", "f64", "f64array", "enum", "bool", "scaleOut"}
# The kinds held in a string of the export's own, whose failed allocation
# names a line of the table.
STRINGS = {"scale", "text"}
LITERALS = {"1": "1u"}


class ScaleExport:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        self.framework = r.field("framework")
        if not self.framework.startswith("MAPI"):
            r.refuse("framework", "%r is no MAPI... function of the framework" % self.framework)
        self.args = parse_arguments(r, "arguments", SCALE_KINDS)
        self.by_name = {a.name: a for a in self.args}
        kinds = [a.kind for a in self.args]
        if kinds.count("appRef") > 1 or ("appRef" in kinds and kinds[0] != "appRef"):
            r.refuse("arguments", "the application reference comes first, once")
        if not self.args or self.args[kinds.index("scale") if "scale" in kinds else 0].name != "scaleName":
            r.refuse("arguments", "the first string is the scale's name, scaleName:scale")
        self.out = [a for a in self.args if a.kind == "scaleOut"]
        if len(self.out) > 1:
            r.refuse("arguments", "one scale out at most")
        strings = [a for a in self.args if a.kind in STRINGS]
        lines = r.field("lines").split()
        wanted = len(strings) + 2 * len(self.out)
        if len(lines) != wanted or not all(x.isdigit() for x in lines):
            r.refuse("lines", "%d line numbers, one per string, then the name out's and its store part's" % wanted)
        for a, line in zip(strings, lines):
            a.line = int(line)
        if self.out:
            self.out_line, self.store_line = int(lines[-2]), int(lines[-1])
        self.call = r.field("call").split()
        for c in self.call:
            if c not in LITERALS and c not in self.by_name:
                r.refuse("call", "%r is neither an argument nor one of %s" % (c, ", ".join(sorted(LITERALS))))
        for a in self.args:
            if a.kind != "appRef" and a.name not in self.call:
                r.refuse("call", "the argument %s reaches no framework argument" % a.name)
        self.app = self.args[0] if kinds[0] == "appRef" else None

    def value(self, c):
        if c in LITERALS:
            return LITERALS[c]
        a = self.by_name[c]
        if a.kind in STRINGS or a.kind == "scaleOut":
            return "%s_.str()" % a.name
        if a.kind == "f64array":
            return "%s_" % a.name
        return a.name

    def work(self):
        lines = []
        for a in self.args:
            if a.kind in STRINGS:
                lines.append("tCaseInsensitiveWString %s_ = scaleString(%s, %s, status, %d);"
                             % (a.name, a.name, "true" if a.kind == "scale" else "false", a.line))
                if a.name == "scaleName" and self.app:
                    lines.append("qualifyScaleName(%s, scaleName_, status);" % self.app.name)
            elif a.kind == "f64array":
                lines.append("std::vector<double> %s_;" % a.name)
                lines.append("hostF64ArrayToVector(%s, %s_, status);" % (a.name, a.name))
            elif a.kind == "scaleOut":
                lines.append("tCaseInsensitiveWString %s_ = scaleString(nullptr, false, status, %d);"
                             % (a.name, self.out_line))
        lines.append("nQZMSAI100::%s(%s);" % (self.framework, ", ".join([self.value(c) for c in self.call] +
                                                                         ["status"])))
        for a in self.out:
            lines.append("returnScaleName(%s_, %s, status, %d);" % (a.name, a.name, self.store_line))
        return lines


def scale_exports_of(table):
    return [ScaleExport(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in scale_exports_of(table)]


def scale_exports(table, library_dir):
    """The custom-scale exports: the frame around the conversions, one
    framework call and the name written back."""
    includes = ("#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/scaleApi.h>\n\n"
                "#include \"hostbinding/hostArrays.h\"\n#include \"source/qzoxkai/frame/oxkframe.h\"\n#include \"source/qzoxkai/store/oxkcreateScale.h\"\n\n"
                "using namespace nQZOXKAI100;\n\n")
    write_exports(table, library_dir, "scaleExports", includes,
                  (taskless_export(e.export, [a.host_parameter() for a in e.args] + ["LStrHandle* errorText"],
                                   e.export, "nullptr", "errorText", [a.trace() for a in e.args if a.trace()],
                                   e.work(), [a.result_trace() for a in e.args if a.result_trace()])
                   for e in scale_exports_of(table)))


GENERATES = [Generation("scaleExports.tsv",
               scale_exports,
               ["library"],
               ["library/scaleExports.h", "library/scaleExports.cpp"],
               exports=exports,
               declarations="scaleExports.h",
               about="""Custom scales (scaleExports.tsv): linear, map-ranges, polynomial and table scales in
three forms: the plain name, the name in the store of the host application
`oxkAppRef` names, and that with units and the created name written back.""")]
