"""Writes the code of codegen/statusStrings.tsv: the framework's status texts
and the one named constant of every status code."""
import os
import re
import sys

from .common import LANGUAGES, Generation, banner, localized_row, write_if_changed

COLUMNS = ["code", "name"] + LANGUAGES
NAME = re.compile(r"k(Error|Warning)[A-Z][A-Za-z0-9]*\Z")
CODE = re.compile(r"-?[1-9][0-9]*\Z")


class Row:
    def __init__(self, number, line, fields, comments):
        self.number = number      # the row's number among the table's rows, from 1
        self.line = line          # its line in the file
        self.fields = dict(zip(COLUMNS, fields))
        self.comments = comments  # the comment lines right above it


def refuse(table, row, column, why):
    where = "%s, row %d (line %d)" % (os.path.basename(table), row.number, row.line)
    if column:
        where += ", column %s" % column
    sys.exit("codegen/%s: %s" % (where, why))


def read_rows(table):
    """The table's rows with their places in it. The header must name the
    columns in order; every row must have them all."""
    rows, comments, header = [], [], None
    with open(table, encoding="utf-8", newline="") as f:
        for line_number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip():
                comments = []
                continue
            if line.startswith("#"):
                comments.append(line[1:].strip())
                continue
            fields = line.split("\t")
            if header is None:
                if fields != COLUMNS:
                    sys.exit("codegen/%s, line %d: the header must be the columns %s, not %s"
                             % (os.path.basename(table), line_number, " ".join(COLUMNS), " ".join(fields)))
                header = fields
                comments = []
                continue
            row = Row(len(rows) + 1, line_number, fields, comments)
            comments = []
            if len(fields) != len(COLUMNS):
                refuse(table, row, None, "%d columns where the header has %d" % (len(fields), len(COLUMNS)))
            rows.append(row)
    if header is None:
        sys.exit("codegen/%s: no header row" % os.path.basename(table))
    return rows


def checked(table, rows):
    """Code, name and texts of each row: every code and every name once, each
    name of its code's kind, six texts of their own."""
    by_code, by_name = {}, {}
    for row in rows:
        text = row.fields["code"]
        if not CODE.match(text):
            refuse(table, row, "code", "'%s' is not a non-zero decimal integer" % text)
        code = int(text)
        if not -2**31 <= code < 2**31:
            refuse(table, row, "code", "%d does not fit a 32-bit status" % code)
        if code in by_code:
            refuse(table, row, "code", "%d is already the code of row %d (line %d)"
                   % (code, by_code[code].number, by_code[code].line))
        by_code[code] = row
        name = row.fields["name"]
        kind = "Error" if code < 0 else "Warning"
        if not NAME.match(name) or not name.startswith("k" + kind):
            refuse(table, row, "name", "'%s' is not a name of the form k%sWhatWentWrong" % (name, kind))
        if name in by_name:
            refuse(table, row, "name", "%s is already the name of code %s in row %d (line %d)"
                   % (name, by_name[name].fields["code"], by_name[name].number, by_name[name].line))
        by_name[name] = row
        seen = {}
        for language in LANGUAGES:
            t = row.fields[language]
            if not t.strip():
                refuse(table, row, language, "the text is empty")
            if t in seen:
                refuse(table, row, language, "the same text as the column %s" % seen[t])
            seen[t] = language
    return by_code


def status_strings(table, standin_dir, status_dir):
    """The framework's status texts, sorted by code, and the header of the
    named codes, in the table's order with its comments."""
    rows = read_rows(table)
    by_code = checked(table, rows)

    out = [banner(table), "// Included by the framework's status strings: {code, {texts by language}}, sorted by code.\n"]
    out += [localized_row(str(code), [by_code[code].fields[lang] for lang in LANGUAGES]) for code in sorted(by_code)]
    write_if_changed(os.path.join(standin_dir, "qzvyx", "statusStringTable.inc"), "".join(out))

    width = max(len(r.fields["name"]) for r in rows)
    out = [banner(table),
           "// The status codes, one name each: kError... for an error (negative),\n"
           "// kWarning... for a warning (positive). The library, the stand-ins and the\n"
           "// tests name a code only through these.\n"
           "#pragma once\n\n#include <cstdint>\n\n"]
    for row in rows:
        if row.comments:
            out.append(("\n" if row.number > 1 else "") + "".join("// %s\n" % c for c in row.comments))
        out.append("inline constexpr int32_t %s = %s;  // %s\n"
                   % (row.fields["name"].ljust(width), row.fields["code"], row.fields["english"]))
    write_if_changed(os.path.join(status_dir, "qzstatus", "statusCodes.h"), "".join(out))

GENERATES = [Generation("statusStrings.tsv",
               status_strings,
               ["standins", "statusCodes"],
               ["standins/qzvyx/statusStringTable.inc", "statusCodes/qzstatus/statusCodes.h"])]
