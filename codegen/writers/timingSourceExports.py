"""Writes the code of codegen/timingSourceExports.tsv: the exports that make a
task the timing of a named source in the framework, on the frame of the
trigger exports (codegen/writers/triggerExports.py)."""
import os

from .arguments import parse_arguments, statement_block, trace_lambda
from .common import *  # noqa: F401,F403
from .triggerExports import task_exports, trigger_rows

# The name is converted only (text); the signal is traced as the pair of
# the timing-source signal attribute and its value (enum).
TIMING_SOURCE_KINDS = {"text", "enum", "u32"}


def exports(table):
    return [(r["export"], r) for r, _, _ in trigger_rows(table, TIMING_SOURCE_KINDS, "configureTimingSource")]


def timing_source_exports(table, library_dir):
    rows = trigger_rows(table, TIMING_SOURCE_KINDS, "configureTimingSource")
    task_exports(table, library_dir, "timingSourceExports", rows, ["qzvyx/timingSources.h"],
                 ["hostbinding/hostStrings.h"])

CREATOR_KINDS = {"context", "refnum", "enumAs", "i32", "f64", "u32", "bool", "handle", "handleOut"}
FORMS = {"signal": "kTaskWorkLocksForm", "configured": "kTaskWorkLocksUnnamedForm"}


class Creator:
    """A row of codegen/timingSourceCreators.tsv, checked."""

    def __init__(self, r, rows):
        self.row, self.export = r, r.field("export")
        self.args = parse_arguments(r, "arguments", CREATOR_KINDS)
        self.by_name = {a.name: a for a in self.args}
        self.forwards = r.field("forwards")
        rest = ("form", "task", "signal", "build")
        if self.forwards != "-":
            target = rows.get(self.forwards)
            if target is None or target.get("forwards") != "-":
                r.refuse("forwards", "%r is no creator of this table that does the work" % self.forwards)
            for column in rest:
                if r.field(column) != "-":
                    r.refuse(column, "a forwarding row leaves the work to %s (-)" % self.forwards)
            return
        self.form = FORMS[r.field("form", set(FORMS))]
        self.task = r.field("task", {"refnum", "own"})
        for needed in ("hostContext", "taskRefnum", "timingSourceName"):
            if needed not in self.by_name:
                r.refuse("arguments", "a creator takes %s" % needed)
        if self.task == "own" and "timingSourceOut" not in self.by_name:
            r.refuse("arguments", "a creator of its own task writes the name into timingSourceOut")
        self.signal = r.field("signal")
        if (self.task == "own") != (self.signal == "-"):
            r.refuse("signal", "the refnum's task is the source of a signal (and only it)")
        self.build = r.field("build")

    def signature(self):
        params = [a.host_parameter() for a in self.args] + ["LStrHandle* errorText"]
        return "QZOXKAI_API int32_t %s(%s)" % (self.export, ", ".join(params))

    def body(self, creators):
        if self.forwards != "-":
            target = creators[self.forwards]
            passed = []
            for a in target.args:
                if a.name in self.by_name:
                    passed.append(a.name)
                elif a.kind == "context":
                    passed.append("nullptr")
                else:
                    self.row.refuse("arguments", "%s takes %s, which this row lacks" % (self.forwards, a.name))
            return "  return %s(%s);\n" % (self.forwards, ", ".join(passed + ["errorText"]))
        out = self.by_name.get("timingSourceOut")
        if self.task == "refnum":
            lookup = "task = refnumTask(hostContext, taskRefnum)"
            cleanup = "autoCleanup" if "autoCleanup" in self.by_name else "0"
            work = ["createFromRefnumTask(task, taskRefnum, %s, %s, timingSourceName, %s," % (
                self.signal, cleanup, out.name if out else "timingSourceName"),
                "                     %s, status);" % self.build]
        else:
            lookup = "existingTask(taskRefnum)"
            work = ["createWithOwnTask(hostContext, taskRefnum, timingSourceName, timingSourceOut,",
                    "                  %s, status);" % self.build]
        results = [a.result_trace() for a in self.args if a.result_trace()]
        text = ("  tTask* task = nullptr;\n" if self.task == "refnum" else "")
        text += ("  return runFrame<%s>(\n      {.tracedName = \"%s\", .errorTextAddress = errorText, .source = kSource},\n"
                 "      [&] { return %s; },\n      %s,\n      [&](tStatus2& status) {\n%s      }%s);\n"
                 % (self.form, self.export, lookup, trace_lambda([a.trace() for a in self.args if a.trace()], 6),
                    statement_block(work, 8),
                    ",\n      " + trace_lambda(results, 6, "results") if results else ""))
        return text


def creators_of(table):
    rows = {r["export"]: r for r in unique_rows(table)}
    return {name: Creator(r, rows) for name, r in rows.items()}


def creator_exports(table):
    return [(c.export, c.row) for c in creators_of(table).values()]


def timing_source_creators(table, library_dir):
    """The creators' declarations, and their definitions as the body of the
    creation's source includes them (inside its extern "C")."""
    creators = creators_of(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    inc = [banner(table), "// Included by source/qzoxkai/events/oxkcreateTimingSource.cpp.\n\n"]
    for c in creators.values():
        h.append(c.signature() + ";\n")
        inc.append("%s {\n%s}\n\n" % (c.signature(), c.body(creators)))
    write_if_changed(os.path.join(library_dir, "timingSourceCreatorExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "timingSourceCreators.inc"), "".join(inc))


GENERATES = [Generation("timingSourceExports.tsv",
               timing_source_exports,
               ["library"],
               ["library/timingSourceExports.h", "library/timingSourceExports.cpp"],
               exports=exports,
               declarations="timingSourceExports.h",
               about="""Timing sources for the host's timed loops: the configuration exports
(timingSourceExports.tsv) make an existing task the timing of a named source in the
framework."""),
              Generation("timingSourceCreators.tsv",
               timing_source_creators,
               ["library"],
               ["library/timingSourceCreatorExports.h", "library/timingSourceCreators.inc"],
               exports=creator_exports,
               declarations="timingSourceCreatorExports.h",
               about="""Timing sources for the host's timed loops: the creation exports
(timingSourceCreators.tsv) configure a task (the refnum's, or one made for the purpose
with one counter or digital channel), build its source object and register it with the
host's timed-loop library under the name, which an empty name replaces by the task's
name and which is written back (into `timingSourceName` for the Signal forms, into
`timingSourceOut` for the others).""")]
