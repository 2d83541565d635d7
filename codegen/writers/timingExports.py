"""Writes the code of codegen/timingExports.tsv."""
import os

from .arguments import parse_arguments, task_export
from .common import *  # noqa: F401,F403

TIMING_KINDS = {"name", "names", "f64", "u64", "i32"}


def timing_rows(table):
    rows = []
    for r in unique_rows(table):
        r.framework_function(prefix="MAPICfg")
        rows.append((r, parse_arguments(r, "arguments", TIMING_KINDS)))
    return rows


def exports(table):
    return [(r["export"], r) for r, _ in timing_rows(table)]


def timing_exports(table, library_dir):
    """The timing exports of one shape: the frame of a task's export around
    the conversions and one framework call."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/taskApi.h>\n\n"
           "#include \"source/qzoxkai/tasks/oxktaskArguments.h\"\n\n"
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    for r, args in timing_rows(table):
        declaration, definition = task_export(r["export"], r["framework"], args,
                                              [line for a in args for line in a.conversion()])
        h.append(declaration)
        cpp.append(definition)
    write_if_changed(os.path.join(library_dir, "timingExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "timingExports.cpp"), "".join(cpp))

GENERATES = [Generation("timingExports.tsv",
               timing_exports,
               ["library"],
               ["library/timingExports.h", "library/timingExports.cpp"],
               exports=exports,
               declarations="timingExports.h",
               about="""Timing (timingExports.tsv): sample clock, handshaking, implicit, change detection
and burst handshaking, each passed to the framework as given.""")]
