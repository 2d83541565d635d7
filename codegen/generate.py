#!/usr/bin/env python3
"""Writes the library's table-driven code from the TSV tables beside this file.

Usage: generate.py <table> <output directory> [<output directory> ...]

Each table has a writer module in writers/; every file it writes says that it
is generated and from which table. Standard library only.
"""
import os
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from writers import (attributeCatalogue, channelCreation, hostFunctions, readExports,  # noqa: E402
                     statusStrings, stringPacks, triggerTimingAttributes, typedAccessors, waveformReads,
                     writeExports)

WRITERS = {"hostFunctions.tsv": hostFunctions.host_functions,
           "channelCreation.tsv": channelCreation.channel_creation,
           "waveformReads.tsv": waveformReads.waveform_reads,
           "statusStrings.tsv": statusStrings.status_strings,
           "stringPacks.tsv": stringPacks.string_packs,
           "attributeCatalogue.tsv": attributeCatalogue.attribute_catalogue,
           "triggerTimingAttributes.tsv": triggerTimingAttributes.trigger_timing_attributes,
           "readExports.tsv": readExports.read_exports,
           "writeExports.tsv": writeExports.write_exports}


def writer_of(table):
    name = os.path.basename(table)
    if name.startswith("typedAccessors") and name.endswith(".tsv"):
        return typedAccessors.typed_accessors
    if name not in WRITERS:
        sys.exit("generate.py: no writer for the table %s" % name)
    return WRITERS[name]


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    table = argv[1]
    writer_of(table)(table, *argv[2:])


if __name__ == "__main__":
    main(sys.argv)
