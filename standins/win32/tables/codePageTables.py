#!/usr/bin/env python3
"""Code-page tables of the Linux platform layer (Python 3, standard library only).

The layer converts code pages 1252, 932, 936, 949 and 950 with the results that
Windows gives. Its tables live in codepages.txt beside this script, a compact
text that two commands of this script handle:

  codePageTables.py compact DUMPDIR > codepages.txt
      Reads the dumps that dumpCodePages.c writes when it runs on Windows (or
      Wine): every single byte and every lead/trail pair converted to wide text
      with flags 0 and with MB_ERR_INVALID_CHARS, and every UTF-16 unit
      converted back with flags 0 and with WC_NO_BEST_FIT_CHARS. It checks that
      the rules the layer applies (below) reproduce every dumped answer, then
      writes the tables. Run it only to refresh the tables.

  codePageTables.py generate codepages.txt OUT.inc
      Writes the C++ arrays that the layer compiles (the build runs this).

The rules, for a code page with default byte 0x3F and default unit U (U+30FB
for 932, U+003F for the others):
  - A byte or pair with no mapping converts to U. A lead byte at the end of
    the text, or before a NUL, converts to U on its own.
  - With MB_ERR_INVALID_CHARS a byte or pair is invalid when it has no
    mapping, or when it is a single byte that maps into the private-use area.
  - Towards multibyte text each unit converts through the wide table: the
    inverse of the multibyte mappings, where the highest code wins when several
    codes map to one unit, and then the listed exceptions (duplicates that
    Windows resolves otherwise, and its best-fit mappings). A unit without an
    entry converts to the default byte and counts as a used default.
  - WC_NO_BEST_FIT_CHARS keeps a result only when it converts back to the same
    unit; otherwise the default byte is used.

codepages.txt format, one code page after another:
  codepage CP default HH unidefault UUUU lead LL-LL ...
  mb CODE TOKEN ...     consecutive codes from CODE (2 hex digits: single bytes
                        from 00; 4 hex digits: pairs of one lead byte). TOKEN is
                        UUUU (one unit), UUUU*N (N ascending units) or -N (N
                        codes without a mapping).
  wc UUUU:CODE ...      wide-table exceptions.
"""

import os
import sys

PAGES = [1252, 932, 936, 949, 950]
DEFAULT_BYTE = 0x3F


def is_private_use(unit):
    return 0xE000 <= unit <= 0xF8FF


# ---------------------------------------------------------------- compact ---

def load_dump(path):
    singles, pairs, wide, header = {}, {}, {}, None
    with open(path) as f:
        for line in f:
            p = line.split()
            if p[0] == "CP":
                header = p
            elif p[0] in ("S", "D"):
                bar = p.index("|")
                units = [int(x, 16) for x in p[3:bar]]
                (singles if p[0] == "S" else pairs)[int(p[1], 16)] = (units, p[bar + 1] != "0")
            elif p[0] == "W":
                n = int(p[2])
                got = bytes(int(x, 16) for x in p[3:3 + n])
                used = p[3 + n] == "u1"
                bar = p.index("|")
                n1 = int(p[bar + 1])
                got1 = bytes(int(x, 16) for x in p[bar + 2:bar + 2 + n1])
                used1 = p[bar + 2 + n1] == "u1"
                wide[int(p[1], 16)] = (got, used, got1, used1)
    return header, singles, pairs, wide


def code_of(data):
    return data[0] if len(data) == 1 else (data[0] << 8) | data[1]


def compact_page(cp, dumpdir):
    header, singles, pairs, wide = load_dump(os.path.join(dumpdir, f"cp{cp}.txt"))
    leads = sorted({c >> 8 for c in pairs})
    unidefault = singles[leads[0]][0][0] if leads else DEFAULT_BYTE

    mb = {}
    for b, (units, valid) in singles.items():
        if b in leads:
            assert units == [unidefault] and not valid, (cp, b)
            continue
        if valid or is_private_use(units[0]):
            mb[b] = units[0]
        else:
            assert units == [unidefault], (cp, b)
        assert valid == (b in mb and not is_private_use(units[0])), (cp, b)
    for c, (units, valid) in pairs.items():
        if c & 0xFF == 0:
            assert units == [unidefault, 0] and not valid, (cp, c)
        elif valid:
            mb[c] = units[0]
        else:
            assert units == [unidefault], (cp, c)

    def back(code):
        if code in mb:
            return mb[code]
        return unidefault

    wc = {}
    for u, (got, used, got1, used1) in wide.items():
        code = code_of(got)
        if code == DEFAULT_BYTE and u != DEFAULT_BYTE:
            assert used, (cp, u)
            continue
        assert not used, (cp, u)
        wc[u] = code
        keep = back(code) == u
        assert (got1, used1) == ((got, False) if keep else (bytes([DEFAULT_BYTE]), True)), (cp, u)
    for u in range(0x10000):
        if u not in wc:
            assert wide[u][2:] == (bytes([DEFAULT_BYTE]), True), (cp, u)

    implied = implied_wide(mb)
    exceptions = sorted((u, c) for u, c in wc.items() if implied.get(u) != c)
    assert all(u in wc for u in implied), cp

    out = [f"codepage {cp} default {DEFAULT_BYTE:02x} unidefault {unidefault:04x} lead"
           + "".join(f" {a:02x}-{b:02x}" for a, b in ranges(leads))]
    out.append("mb 00 " + " ".join(tokens([mb.get(b) for b in range(256)])))
    for lead in leads:
        row = [mb.get((lead << 8) | t) for t in range(256)]
        first = next((t for t in range(256) if row[t] is not None), None)
        if first is None:
            continue
        last = max(t for t in range(256) if row[t] is not None)
        out.append(f"mb {(lead << 8) | first:04x} " + " ".join(tokens(row[first:last + 1])))
    for i in range(0, len(exceptions), 12):
        out.append("wc " + " ".join(f"{u:04x}:{c:02x}" if c < 256 else f"{u:04x}:{c:04x}"
                                    for u, c in exceptions[i:i + 12]))
    return out


def implied_wide(mb):
    implied = {}
    for code, unit in sorted(mb.items()):
        implied[unit] = code  # the highest code wins
    return implied


def ranges(values):
    out = []
    for v in values:
        if out and out[-1][1] == v - 1:
            out[-1][1] = v
        else:
            out.append([v, v])
    return out


def tokens(row):
    out, i = [], 0
    while i < len(row):
        if row[i] is None:
            j = i
            while j < len(row) and row[j] is None:
                j += 1
            out.append(f"-{j - i}")
        else:
            j = i + 1
            while j < len(row) and row[j] is not None and row[j] == row[j - 1] + 1:
                j += 1
            out.append(f"{row[i]:04x}" if j - i == 1 else f"{row[i]:04x}*{j - i}")
        i = j
    return out


def compact(dumpdir):
    print("# Code-page tables of the Linux platform layer: Windows's own answers, compacted by")
    print("# codePageTables.py (which describes the format and the rules) from dumpCodePages.c's dumps.")
    for cp in PAGES:
        for line in compact_page(cp, dumpdir):
            print(line)


# --------------------------------------------------------------- generate ---

def parse(path):
    pages, page = [], None
    with open(path) as f:
        for line in f:
            p = line.split()
            if not p or p[0].startswith("#"):
                continue
            if p[0] == "codepage":
                page = {"cp": int(p[1]), "default": int(p[3], 16), "unidefault": int(p[5], 16),
                        "lead": [tuple(int(x, 16) for x in r.split("-")) for r in p[7:]],
                        "runs": [], "wc": []}
                pages.append(page)
            elif p[0] == "mb":
                code = int(p[1], 16)
                for tok in p[2:]:
                    if tok.startswith("-"):
                        code += int(tok[1:])
                        continue
                    unit, _, count = tok.partition("*")
                    count = int(count) if count else 1
                    page["runs"].append((code, int(unit, 16), count))
                    code += count
            elif p[0] == "wc":
                for pair in p[1:]:
                    u, c = pair.split(":")
                    page["wc"].append((int(u, 16), int(c, 16)))
            else:
                raise SystemExit(f"{path}: unknown line {line!r}")
    return pages


def array(declaration, items, per_line):
    out = [f"static const {declaration}[] = {{"]
    for i in range(0, len(items), per_line):
        out.append("  " + ",".join(items[i:i + per_line]) + ",")
    return out + ["};"]


def generate(src, dst):
    pages = parse(src)
    out = [f"// Generated by standins/win32/tables/codePageTables.py from codepages.txt; do not edit.",
           "// Each run maps `count` consecutive codes from `code` to ascending units from `unit`."]
    for pg in pages:
        cp = pg["cp"]
        out += array(f"tCodePageRun kRuns{cp}", [f"{{0x{c:x},0x{u:x},{n}}}" for c, u, n in pg["runs"]], 8)
        out += array(f"tCodePageWide kWide{cp}", [f"{{0x{u:x},0x{c:x}}}" for u, c in pg["wc"]] or ["{0, 0}"], 10)
        out.append(f"static const tCodePageLeadRange kLead{cp}[] = {{"
                   + ",".join(f"{{0x{a:x},0x{b:x}}}" for a, b in pg["lead"]) + ("" if pg["lead"] else "{0, 0}")
                   + "};")
    out.append("static const tCodePageSource kCodePageSources[] = {")
    for pg in pages:
        cp = pg["cp"]
        out.append(f"  {{{cp}, 0x{pg['default']:x}, 0x{pg['unidefault']:x}, kLead{cp}, {len(pg['lead'])}, "
                   f"kRuns{cp}, sizeof kRuns{cp} / sizeof kRuns{cp}[0], kWide{cp}, {len(pg['wc'])}}},")
    out.append("};")
    text = "\n".join(out) + "\n"
    if not os.path.exists(dst) or open(dst).read() != text:
        with open(dst, "w") as f:
            f.write(text)


def main(argv):
    if len(argv) == 3 and argv[1] == "compact":
        compact(argv[2])
    elif len(argv) == 4 and argv[1] == "generate":
        generate(argv[2], argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
