"""Writes the code of codegen/configurationFiles.tsv."""
import os

from .common import *  # noqa: F401,F403

# By direction: the host parameters before the error text, the texts in the
# order they are made, and the framework call (format and flag filled in).
DIRECTIONS = {
    "export": ("LStrHandle fileName, void* ignoredFirst, void* ignoredSecond, LStrHandle storeName, uint8_t flag",
               ["fileName", "storeName"],
               "exportTasksChannelsScalesToFile(fileName_.str(), storeName_.str(), %s, uint32_t(flag), status)"),
    "import": ("LStrHandle fileName, LStrHandle storeName, uint8_t flag",
               ["storeName", "fileName"],
               "importTasksChannelsScalesFromFile(fileName_.str(), %s, storeName_.str(), uint32_t(flag), status)"),
}
FORMATS = {"0": "nQZMSAI100::tURL::kFileFormatINI", "1": "nQZMSAI100::tURL::kFileFormatTabDelimited"}


class ConfigurationFileExport:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        self.direction = r.field("direction", set(DIRECTIONS))
        self.format = FORMATS[r.field("format", set(FORMATS))]
        lines = r.field("lines").split()
        if len(lines) != 2 or not all(x.isdigit() and 1 <= int(x) <= 99999 for x in lines):
            r.refuse("lines", "two source lines, one per text in the order they are made")
        self.lines = [int(x) for x in lines]


def configuration_exports_of(table):
    return [ConfigurationFileExport(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in configuration_exports_of(table)]


def configuration_files(table, library_dir):
    """The configuration-file exports: two texts, one framework call."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/configurationFiles.h>\n\n"
           "#include \"source/qzoxkai/currentGen/oxkexportImport.h\"\n\n"
           "using namespace nQZOXKAI100;\n\n"]
    seen = set()
    for e in configuration_exports_of(table):
        if (e.direction, e.format) in seen:
            e.row.refuse("format", "a second %s export of this format" % e.direction)
        seen.add((e.direction, e.format))
        params, made, call = DIRECTIONS[e.direction]
        signature = "QZOXKAI_API int32_t %s(%s, LStrHandle* errorText)" % (e.export, params)
        h.append(signature + ";\n")
        body = "".join("        tCaseInsensitiveWString %s_ = configurationText(%s, status, %d);\n" % (n, n, line)
                       for n, line in zip(made, e.lines))
        ignored = "  // The two pointers are the host's and never read.\n  (void)ignoredFirst;\n  (void)ignoredSecond;\n" \
            if e.direction == "export" else ""
        cpp.append("%s {\n%s  return runConfigurationFileExport(errorText, [&](tStatus2& status) {\n%s"
                   "        nQZMSAI100::%s;\n      });\n}\n\n" % (signature, ignored, body, call % e.format))
    write_if_changed(os.path.join(library_dir, "configurationFiles.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "configurationFiles.cpp"), "".join(cpp))


GENERATES = [Generation("configurationFiles.tsv",
               configuration_files,
               ["library"],
               ["library/configurationFiles.h", "library/configurationFiles.cpp"],
               exports=exports,
               declarations="configurationFiles.h",
               about="""Configuration files (configurationFiles.tsv): the tasks, global channels and scales of
a store exported to an INI or tab-delimited file and imported from one.""")]
