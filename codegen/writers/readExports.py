"""Writes the code of codegen/readExports.tsv."""
import os
import re

from .common import *  # noqa: F401,F403


# The read exports' forms: the frame's shape and whether it takes a sample
# count; the element's C type.
READ_FORMS = {"nChanNSamp": ("kNChanNSamp", True), "oneChanNSamp": ("kOneChanNSamp", True),
              "nChan1Samp": ("kNChan1Samp", False), "scalar": ("kScalar", False),
              "oneChanNLine": ("kOneChanNLine", False), "nChanNLine": ("kNChanNLine", False),
              "raw": ("kOneChanNSamp", True)}
# The core of the raw form, one per element type; its elements.
RAW_CORE = "readRawCore"
RAW_ELEMENTS = ("i8", "u8", "i16", "u16", "i32", "u32")
READ_ELEMENTS = {"i8": "int8_t", "u8": "uint8_t", "u16": "uint16_t", "i16": "int16_t", "i32": "int32_t", "u32": "uint32_t",
                 "f64": "double",
                 "dutyCycleFrequency": "nQZMSRL100::tCounterDutyCycleAndFrequencyF64",
                 "highLowTime": "nQZMSRL100::tCounterHighAndLowTimesF64",
                 "highLowTicks": "nQZMSRL100::tCounterHighAndLowTicks<uint32_t>"}
# The counter pulse pairs: the type of their fields and the fields in the
# order a one-sample read's outputs take them (the host's, not the pair's).
PAIR_OUTPUTS = {"dutyCycleFrequency": ("double", ["frequency", "dutyCycle"]),
                "highLowTime": ("double", ["highTime", "lowTime"]),
                "highLowTicks": ("uint32_t", ["highTicks", "lowTicks"])}
SCALAR_ELEMENTS = {"f64", "u8", "u16", "u32"} | set(PAIR_OUTPUTS)
# The format whose samples are one byte per line, read as Booleans, and the
# forms that read it: every line of channels, one line of each channel or of one.
LINE_FORMAT = "kScaledDigitalLines"
LINE_FORMS = ("oneChanNLine", "nChanNLine")
ONE_LINE_FORMS = ("nChan1Samp", "scalar")
YES_NO = {"yes": "true", "no": "false"}
# The named constants of the type columns, by their prefixes: the host's type
# codes (oxkrt/hostTypes.h), the framework's scaled data formats
# (qzvyx/scalingStrategy.h) and the trace type codes (utilities/tracing.h).
CONSTANT_PREFIXES = {"hostType": "kHostType", "format": "kScaled", "traceType": "kTrace", "class": "kSampleClass"}


def constant(r, column):
    """A named constant of a type column, or None for -."""
    value = r.field(column)
    if value == "-":
        return None
    prefix = CONSTANT_PREFIXES[column]
    if not re.match(r"%s[A-Za-z0-9_]+$" % prefix, value):
        r.refuse(column, "%r is no named constant %s..." % (value, prefix))
    return value


def form_constant(traced, shape, **fields):
    """The export's tArrayReadForm; the fields not given (those a core gives
    itself) are value-initialized."""
    if "format" in fields:
        fields["format"] = "tScaledDataFormat::" + fields["format"]
    values = [".tracedName = \"%s\"" % traced, ".shape = tReadShape::%s" % shape]
    values += [".%s = %s" % (k, fields.get(k, "{}")) for k in ("hostType", "format", "resizeLine", "traceType")]
    values += [".%s = %s" % (k, fields[k]) for k in ("sampleClass", "tracesCount", "tracesIncoming")]
    return "  static constexpr tArrayReadForm kForm{%s};\n" % ", ".join(values)


def read_rows(table):
    """The rows, checked: (row, form, element, core, hostType, format, resizeLine, traceType, the
    fields of the read's class and trace)."""
    out = []
    seen = {}
    for r in read_table(table):
        name = r.field("export")
        twin = r.field("twin")
        for column, value in (("export", name), ("twin", twin)):
            if value in seen:
                r.refuse(column, "%s appears twice (and at %s)" % (value, seen[value].where()))
            if value != "-":
                seen[value] = r
        r.field("traced")
        form = r.field("form", set(READ_FORMS))
        element = r.field("element", set(READ_ELEMENTS))
        core = r.field("core")
        host_type, data_format, trace_type = constant(r, "hostType"), constant(r, "format"), constant(r, "traceType")
        if trace_type is None:
            r.refuse("traceType", "every read traces the type of its output's elements")
        resize = r.source_line("resizeLine", optional=True)
        sample_class = constant(r, "class")
        if form == "raw":
            if core != RAW_CORE or element not in RAW_ELEMENTS or sample_class is not None or twin == "-":
                r.refuse("form", "a raw read is %s of %s with a twin and no class" % (RAW_CORE, "/".join(RAW_ELEMENTS)))
            sample_class = "{}"
        elif sample_class is None:
            r.refuse("class", "every read names its sample class")
        traces_count = YES_NO[r.field("numSamples", set(YES_NO))]
        if form == "scalar":
            if twin != "-" or core != "-" or element not in SCALAR_ELEMENTS:
                r.refuse("form", "a scalar read is f64, u8, u16, u32 or a pair, without twin or core")
            if data_format is None:
                r.refuse("format", "a scalar read gives its format")
        else:
            if core == "-" and None in (host_type, data_format, resize):
                r.refuse("core", "an export without a core gives its hostType, format and resizeLine")
            if element in PAIR_OUTPUTS and (form != "oneChanNSamp" or core != "-"):
                r.refuse("element", "pairs are read for one channel, without a core")
            if core != "-" and form != "raw" and element in ("i8", "u8", "u16"):
                r.refuse("core", "the shared cores read f64 and u32")
        # Lines are read one sample at a time, as Booleans.
        if form in LINE_FORMS and data_format != LINE_FORMAT:
            r.refuse("format", "a line form reads %s" % LINE_FORMAT)
        if data_format == LINE_FORMAT and (element != "u8" or form not in LINE_FORMS + ONE_LINE_FORMS):
            r.refuse("format", "%s is read as u8 Booleans, one sample per channel" % LINE_FORMAT)
        # A read without a twin takes no incoming status.
        fields = {"sampleClass": sample_class, "tracesCount": traces_count,
                  "tracesIncoming": "true" if twin != "-" else "false"}
        out.append((r, form, element, core, host_type, data_format, resize, trace_type, fields))
    return out


def exports(table):
    names = []
    for r, *_ in read_rows(table):
        names.append((r["export"], r))
        if r["twin"] != "-":
            names.append((r["twin"], r))
    return names


def read_exports(table, library_dir):
    """The analog, digital and counter read exports: their declarations and bodies, each the
    read frame (source/qzoxkai/reads/oxkread.h) with the row's form."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/reads/oxkread.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    for r, form, element, core, host_type, data_format, resize, trace_type, fields in read_rows(table):
        name = r["export"]
        shape, counted = READ_FORMS[form]
        ctype = READ_ELEMENTS[element]
        if form == "scalar":
            pair = PAIR_OUTPUTS.get(element)
            outputs = ["%s* %s" % (pair[0], f) for f in pair[1]] if pair else ["%s* value" % ctype]
            signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, %s, LStrHandle extendedErrorInfo)"
                         % (name, ", ".join(outputs)))
            h.append(signature + ";\n")
            cpp.append(signature + " {\n")
            cpp.append(form_constant(r["traced"], "kScalar", format=data_format, traceType=trace_type, **fields))
            if pair:
                cpp.append("  using tPair = %s;\n" % ctype)
                cpp.append("  return runPulseScalarReadExport<tPair, %s>(\n      kForm, static_cast<tTask*>(task), "
                           "timeout, %s, extendedErrorInfo);\n}\n\n"
                           % (pair[0], ", ".join("{\"*%s\", &tPair::%s, %s}" % (f, f, f) for f in pair[1])))
            else:
                cpp.append("  return runScalarReadExport(kForm, static_cast<tTask*>(task), timeout, value, "
                           "extendedErrorInfo);\n}\n\n")
            continue
        incoming = r["twin"] != "-"
        count_param = "int32_t numSampsPerChan, " if counted else ""
        count_arg = "numSampsPerChan" if counted else "0"
        incoming_arg = "incomingStatus" if incoming else "0"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, %sUHandle data, "
                     "LStrHandle extendedErrorInfo)" % (name, count_param, "int32_t incomingStatus, " if incoming else ""))
        twin = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, UHandle data, "
                "LStrHandle extendedErrorInfo)" % (r["twin"], count_param))
        h.append(signature + ";\n" + (twin + ";\n" if incoming else ""))
        cpp.append(signature + " {\n")
        if form == "raw":
            # The core tests the incoming status and sizes the array itself.
            cpp.append(form_constant(r["traced"], shape, traceType=trace_type, **fields))
            cpp.append("  return runRawReadExport<%s>(kForm, static_cast<tTask*>(task), numSampsPerChan, timeout, "
                       "incomingStatus, data,\n                                  extendedErrorInfo);\n}\n" % ctype)
        elif core == "-":
            cpp.append(form_constant(r["traced"], shape, hostType=host_type, format=data_format,
                                     resizeLine=str(resize), traceType=trace_type, **fields))
            cpp.append("  return runArrayReadExport<%s>(kForm, static_cast<tTask*>(task), %s, timeout, %s, "
                       "data, extendedErrorInfo);\n}\n" % (ctype, count_arg, incoming_arg))
        else:
            # The core gives the host type, the format and the line itself.
            core_args = ("t, n, timeout, %s, d, e" if counted else "t, timeout, %s, d, e") % fields["sampleClass"]
            cpp.append(form_constant(r["traced"], shape, traceType=trace_type, **fields))
            cpp.append("  return runCoreReadExport<%s>(\n      kForm, static_cast<tTask*>(task), %s, timeout, %s, "
                       "data, extendedErrorInfo,\n      [](tTask* t, int32_t n, double timeout, UHandle d, LStrHandle e) "
                       "{\n        %sreturn %s(%s);\n      });\n}\n"
                       % (ctype, count_arg, incoming_arg, "" if counted else "(void)n;\n        ", core, core_args))
        if incoming:
            cpp.append(twin + " {\n  return %s(task, %stimeout, 0, data, extendedErrorInfo);\n}\n"
                       % (name, "numSampsPerChan, " if counted else ""))
        cpp.append("\n")
    write_if_changed(os.path.join(library_dir, "readExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "readExports.cpp"), "".join(cpp))

GENERATES = [Generation("readExports.tsv",
               read_exports,
               ["library"],
               ["library/readExports.h", "library/readExports.cpp"],
               exports=exports,
               declarations="readExports.h",
               about="""Reads of analog, digital and counter samples as plain numbers (readExports.tsv):
digital lines as Booleans (one byte, 1 true), digital ports as 8-, 16- or 32-bit
integers of their lines' bits, the first line lowest. `data` is the caller's host
numeric array handle, sized here: 2-D arrays are laid out [channel][sample], or
[channel][line] with every row as wide as the widest channel (the rest false).
numSampsPerChan -1 reads every sample available (a finite task: every sample still
to come). A negative incomingStatus empties the output and returns 0 with nothing
else done; each form that takes one has a twin without it (the _130 forms' twins
unsuffixed, the counter pulse reads' twins _110). The counter pulse reads give
pairs: frequency and duty cycle, high and low time, high and low ticks; an array of
them holds each pair's two values side by side (duty cycle before frequency, high
before low). A null output of a one-sample read is refused before anything is read.
The error text goes into the caller's extendedErrorInfo handle.""")]
