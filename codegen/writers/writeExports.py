"""Writes the code of codegen/writeExports.tsv."""
import os

from .common import *  # noqa: F401,F403


# The write exports' shapes: the frame's shape and whether the data are the
# caller's value (a pointer to the element) or a host array handle.
WRITE_SHAPES = {"nChanNSamp": ("kNChanNSamp", False), "nChan1Samp": ("kNChan1Samp", False),
                "scalar": ("kScalar", True), "line": ("kLine", True),
                "oneChanNLine": ("kOneChanNLine", False), "nChanOneLine": ("kNChanOneLine", False),
                "nChanNLine": ("kNChanNLine", False)}
WRITE_ELEMENTS = {"f64": "double", "i16": "int16_t", "i32": "int32_t", "u8": "uint8_t", "u16": "uint16_t",
                  "u32": "uint32_t", "bool": "uint8_t"}
ORDERS = {"frame": "true", "writer": "false"}
ABORTS = {"yes": "true", "no": "false"}


def exports(table):
    """The exports the table makes, for the export index."""
    return [(r["export"], r) for r in read_table(table)]


def write_exports(table, library_dir):
    """The scaled write exports: their declarations and bodies, each the
    write frame (source/qzoxkai/writes/oxkwrite.h) with the row's form."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/writes/oxkwrite.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    seen = set()
    for r in read_table(table):
        name, shape, element = r["export"], r["shape"], r["element"]
        if name in seen:
            sys.exit("%s: %s appears twice" % (table, name))
        seen.add(name)
        if shape not in WRITE_SHAPES or element not in WRITE_ELEMENTS:
            sys.exit("%s: %s has an unknown shape or element" % (table, name))
        if r["order"] not in ORDERS or r["abort"] not in ABORTS or r["class"] not in ("1", "2"):
            sys.exit("%s: %s has an unknown order, abort or class" % (table, name))
        if r["abort"] == "yes" and r["order"] != "frame":
            sys.exit("%s: %s: only the frame order registers the abort procedure" % (table, name))
        frame_shape, by_pointer = WRITE_SHAPES[shape]
        ctype = WRITE_ELEMENTS[element]
        data = "const %s* data" % ctype if by_pointer else "UHandle data"
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, double timeout, uint8_t autoStart, %s, "
                     "int32_t* numSamplesWritten, LStrHandle extendedErrorInfo)" % (name, data))
        h.append(signature + ";\n")
        cpp.append(signature + " {\n")
        cpp.append("  static constexpr tWriteForm kForm{\"%s\", tWriteShape::%s, %d, nQZMSRL100::tScaledDataFormat(%d), "
                   "%s, %s, tTraceType(%d)};\n" % (name, frame_shape, int(r["class"]), int(r["format"]),
                                                  ORDERS[r["order"]], ABORTS[r["abort"]], int(r["traceType"])))
        arg = "const_cast<%s*>(data)" % ctype if by_pointer else "data"
        cpp.append("  return runWriteExport<%s>(kForm, static_cast<tTask*>(task), timeout, autoStart, %s, "
                   "numSamplesWritten, extendedErrorInfo);\n}\n\n" % (ctype, arg))
    write_if_changed(os.path.join(library_dir, "writeExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "writeExports.cpp"), "".join(cpp))
