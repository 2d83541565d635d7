"""Writes the code of codegen/statusSources.tsv."""
import os
import re

from .common import *  # noqa: F401,F403


def source_rows(table):
    rows = unique_rows(table, "constant")
    texts = {}
    for r in rows:
        if not re.match(r"k[A-Z]\w*$", r["constant"]):
            r.refuse("constant", "%r is no constant name k..." % r["constant"])
        text = r.field("source")
        if text in texts:
            r.refuse("source", "%r is the source of %s already" % (text, texts[text].where()))
        if '"' in text:
            r.refuse("source", "a source name holds no quotation mark")
        texts[text] = r
        r.field("note")
    return rows


def status_sources(table, status_dir):
    """The source names as constants. A raise names its source by one of
    them and its line by __LINE__ or by a line constant beside it, so that
    a table of lines can name the source's constant."""
    out = [banner(table), "// The sources the library's statuses name, each text once.\n#pragma once\n\n"
           "namespace nStatusSource {\n\n"]
    for r in source_rows(table):
        out.append("// %s\ninline constexpr const char %s[] = \"%s\";\n" % (r["note"], r["constant"], r["source"]))
    out.append("\n}  // namespace nStatusSource\n")
    write_if_changed(os.path.join(status_dir, "qzstatus", "statusSources.h"), "".join(out))


GENERATES = [Generation("statusSources.tsv", status_sources, ["statusCodes"], ["statusCodes/qzstatus/statusSources.h"])]
