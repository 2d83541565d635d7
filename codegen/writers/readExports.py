"""Writes the code of codegen/readExports.tsv."""
import os

from .common import *  # noqa: F401,F403


# The read exports' forms: the frame's shape, the element's C type, and the
# arguments the export takes between the task and the output.
READ_FORMS = {"nChanNSamp": ("kNChanNSamp", True), "oneChanNSamp": ("kOneChanNSamp", True),
              "nChan1Samp": ("kNChan1Samp", False), "scalar": ("kScalar", False)}
READ_ELEMENTS = {"i16": "int16_t", "i32": "int32_t", "u32": "uint32_t", "f64": "double"}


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
        seen.update({name, r["twin"]})
        if form not in READ_FORMS or element not in READ_ELEMENTS:
            sys.exit("%s: %s has an unknown form or element" % (table, name))
        shape, counted = READ_FORMS[form]
        ctype = READ_ELEMENTS[element]
        trace_type = int(r["traceType"])
        if form == "scalar":
            if r["twin"] != "-" or core != "-" or element != "f64":
                sys.exit("%s: %s: a scalar read is f64, without twin or core" % (table, name))
            signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, double* value, "
                         "LStrHandle extendedErrorInfo)" % name)
            h.append(signature + ";\n")
            cpp.append(signature + " {\n")
            cpp.append("  static constexpr tArrayReadForm kForm{\"%s\", tReadShape::kScalar, 0, tScaledDataFormat(%d), 0, "
                       "tTraceType(%d)};\n" % (r["traced"], int(r["format"]), trace_type))
            cpp.append("  return runScalarReadExport(kForm, static_cast<tTask*>(task), timeout, value, "
                       "extendedErrorInfo);\n}\n\n")
            continue
        if r["twin"] == "-":
            sys.exit("%s: %s: an array read has a legacy twin" % (table, name))
        count_param = "int32_t numSampsPerChan, " if counted else ""
        count_arg = "numSampsPerChan" if counted else "0"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, int32_t incomingStatus, "
                     "UHandle data, LStrHandle extendedErrorInfo)" % (name, count_param))
        twin = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sdouble timeout, UHandle data, "
                "LStrHandle extendedErrorInfo)" % (r["twin"], count_param))
        h.append(signature + ";\n" + twin + ";\n")
        cpp.append(signature + " {\n")
        if core == "-":
            if "-" in (r["hostType"], r["format"], r["resizeLine"]):
                sys.exit("%s: %s: an export without a core gives its type, format and line" % (table, name))
            cpp.append("  static constexpr tArrayReadForm kForm{\"%s\", tReadShape::%s, %d, tScaledDataFormat(%d), %d, "
                       "tTraceType(%d)};\n" % (r["traced"], shape, int(r["hostType"]), int(r["format"]),
                                               int(r["resizeLine"]), trace_type))
            cpp.append("  return runArrayReadExport<%s>(kForm, static_cast<tTask*>(task), %s, timeout, incomingStatus, "
                       "data, extendedErrorInfo);\n}\n" % (ctype, count_arg))
        else:
            core_args = "t, n, timeout, 1, d, e" if counted else "t, timeout, 1, d, e"
            cpp.append("  static constexpr tArrayReadForm kForm{\"%s\", tReadShape::%s, 0, tScaledDataFormat(0), 0, "
                       "tTraceType(%d)};\n" % (r["traced"], shape, trace_type))
            cpp.append("  return runCoreReadExport<%s>(\n      kForm, static_cast<tTask*>(task), %s, timeout, incomingStatus, "
                       "data, extendedErrorInfo,\n      [](tTask* t, int32_t n, double timeout, UHandle d, LStrHandle e) "
                       "{\n        %sreturn %s(%s);\n      });\n}\n"
                       % (ctype, count_arg, "" if counted else "(void)n;\n        ", core, core_args))
        cpp.append(twin + " {\n  return %s(task, %stimeout, 0, data, extendedErrorInfo);\n}\n\n"
                   % (name, "numSampsPerChan, " if counted else ""))
    write_if_changed(os.path.join(library_dir, "readExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "readExports.cpp"), "".join(cpp))
