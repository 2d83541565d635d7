"""Writes the code of codegen/timingExports.tsv."""
from .common import *  # noqa: F401,F403
from .triggerExports import task_exports, trigger_rows

TIMING_KINDS = {"name", "names", "f64", "u64", "i32"}


def timing_rows(table):
    return trigger_rows(table, kinds=TIMING_KINDS, prefix="MAPICfg")


def exports(table):
    return [(r["export"], r) for r, _, _ in timing_rows(table)]


def timing_exports(table, library_dir):
    """The timing exports of one shape: the frame of a task's export around
    the conversions (each string made first, at its line of the memory
    column) and one framework call."""
    task_exports(table, library_dir, "timingExports", timing_rows(table), ["qzvyx/taskApi.h"])

GENERATES = [Generation("timingExports.tsv",
               timing_exports,
               ["library"],
               ["library/timingExports.h", "library/timingExports.cpp"],
               exports=exports,
               declarations="timingExports.h",
               about="""Timing (timingExports.tsv): sample clock, handshaking, implicit, change detection
and burst handshaking, each passed to the framework as given.""")]
