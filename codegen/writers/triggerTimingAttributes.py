"""Writes the code of codegen/triggerTimingAttributes.tsv."""
import os

from .common import *  # noqa: F401,F403


def trigger_timing_attributes(table, library_dir):
    """The library's set of trigger-timing attributes: sorted, disjoint runs."""
    rows = read_table(table)
    runs = sorted((int(r["first"], 16), int(r["last"], 16)) for r in rows)
    for (a, b), (c, d) in zip(runs, runs[1:]):
        if c <= b:
            sys.exit("%s: runs 0x%X-0x%X and 0x%X-0x%X overlap" % (table, a, b, c, d))
    if any(a > b for a, b in runs):
        sys.exit("%s: a run ends before it begins" % table)
    out = [banner(table), "// Included by the attribute protocol: {first, last} runs, sorted.\n"]
    out += ["    {0x%04X, 0x%04X},\n" % run for run in runs]
    write_if_changed(os.path.join(library_dir, "triggerTimingAttributes.inc"), "".join(out))
