#!/usr/bin/env python3
"""Writes the library's table-driven code from the TSV tables beside this file.

Usage: generate.py <table> <output directory> [<output directory> ...]
       generate.py exportIndex [--root <tree>] <output directory>
       generate.py raisedCodes [--root <tree>] <stamp file>

Each table has a writer module in writers/; every file it writes says that it
is generated and from which table. `exportIndex` writes the index of every
export of the module, from the export tables and the hand-written exports of
the public header, and from it the module's definition file (Windows) and
version script (Linux); `raisedCodes` refuses a status code that the
library or a stand-in raises as a number or by a name without a row of the
status table, and writes the stamp; <tree> is the source tree to read (this
one by default). A table the generator refuses gives a message that names the table,
the row and the column, and the exit status 1. Standard library only.
"""
import inspect
import os
import sys

sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from writers import (attributeCatalogue, cachedSampleReads, channelCreation, channelEnumerations,  # noqa: E402
                     errorReportExports, exportIndex, generatedAccessors, handWrittenAttributes, hostFunctions,
                     powerReads, raisedCodes, readExports, scaleExports, statusStrings, storeExports, stringPacks, taskCreation,
                     timingExports, timingSourceExports, triggerExports,
                     triggerTimingAttributes, typedAccessors, waveformReads, writeExports)
from writers.common import Refusal  # noqa: E402

WRITERS = {"hostFunctions.tsv": hostFunctions.host_functions,
           "channelCreation.tsv": channelCreation.channel_creation,
           "channelEnumerations.tsv": channelEnumerations.channel_enumerations,
           "taskCreation.tsv": taskCreation.task_creation,
           "timingExports.tsv": timingExports.timing_exports,
           "storeExports.tsv": storeExports.store_exports,
           "scaleExports.tsv": scaleExports.scale_exports,
           "triggerExports.tsv": triggerExports.trigger_exports,
           "timingSourceExports.tsv": timingSourceExports.timing_source_exports,
           "signalLabels.tsv": triggerExports.signal_labels,
           "waveformReads.tsv": waveformReads.waveform_reads,
           "statusStrings.tsv": statusStrings.status_strings,
           "stringPacks.tsv": stringPacks.string_packs,
           "attributeCatalogue.tsv": attributeCatalogue.attribute_catalogue,
           "triggerTimingAttributes.tsv": triggerTimingAttributes.trigger_timing_attributes,
           "readExports.tsv": readExports.read_exports,
           "powerReads.tsv": powerReads.power_reads,
           "writeExports.tsv": writeExports.write_exports,
           "cachedSampleReads.tsv": cachedSampleReads.cached_sample_reads,
           "generatedAccessors.tsv": generatedAccessors.generated_accessors,
           "handWrittenAttributes.tsv": handWrittenAttributes.hand_written_attributes,
           "errorReportExports.tsv": errorReportExports.error_report_exports}


def writer_of(table):
    name = os.path.basename(table)
    if name.startswith("typedAccessors") and name.endswith(".tsv"):
        return typedAccessors.typed_accessors
    if name not in WRITERS:
        raise Refusal("codegen/%s: no writer for this table" % name)
    return WRITERS[name]


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    try:
        if argv[1] in ("exportIndex", "raisedCodes"):
            args = argv[2:]
            root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
            if args[:1] == ["--root"] and len(args) >= 2:
                root, args = args[1], args[2:]
            if len(args) != 1:
                sys.exit(__doc__)
            if argv[1] == "exportIndex":
                exportIndex.export_index(root, args[0])
            else:
                raisedCodes.raised_codes(root, os.path.join(root, "codegen", "statusStrings.tsv"), args[0])
        else:
            writer = writer_of(argv[1])
            wanted = len(inspect.signature(writer).parameters) - 1
            if len(argv) - 2 != wanted:
                raise Refusal("codegen/%s: the writer takes %d output director%s, not %d"
                              % (os.path.basename(argv[1]), wanted, "y" if wanted == 1 else "ies", len(argv) - 2))
            writer(argv[1], *argv[2:])
    except Refusal as refusal:
        sys.stderr.write("generate.py: %s\n" % refusal)
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv)
