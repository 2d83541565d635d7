"""Writes the code of codegen/stringPacks.tsv."""
import os

from .common import *  # noqa: F401,F403


def string_packs(table, standin_dir):
    """The string packs' entries: one per (group, id), sorted."""
    rows = read_table(table)
    entries = {}
    for r in rows:
        key = (int(r["group"]), int(r["id"]))
        if key in entries:
            sys.exit("%s: group %d id %d appears twice" % ((table,) + key))
        entries[key] = localized_texts(table, r, "group %d id %d" % key)
    out = [banner(table), "// Included by the framework's string packs: {group, id, {texts by language}}, sorted.\n"]
    out += [localized_row("%d, %d" % key, entries[key]) for key in sorted(entries)]
    write_if_changed(os.path.join(standin_dir, "qzvyx", "stringPackTable.inc"), "".join(out))
