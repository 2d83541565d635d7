"""Writes the code of codegen/powerReads.tsv."""
import os
import re

from .common import *  # noqa: F401,F403

# The forms: the frame's shape and whether it takes a sample count.
FORMS = {"nChanNSamp": ("kNChanNSamp", True), "nChan1Samp": ("kNChan1Samp", False),
         "oneChanNSamp": ("kOneChanNSamp", True), "scalar": ("kScalar", False)}
PAIRS = {"f64": "tPowerVoltageAndCurrentF64", "i16": "tPowerVoltageAndCurrentI16"}


def named(r, column, prefix):
    value = r.field(column)
    if value == "-":
        return None
    if not re.match(r"%s[A-Za-z0-9_]+$" % prefix, value):
        r.refuse(column, "%r is no named constant %s..." % (value, prefix))
    return value


def power_rows(table):
    """The rows, checked: (row, form, pair, hostType, traceType, voltageLine, currentLine)."""
    rows = []
    for r in unique_rows(table):
        r.field("traced")
        form = r.field("form", set(FORMS))
        pair = r.field("pair", set(PAIRS))
        host_type, trace_type = named(r, "hostType", "kHostType"), named(r, "traceType", "kTrace")
        if trace_type is None:
            r.refuse("traceType", "every read traces the type of its outputs' elements")
        if form == "scalar":
            if pair != "f64" or host_type is not None or "-" not in (r.field("voltageLine"), r.field("currentLine")):
                r.refuse("form", "a scalar read gives f64 values without a host type or lines")
            lines = (0, 0)
        else:
            if host_type is None:
                r.refuse("hostType", "an array read gives its outputs' host type")
            lines = (r.source_line("voltageLine"), r.source_line("currentLine"))
        rows.append((r, form, pair, host_type, trace_type) + lines)
    return rows


def exports(table):
    return [(r["export"], r) for r, *_ in power_rows(table)]


def power_reads(table, library_dir):
    """The power read exports: their declarations and bodies, each the power
    read frame with the row's form."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/reads/oxkreadPower.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    for r, form, pair, host_type, trace_type, voltage_line, current_line in power_rows(table):
        shape, counted = FORMS[form]
        count = "int32_t numSampsPerChan, " if counted else ""
        if form == "scalar":
            outputs = "double* voltage, double* current"
        else:
            outputs = "UHandle voltage, UHandle current"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, %s, LStrHandle extendedErrorInfo)"
                     % (r["export"], count, outputs))
        h.append(signature + ";\n")
        cpp.append(signature + " {\n")
        cpp.append("  static constexpr tPowerReadForm kForm{\"%s\", tReadShape::%s, %s, %d, %d, %s};\n"
                   % (r["traced"], shape, host_type or "0", voltage_line, current_line, trace_type))
        if form == "scalar":
            cpp.append("  return runPowerScalarReadExport(kForm, static_cast<tTask*>(task), timeout, voltage, current, "
                       "extendedErrorInfo);\n}\n\n")
        else:
            cpp.append("  return runPowerArrayReadExport<%s>(kForm, static_cast<tTask*>(task), %s, timeout, voltage, "
                       "current,\n                                    extendedErrorInfo);\n}\n\n"
                       % (PAIRS[pair], "numSampsPerChan" if counted else "1"))
    write_if_changed(os.path.join(library_dir, "powerReadExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "powerReadExports.cpp"), "".join(cpp))

GENERATES = [Generation("powerReads.tsv",
               power_reads,
               ["library"],
               ["library/powerReadExports.h", "library/powerReadExports.cpp"],
               exports=exports,
               declarations="powerReadExports.h",
               about="""Power reads (powerReads.tsv): the {voltage, current} samples of the task's power
channels into two outputs of the same shape, voltage and current: 2-D arrays
[channel][sample], 1-D arrays of one sample per channel or of one channel's samples,
or two values. numSampsPerChan -1 reads every sample available. Both arrays are
sized to what was read, also when an error ended the read after some samples; the
2-D form of i16 gives the device's two codes. The error text goes into the caller's
extendedErrorInfo handle.""")]
