"""Writes the code of codegen/waveformReads.tsv."""
import os

from .common import *  # noqa: F401,F403


FORMS = {("1chan", "analog"): "k1ChanAnalog", ("1chan", "digital"): "k1ChanDigital",
         ("nchan", "analog"): "kNChanAnalog", ("nchan", "digital"): "kNChanDigital"}


def waveform_rows(table):
    rows = []
    for r in unique_rows(table):
        r.field("traced")
        rows.append((r, FORMS[(r.field("shape", {"1chan", "nchan"}), r.field("kind", {"analog", "digital"}))]))
    return rows


def exports(table):
    return [(r["export"], r) for r, _ in waveform_rows(table)]


def waveform_reads(table, library_dir):
    """The waveform read exports: their declarations and their bodies, each
    the waveform read frame around its core."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/reads/oxkreadWaveform.h\"\n\n",
           "using namespace nQZOXKAI100;\n\n"]
    for r, form in waveform_rows(table):
        waveform = "hWaveform" if r["shape"] == "1chan" else "waveformArray"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, int32_t numSampsPerChan, double timeout, "
                     "void* %s, LStrHandle extendedErrorInfo)" % (r["export"], waveform))
        h.append(signature + ";\n")
        cpp.append(signature + " {\n")
        cpp.append("  return runWaveformReadExport(tWaveformReadForm::%s, \"%s\", task, numSampsPerChan, timeout, %s,\n"
                   "                               extendedErrorInfo);\n}\n\n" % (form, r["traced"], waveform))
    write_if_changed(os.path.join(library_dir, "waveformReadExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "waveformReadExports.cpp"), "".join(cpp))
