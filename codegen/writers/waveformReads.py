"""Writes the code of codegen/waveformReads.tsv."""
import os

from .common import *  # noqa: F401,F403


FORMS = {("1chan", "analog"): "k1ChanAnalog", ("1chan", "digital"): "k1ChanDigital",
         ("nchan", "analog"): "kNChanAnalog", ("nchan", "digital"): "kNChanDigital"}


def waveform_rows(table):
    """The rows, checked: (row, form, the no-channel line of a duration read or None)."""
    rows = []
    for r in unique_rows(table):
        r.field("traced")
        form = FORMS[(r.field("shape", {"1chan", "nchan"}), r.field("kind", {"analog", "digital"}))]
        # A table without the bound columns holds count-bounded reads only.
        duration = r.get("bound") is not None and r.field("bound", {"count", "duration"}) == "duration"
        line = None
        if duration:
            line = r.source_line("noChannelLine")
        elif r.get("noChannelLine") not in (None, "-"):
            r.refuse("noChannelLine", "only a duration read refuses a task without a channel of its class")
        rows.append((r, form, line))
    return rows


def exports(table):
    return [(r["export"], r) for r, _, _ in waveform_rows(table)]


def waveform_reads(table, library_dir):
    """The waveform read exports: their declarations and their bodies, each
    the waveform read frame around its core."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/reads/oxkreadWaveform.h\"\n\n",
           "using namespace nQZOXKAI100;\n\n"]
    for r, form, line in waveform_rows(table):
        waveform = "hWaveform" if r["shape"] == "1chan" else "waveformArray"
        bound = "int32_t numSampsPerChan" if line is None else "double duration"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %s, double timeout, "
                     "void* %s, LStrHandle extendedErrorInfo)" % (r["export"], bound, waveform))
        h.append(signature + ";\n")
        cpp.append(signature + " {\n")
        if line is None:
            cpp.append("  return runWaveformReadExport(tWaveformReadForm::%s, \"%s\", task, numSampsPerChan, timeout, "
                       "%s,\n                               extendedErrorInfo);\n}\n\n" % (form, r["traced"], waveform))
        else:
            cpp.append("  return runDurationWaveformReadExport(tWaveformReadForm::%s, \"%s\", task, duration, timeout, "
                       "%s, %d,\n                                       extendedErrorInfo);\n}\n\n"
                       % (form, r["traced"], waveform, line))
    write_if_changed(os.path.join(library_dir, "waveformReadExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "waveformReadExports.cpp"), "".join(cpp))

GENERATES = [Generation("waveformReads.tsv",
               waveform_reads,
               ["library"],
               ["library/waveformReadExports.h", "library/waveformReadExports.cpp"],
               exports=exports,
               declarations="waveformReadExports.h",
               about="""Waveform reads (waveformReads.tsv): numSampsPerChan samples per channel (-1: all
available) within timeout seconds into one host waveform (an iHostWaveform,
hWaveform) or into an array of waveforms, one per channel (an iHostWaveformArray,
waveformArray), of f64 values or of one byte per line state. Each waveform receives
its channel's t0 and dt when the task's waveform attribute mode (read attribute
0x1225) is 10140, also the named attributes when it is 10141; otherwise dt is 1.0.""")]
