"""Writes the code of codegen/storeExports.tsv."""
import os

from .arguments import parse_arguments, statement_block, trace_lambda
from .common import *  # noqa: F401,F403

STORE_KINDS = {"name", "text", "bool"}
# The values of `call` that are no argument.
LITERALS = {"empty": "nQZMSAI100::tWideString()", "0": "0u", "1": "1u"}


class StoreExport:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        self.traced = r.field("traced")
        self.locked = r.field("lock", {"held", "none"}) == "held"
        self.framework = r.framework_function()
        self.args = parse_arguments(r, "arguments", STORE_KINDS)
        self.names_task = r.field("text", {"task", "none"}) == "task"
        if self.names_task and not self.locked:
            r.refuse("text", "only a row that holds a task's lock has a task to name")
        by_name = {a.name: a for a in self.args}
        self.call = r.field("call").split()
        for c in self.call:
            if c == "task":
                if not self.locked:
                    r.refuse("call", "a row without the lock has no task to pass")
            elif c not in LITERALS and c not in by_name:
                r.refuse("call", "%r is neither an argument nor one of task, %s" % (c, ", ".join(sorted(LITERALS))))
        if self.locked and (not self.call or self.call[0] != "task"):
            r.refuse("call", "a row that holds the lock passes the task first")
        self.by_name = by_name
        for a in self.args:
            if a.kind != "bool" and a.name not in self.call:
                r.refuse("call", "the name %s reaches no framework argument" % a.name)

    def value(self, c):
        if c == "task":
            return "static_cast<tTask*>(task)"
        if c in LITERALS:
            return LITERALS[c]
        return self.by_name[c].value()

    def work(self):
        lines = []
        for a in self.args:
            lines += a.conversion()
        call = "nQZMSAI100::%s(%s);" % (self.framework, ", ".join([self.value(c) for c in self.call] + ["status"]))
        # A save calls only after its conversions succeeded; a delete in any
        # case (the framework does nothing with an error).
        lines.append(("if (status.isNotFatal()) " if self.locked else "") + call)
        return lines


def store_exports_of(table):
    return [StoreExport(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in store_exports_of(table)]


def store_exports(table, library_dir):
    """The save and delete exports: the frame around the conversions and one
    framework call."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/taskApi.h>\n\n"
           "#include \"hostbinding/hostStrings.h\"\n#include \"source/qzoxkai/tasks/oxktaskArguments.h\"\n\n"
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    for e in store_exports_of(table):
        params = (["VyrTaskHandle task"] if e.locked else []) + [a.host_parameter() for a in e.args] + \
            ["LStrHandle* errorText"]
        signature = "QZOXKAI_API int32_t %s(%s)" % (e.export, ", ".join(params))
        h.append(signature + ";\n")
        traces = trace_lambda([a.trace() for a in e.args if a.trace()], 6)
        body = statement_block(e.work(), 8)
        if e.locked:
            runner = "runTaskExport" if e.names_task else "runTaskExportUnnamed"
            cpp.append("%s {\n  return %s(\n      \"%s\", static_cast<tTask*>(task), errorText,\n      %s,\n"
                       "      [&](tStatus2& status) {\n%s      });\n}\n\n" % (signature, runner, e.traced, traces, body))
        else:
            cpp.append("%s {\n  return runExport(\n      \"%s\", nullptr, errorText,\n      %s,\n"
                       "      [&](tStatus2& status) {\n%s      });\n}\n\n" % (signature, e.traced, traces, body))
    write_if_changed(os.path.join(library_dir, "storeExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "storeExports.cpp"), "".join(cpp))

GENERATES = [Generation("storeExports.tsv",
               store_exports,
               ["library"],
               ["library/storeExports.h", "library/storeExports.cpp"],
               exports=exports,
               declarations="storeExports.h",
               about="""The configuration store (storeExports.tsv): saving a task or one of its channels
into the store of the task's location, deleting stored tasks and channels by name (a
name may carry its store, "<name>::||::URL=<location>").""")]
