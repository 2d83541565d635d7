"""Writes the code of codegen/cachedSampleReads.tsv."""
import os

from .common import *  # noqa: F401,F403


def cached_rows(table):
    rows = []
    for r in unique_rows(table):
        arguments = r.field("arguments")
        if not arguments.isdigit() or int(arguments) < 2:
            r.refuse("arguments", "a task and an error-text handle at least")
        rows.append((r, int(arguments), r.source_line()))
    return rows


def exports(table):
    return [(r["export"], r) for r, _, _ in cached_rows(table)]


def cached_sample_reads(table, library_dir):
    """The cached-sample exports: each answers that the sample cache cannot
    be read, at its own line."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/reads/oxksampleCache.h\"\n\n",
           "using namespace nQZOXKAI100;\n\n"]
    for r, arguments, line in cached_rows(table):
        further = "".join("void* argument%d, " % i for i in range(1, arguments - 1))
        signature = ("QZOXKAI_API int32_t %s(VyrTaskHandle task, %sLStrHandle extendedErrorInfo)"
                     % (r["export"], further))
        h.append(signature + ";\n")
        cpp.append(signature + " {\n")
        cpp.append("".join("  (void)argument%d;\n" % i for i in range(1, arguments - 1)))
        cpp.append("  return answerSampleCacheNotSupported(task, %d, extendedErrorInfo);\n}\n\n" % line)
    write_if_changed(os.path.join(library_dir, "cachedSampleReadExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "cachedSampleReadExports.cpp"), "".join(cpp))

GENERATES = [Generation("cachedSampleReads.tsv",
               cached_sample_reads,
               ["library"],
               ["library/cachedSampleReadExports.h", "library/cachedSampleReadExports.cpp"],
               exports=exports,
               declarations="cachedSampleReadExports.h",
               about="""Cached-sample reads (cachedSampleReads.tsv): each answers -223842 (the task's sample
cache cannot be read) with its text in the caller's extendedErrorInfo handle; the
further arguments are left as they are.""")]
