"""Writes the code of codegen/timingSourceExports.tsv: the exports that make a
task the timing of a named source in the framework, on the frame of the
trigger exports (codegen/writers/triggerExports.py)."""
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
