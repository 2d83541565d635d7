"""Writes the code of codegen/statusLines.tsv: the places (a source of
codegen/statusSources.tsv and a line) at which a status is raised where its
line is given, rather than the C++ line of the raise."""
import os
import re

from .common import *  # noqa: F401,F403
from . import statusSources


def line_rows(table, sources_table):
    sources = {r["constant"] for r in statusSources.source_rows(sources_table)}
    rows = unique_rows(table, "constant")
    for r in rows:
        if not re.match(r"k[A-Z]\w*$", r["constant"]):
            r.refuse("constant", "%r is no constant name k..." % r["constant"])
        if r.field("source") not in sources:
            r.refuse("source", "%r is no constant of codegen/statusSources.tsv" % r["source"])
        r.source_line()
        r.field("note")
    return rows


def status_lines(table, status_dir):
    sources_table = os.path.join(os.path.dirname(table), "statusSources.tsv")
    out = [banner(table), "// Where a status is raised when its place is given: the source and the line.\n"
           "// QZ_RAISE_AT (utilities/statusRecord.h) raises at one of these.\n#pragma once\n\n"
           "#include <cstdint>\n\n#include <qzstatus/statusSources.h>\n\n"
           "namespace nStatusLine {\n\n"
           "struct tPlace {\n  const char* source;\n  uint32_t line;\n};\n\n"]
    for r in line_rows(table, sources_table):
        out.append("// %s\ninline constexpr tPlace %s{nStatusSource::%s, %d};\n"
                   % (r["note"], r["constant"], r["source"], r.source_line()))
    out.append("\n}  // namespace nStatusLine\n")
    write_if_changed(os.path.join(status_dir, "qzstatus", "statusLines.h"), "".join(out))


# The sources table is read too, and so in the depfile.
GENERATES = [Generation("statusLines.tsv", status_lines, ["statusCodes"], ["statusCodes/qzstatus/statusLines.h"])]
