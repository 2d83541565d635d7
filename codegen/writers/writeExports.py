"""Writes the code of codegen/writeExports.tsv."""
import os

from .common import *  # noqa: F401,F403


# The write exports' shapes: the frame's shape and whether the data are the
# caller's value (a pointer to the element) or a host array handle.
WRITE_SHAPES = {"nChanNSamp": ("kNChanNSamp", False), "nChan1Samp": ("kNChan1Samp", False),
                "scalar": ("kScalar", True), "line": ("kLine", True),
                "oneChanNLine": ("kOneChanNLine", False), "nChanOneLine": ("kNChanOneLine", False),
                "nChanNLine": ("kNChanNLine", False), "oneChanNSamp": ("kOneChanNSamp", False),
                "pulse": ("kPulse", True)}
WRITE_ELEMENTS = {"f64": "double", "i8": "int8_t", "i16": "int16_t", "i32": "int32_t", "u8": "uint8_t",
                  "u16": "uint16_t", "u32": "uint32_t", "bool": "uint8_t",
                  "ctrFreq": "nQZMSRL100::tCounterDutyCycleAndFrequencyF64",
                  "ctrFreqOwn": "CounterDutyCycleAndFrequencyF64",
                  "ctrTime": "nQZMSRL100::tCounterHighAndLowTimesF64",
                  "ctrTicks": "nQZMSRL100::tCounterHighAndLowTicks<uint32_t>"}
# A pulse's two values as the host passes them: (name, field) each, and their type.
PULSE_VALUES = {"ctrFreq": ((("frequency", "frequency"), ("dutyCycle", "dutyCycle")), "double"),
                "ctrTime": ((("highTime", "highTime"), ("lowTime", "lowTime")), "double"),
                "ctrTicks": ((("highTicks", "highTicks"), ("lowTicks", "lowTicks")), "uint32_t")}
RAW_ELEMENTS = ("i8", "u8", "i16", "u16", "i32", "u32")
ORDERS = {"frame": "true", "writer": "false"}
ABORTS = {"yes": "true", "no": "false"}


def exports(table):
    """The exports the table makes, for the export index."""
    return [(r["export"], r) for r in read_table(table)]


def write_exports(table, library_dir):
    """The scaled write exports: their declarations and bodies, each the
    write frame (source/qzoxkai/writes/oxkwrite.h) with the row's form."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/writes/oxkwrite.h\"\n"
           "#include \"source/qzoxkai/writes/oxkwriteWaveform.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    seen = set()
    for r in read_table(table):
        name, shape, element = r["export"], r["shape"], r["element"]
        if name in seen:
            sys.exit("%s: %s appears twice" % (table, name))
        seen.add(name)
        if shape == "raw":
            if element not in RAW_ELEMENTS:
                sys.exit("%s: %s: a raw write takes i8, u8, i16, u16, i32 or u32" % (table, name))
            write_raw_export(name, element, int(r["traceType"]), h, cpp)
            continue
        if shape in ("nChanNSampWfm", "nChan1SampWfm"):
            if element not in ("f64", "lines"):
                sys.exit("%s: %s: a waveform write takes f64 or lines" % (table, name))
            write_waveform_export(name, element == "f64", shape == "nChan1SampWfm", h, cpp)
            continue
        if shape not in WRITE_SHAPES or element not in WRITE_ELEMENTS:
            sys.exit("%s: %s has an unknown shape or element" % (table, name))
        if shape == "pulse" and not (element in PULSE_VALUES and r["class"] == "3"):
            sys.exit("%s: %s: a pulse is one counter pair of two values" % (table, name))
        if r["order"] not in ORDERS or r["abort"] not in ABORTS or r["class"] not in ("1", "2", "3"):
            sys.exit("%s: %s has an unknown order, abort or class" % (table, name))
        if r["abort"] == "yes" and r["order"] != "frame":
            sys.exit("%s: %s: only the frame order registers the abort procedure" % (table, name))
        frame_shape, by_pointer = WRITE_SHAPES[shape]
        ctype = WRITE_ELEMENTS[element]
        if shape == "pulse":
            (first, second), field = PULSE_VALUES[element]
            data = "%s %s, %s %s" % (field, first[0], field, second[0])
        else:
            data = "const %s* data" % ctype if by_pointer else "UHandle data"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, uint8_t autoStart, %s, "
                     "int32_t* numSamplesWritten, LStrHandle extendedErrorInfo)" % (name, data))
        h.append(signature + ";\n")
        cpp.append(signature + " {\n")
        cpp.append("  static constexpr tWriteForm kForm{\"%s\", tWriteShape::%s, %d, nQZMSRL100::tScaledDataFormat(%d), "
                   "%s, %s, tTraceType(%d)};\n" % (name, frame_shape, int(r["class"]), int(r["format"]),
                                                  ORDERS[r["order"]], ABORTS[r["abort"]], int(r["traceType"])))
        if shape == "pulse":
            values = ", ".join("tPulseInput<%s, %s>{\"%s\", &%s::%s, %s}" % (ctype, field, n, ctype, f, n)
                               for n, f in (first, second))
            cpp.append("  return runPulseWriteExport(kForm, static_cast<tTask*>(task), timeout, autoStart, %s, "
                       "numSamplesWritten, extendedErrorInfo);\n}\n\n" % values)
            continue
        arg = "const_cast<%s*>(data)" % ctype if by_pointer else "data"
        cpp.append("  return runWriteExport<%s>(kForm, static_cast<tTask*>(task), timeout, autoStart, %s, "
                   "numSamplesWritten, extendedErrorInfo);\n}\n\n" % (ctype, arg))
    write_if_changed(os.path.join(library_dir, "writeExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "writeExports.cpp"), "".join(cpp))


def write_raw_export(name, element, trace_type, h, cpp):
    """A raw write: the trace around the raw write core of the element's
    width; the unsigned exports trace "autoStart" as a u8, the signed ones as
    a Boolean."""
    ctype = WRITE_ELEMENTS[element]
    signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, uint8_t autoStart, UHandle data, "
                 "int32_t* numSamplesWritten, LStrHandle extendedErrorInfo)" % name)
    h.append(signature + ";\n")
    cpp.append(signature + " {\n")
    cpp.append("  static constexpr tRawWriteForm kForm{\"%s\", %s, tTraceType(%d)};\n"
               % (name, "kTraceU8" if element.startswith("u") else "kTraceBool", trace_type))
    cpp.append("  return runRawWriteExport<%s>(kForm, static_cast<tTask*>(task), timeout, autoStart, data, "
               "numSamplesWritten, extendedErrorInfo);\n}\n\n" % ctype)


def write_waveform_export(name, analog, one_sample, h, cpp):
    """A waveform write: the waveform write frame for its kind."""
    signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, uint8_t autoStart, void* waveformArray, "
                 "int32_t* numSamplesWritten, LStrHandle extendedErrorInfo)" % name)
    h.append(signature + ";\n")
    cpp.append(signature + " {\n")
    cpp.append("  static constexpr tWaveformWriteForm kForm{\"%s\", %s, %s};\n"
               % (name, "true" if analog else "false", "true" if one_sample else "false"))
    cpp.append("  return runWaveformWriteExport(kForm, task, timeout, autoStart, waveformArray, numSamplesWritten, "
               "extendedErrorInfo);\n}\n\n")

GENERATES = [Generation("writeExports.tsv",
               write_exports,
               ["library"],
               ["library/writeExports.h", "library/writeExports.cpp"],
               exports=exports,
               declarations="writeExports.h",
               about="""Scaled writes of analog samples, digital ports and digital lines (writeExports.tsv):
timeout seconds for space in the device's buffer (-1 no limit), autoStart starts a
task that does not run once the samples are in. `data` is the caller's host numeric
array handle ([channel][sample], or [channel][line] for the 2-D Boolean form), or
the address of one value. *numSamplesWritten receives the samples per channel taken;
the error text goes into the caller's extendedErrorInfo handle.""")]
