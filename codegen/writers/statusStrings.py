"""Writes the code of codegen/statusStrings.tsv."""
import os

from .common import *  # noqa: F401,F403


def status_strings(table, standin_dir):
    """The framework's status texts: one entry per code, sorted by code."""
    rows = read_table(table)
    entries = {}
    for r in rows:
        code = int(r["code"])
        if code in entries:
            sys.exit("%s: code %d appears twice" % (table, code))
        entries[code] = localized_texts(table, r, "code %d" % code)
    out = [banner(table), "// Included by the framework's status strings: {code, {texts by language}}, sorted by code.\n"]
    out += [localized_row(str(code), entries[code]) for code in sorted(entries)]
    write_if_changed(os.path.join(standin_dir, "qzvyx", "statusStringTable.inc"), "".join(out))
