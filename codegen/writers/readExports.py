"""Writes the code of codegen/readExports.tsv."""
import os

from .common import *  # noqa: F401,F403


# The read exports' forms: the frame's shape, the element's C type, and the
# arguments the export takes between the task and the output.
READ_FORMS = {"nChanNSamp": ("kNChanNSamp", True), "oneChanNSamp": ("kOneChanNSamp", True),
              "nChan1Samp": ("kNChan1Samp", False), "scalar": ("kScalar", False)}
READ_ELEMENTS = {"i16": "int16_t", "i32": "int32_t", "u32": "uint32_t", "f64": "double",
                 "dutyCycleFrequency": "nQZMSRL100::tCounterDutyCycleAndFrequencyF64",
                 "highLowTime": "nQZMSRL100::tCounterHighAndLowTimesF64",
                 "highLowTicks": "nQZMSRL100::tCounterHighAndLowTicks<uint32_t>"}
# The counter pulse pairs: the type of their fields and the fields in the
# order a one-sample read's outputs take them (the host's, not the pair's).
PAIR_OUTPUTS = {"dutyCycleFrequency": ("double", ["frequency", "dutyCycle"]),
                "highLowTime": ("double", ["highTime", "lowTime"]),
                "highLowTicks": ("uint32_t", ["highTicks", "lowTicks"])}
SCALAR_ELEMENTS = {"f64", "u32"} | set(PAIR_OUTPUTS)
READ_CLASSES = {"1", "2", "3"}
YES_NO = {"yes": "true", "no": "false"}


def read_exports(table, library_dir):
    """The analog read exports: their declarations and bodies, each the read
    frame (source/qzoxkai/reads/oxkread.h) with the row's form."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/reads/oxkread.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    seen = set()
    for r in read_table(table):
        name, form, element, core = r["export"], r["form"], r["element"], r["core"]
        if name in seen or r["twin"] in seen:
            sys.exit("%s: %s appears twice" % (table, name))
        seen.add(name)
        if r["twin"] != "-":
            seen.add(r["twin"])
        if form not in READ_FORMS or element not in READ_ELEMENTS:
            sys.exit("%s: %s has an unknown form or element" % (table, name))
        if r["class"] not in READ_CLASSES or r["numSamples"] not in YES_NO:
            sys.exit("%s: %s: the class is 1, 2 or 3, numSamples yes or no" % (table, name))
        shape, counted = READ_FORMS[form]
        ctype = READ_ELEMENTS[element]
        trace_type = int(r["traceType"])
        incoming = r["twin"] != "-"
        # The fields after the trace type: the sample class, and whether the
        # parameters trace "numSamples" and "incomingStatus".
        extra = "%s, %s, %s" % (r["class"], YES_NO[r["numSamples"]], "true" if incoming else "false")
        if form == "scalar":
            if incoming or core != "-" or element not in SCALAR_ELEMENTS:
                sys.exit("%s: %s: a scalar read is f64, u32 or a pair, without twin or core" % (table, name))
            outputs = (["%s* value" % ctype] if element not in PAIR_OUTPUTS
                       else ["%s* %s" % (PAIR_OUTPUTS[element][0], field) for field in PAIR_OUTPUTS[element][1]])
            signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, %s, LStrHandle extendedErrorInfo)"
                         % (name, ", ".join(outputs)))
            h.append(signature + ";\n")
            cpp.append(signature + " {\n")
            cpp.append("  static constexpr tArrayReadForm kForm{\"%s\", tReadShape::kScalar, 0, tScaledDataFormat(%d), 0, "
                       "tTraceType(%d), %s};\n" % (r["traced"], int(r["format"]), trace_type, extra))
            if element not in PAIR_OUTPUTS:
                cpp.append("  return runScalarReadExport(kForm, static_cast<tTask*>(task), timeout, value, "
                           "extendedErrorInfo);\n}\n\n")
                continue
            field_type, fields = PAIR_OUTPUTS[element]
            cpp.append("  using tPair = %s;\n" % ctype)
            cpp.append("  return runPulseScalarReadExport<tPair, %s>(\n      kForm, static_cast<tTask*>(task), timeout, "
                       "%s, extendedErrorInfo);\n}\n\n"
                       % (field_type, ", ".join("{\"*%s\", &tPair::%s, %s}" % (f, f, f) for f in fields)))
            continue
        if element in PAIR_OUTPUTS and (form != "oneChanNSamp" or core != "-"):
            sys.exit("%s: %s: pairs are read for one channel, without a core" % (table, name))
        count_param = "int32_t numSampsPerChan, " if counted else ""
        count_arg = "numSampsPerChan" if counted else "0"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, %sUHandle data, "
                     "LStrHandle extendedErrorInfo)" % (name, count_param, "int32_t incomingStatus, " if incoming else ""))
        twin = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, UHandle data, "
                "LStrHandle extendedErrorInfo)" % (r["twin"], count_param))
        h.append(signature + ";\n" + (twin + ";\n" if incoming else ""))
        cpp.append(signature + " {\n")
        incoming_arg = "incomingStatus" if incoming else "0"
        if core == "-":
            if "-" in (r["hostType"], r["format"], r["resizeLine"]):
                sys.exit("%s: %s: an export without a core gives its type, format and line" % (table, name))
            cpp.append("  static constexpr tArrayReadForm kForm{\"%s\", tReadShape::%s, %d, tScaledDataFormat(%d), %d, "
                       "tTraceType(%d), %s};\n" % (r["traced"], shape, int(r["hostType"]), int(r["format"]),
                                                   int(r["resizeLine"]), trace_type, extra))
            cpp.append("  return runArrayReadExport<%s>(kForm, static_cast<tTask*>(task), %s, timeout, %s, "
                       "data, extendedErrorInfo);\n}\n" % (ctype, count_arg, incoming_arg))
        else:
            core_args = ("t, n, timeout, %s, d, e" if counted else "t, timeout, %s, d, e") % r["class"]
            cpp.append("  static constexpr tArrayReadForm kForm{\"%s\", tReadShape::%s, 0, tScaledDataFormat(0), 0, "
                       "tTraceType(%d), %s};\n" % (r["traced"], shape, trace_type, extra))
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
