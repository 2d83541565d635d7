"""Writes the code of codegen/stringPacks.tsv."""
import os

from .common import *  # noqa: F401,F403


def string_packs(table, standin_dir):
    """The string packs' entries: one per (group, id), sorted."""
    rows = read_table(table)
    entries = {}
    for r in rows:
        key = (r.number("group", 0, 2**31 - 1), r.number("id", 0, 2**31 - 1))
        if key in entries:
            r.refuse("id", "group %d id %d appears twice (and at %s)" % (key + (entries[key][0].where(),)))
        entries[key] = (r, localized_texts(table, r, "group %d id %d" % key))
    out = [banner(table), "// Included by the framework's string packs: {group, id, {texts by language}}, sorted.\n"]
    out += [localized_row("%d, %d" % key, entries[key][1]) for key in sorted(entries)]
    write_if_changed(os.path.join(standin_dir, "qzvyx", "stringPackTable.inc"), "".join(out))

GENERATES = [Generation("stringPacks.tsv",
               string_packs,
               ["standins"],
               ["standins/qzvyx/stringPackTable.inc"])]
