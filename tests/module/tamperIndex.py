#!/usr/bin/env python3
"""Writes a copy of an export index without one symbol or with one more, for
the tests that show the module's export check failing.

Usage: tamperIndex.py <index> <copy> --without <symbol> | --with <symbol>
"""
import sys


def main(argv):
    if len(argv) != 5 or argv[3] not in ("--without", "--with"):
        sys.exit(__doc__)
    source, copy, how, symbol = argv[1:]
    with open(source, encoding="utf-8") as f:
        lines = f.readlines()
    if how == "--without":
        kept = [line for line in lines if line.split("\t")[0] != symbol]
        if len(kept) == len(lines):
            sys.exit("tamperIndex.py: %s is not in %s" % (symbol, source))
        lines = kept
    else:
        lines.append("%s\ttamperIndex.py\n" % symbol)
    with open(copy, "w", encoding="utf-8", newline="\n") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main(sys.argv)
