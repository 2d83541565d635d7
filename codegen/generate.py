#!/usr/bin/env python3
"""Writes the library's table-driven code from the TSV tables beside this file.

Usage: generate.py <table> <output directory> [<output directory> ...]
       generate.py --list
       generate.py --build <table> <library> <standins> <status codes> [<depfile>]
       generate.py --all <library> <standins> <status codes>
       generate.py exportIndex [--root <tree>] <output directory>
       generate.py raisedCodes [--root <tree>] <stamp file>

Each table has a writer module in writers/ that registers it (its GENERATES
list: the table, the output folders it takes, the files it writes, its
exports and their declarations); every file it writes says that it is
generated and from which table. `--list` gives the build the registered
generations, one a line: "<table>|<tables it matches>|<files>|<header of
its declarations>" (lists by ',', files as "<folder>/<path>" of library,
standins, statusCodes);
`--build` runs one of them with the three folders and writes the tables it
read into the depfile; `--all` runs them all and writes the umbrella header
of the generated declarations (generatedExports.h in the library folder).
`exportIndex` writes the index of every export of the module, from the
registered export tables and the hand-written exports of the public header,
and from it the module's definition file (Windows) and version script
(Linux); `raisedCodes` refuses a status code that the library or a stand-in
raises as a number or by a name without a row of the status table, and
writes the stamp; <tree> is the source tree to read (this one by default). A
table the generator refuses gives a message that names the table, the row
and the column, and the exit status 1. Standard library only.
"""
import inspect
import os
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from writers import common, exportIndex, raisedCodes, registry  # noqa: E402
from writers.common import Refusal  # noqa: E402

CODEGEN = os.path.dirname(os.path.abspath(__file__))


def run(generation, table, folders):
    """Runs a generation on `table` with its folders, checked against what
    the writer takes."""
    wanted = len(inspect.signature(generation.write).parameters) - 1
    if len(folders) != wanted:
        raise Refusal("codegen/%s: the writer takes %d output director%s, not %d"
                      % (os.path.basename(table), wanted, "y" if wanted == 1 else "ies", len(folders)))
    generation.write(table, *folders)


def run_registered(generation, roots):
    """Runs a generation with the folders of its roots (a dict by root)."""
    tables = generation.tables(CODEGEN)
    if not tables:
        raise Refusal("codegen/%s: no such table" % generation.table)
    run(generation, tables[0], [roots[r] for r in generation.roots])
    return tables


def escaped(path):
    return path.replace("\\", "/").replace(" ", "\\ ")


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    try:
        command, args = argv[1], argv[2:]
        if command == "--list":
            for g in registry.generations():
                tables = [os.path.basename(t) for t in g.tables(CODEGEN)]
                print("%s|%s|%s|%s" % (g.key, ",".join(tables), ",".join(g.files(tables)), g.declarations or ""))
        elif command in ("--build", "--all"):
            names = args[:1] if command == "--build" else []
            folders = args[len(names):len(names) + 3]
            if len(folders) != 3 or len(args) > len(names) + 3 + (command == "--build"):
                sys.exit(__doc__)
            roots = dict(zip(common.ROOTS, folders))
            if command == "--all":
                for g in registry.generations():
                    run_registered(g, roots)
                registry.umbrella(roots["library"])
            else:
                g = registry.generation_of(names[0])
                tables = run_registered(g, roots)
                depfile = args[4:]
                if depfile:
                    first = g.files([os.path.basename(t) for t in tables])[0].split("/", 1)
                    target = os.path.join(roots[first[0]], first[1])
                    read = common.TABLES_READ | {os.path.abspath(t) for t in tables}
                    common.write_if_changed(depfile[0], "%s: %s\n" % (escaped(target), " ".join(
                        escaped(t) for t in sorted(read))))
        elif command in ("exportIndex", "raisedCodes"):
            root = os.path.dirname(CODEGEN)
            if args[:1] == ["--root"] and len(args) >= 2:
                root, args = args[1], args[2:]
            if len(args) != 1:
                sys.exit(__doc__)
            if command == "exportIndex":
                exportIndex.export_index(root, args[0])
            else:
                raisedCodes.raised_codes(root, os.path.join(root, "codegen", "statusStrings.tsv"), args[0])
        else:
            if not args:
                sys.exit(__doc__)
            run(registry.generation_of(command), command, args)
    except Refusal as refusal:
        sys.stderr.write("generate.py: %s\n" % refusal)
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv)
