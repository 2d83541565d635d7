"""Writes the code of codegen/triggerTimingAttributes.tsv."""
import os

from .common import *  # noqa: F401,F403


def trigger_timing_attributes(table, library_dir):
    """The library's set of trigger-timing attributes: sorted, disjoint runs."""
    rows = read_table(table)
    runs = []
    for r in rows:
        first, last = r.number("first", 1, 2**32 - 1), r.number("last", 1, 2**32 - 1)
        if r["first"][:2] != "0x" or r["last"][:2] != "0x":
            r.refuse("first", "identifiers are hexadecimal (0x...)")
        if first > last:
            r.refuse("last", "the run ends before it begins")
        runs.append((first, last, r))
    runs.sort(key=lambda run: run[:2])
    for (a, b, _), (c, d, r) in zip(runs, runs[1:]):
        if c <= b:
            r.refuse("first", "the run 0x%X-0x%X overlaps 0x%X-0x%X" % (c, d, a, b))
    runs = [run[:2] for run in runs]
    out = [banner(table), "// Included by the attribute protocol: {first, last} runs, sorted.\n"]
    out += ["    {0x%04X, 0x%04X},\n" % run for run in runs]
    write_if_changed(os.path.join(library_dir, "triggerTimingAttributes.inc"), "".join(out))

GENERATES = [Generation("triggerTimingAttributes.tsv",
               trigger_timing_attributes,
               ["library"],
               ["library/triggerTimingAttributes.inc"])]
