"""Writes the code of codegen/channelCreation.tsv: the library's exports and
the framework's declarations of the creation functions they call."""
import os
import re

from .arguments import STRING_KINDS, check_attributes, parse_arguments, statement_block
from .attributeCatalogue import attribute_constants
from .common import *  # noqa: F401,F403

CHANNEL_KINDS = {"f64", "f64i", "bool", "u32", "ticks", "enum", "scale", "string", "terminal", "f64array"}
# The framework's parameter type of each kind (an enumeration: its type).
FRAMEWORK_TYPES = {"f64": "double", "f64i": "double", "bool": "uint32_t", "u32": "uint32_t", "ticks": "uint32_t",
                   "scale": "const tWideString&", "string": "const tWideString&", "terminal": "const tWideString&",
                   "f64array": "const std::vector<double>&"}
CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "attributeCatalogue.tsv")


def channel_rows(table):
    """The rows with their arguments, checked."""
    constants = attribute_constants(CATALOGUE)
    rows = []
    frameworks = {}
    for r in unique_rows(table):
        r.field("traced")
        framework = r.field("framework")
        if not framework.startswith("MAPICreate") or "Chan" not in framework:
            r.refuse("framework", "%r is no MAPICreate...Chan function of the framework" % framework)
        if framework in frameworks:
            r.refuse("framework", "%s is the call of %s already" % (framework, frameworks[framework].where()))
        frameworks[framework] = r
        r.field("order", {"name", "physical"})
        if not re.match(r"[a-z][A-Za-z0-9]*$", r.field("physical")):
            r.refuse("physical", "%r is no parameter name" % r["physical"])
        list_line = r.source_line("listLine")
        args = parse_arguments(r, "arguments", CHANNEL_KINDS)
        check_attributes(args, constants)
        strings = 2 + sum(1 for a in args if a.kind in STRING_KINDS)
        text = r.field("lines")
        if text == "-":
            lines = [list_line] * (strings + 1)
        else:
            try:
                lines = [int(t) for t in text.split()]
            except ValueError:
                r.refuse("lines", "%r is not a list of line numbers" % text)
            if len(lines) != strings + 1:
                r.refuse("lines", "%d lines for %d converted strings and the names out (%d wanted)"
                         % (len(lines), strings, strings + 1))
            if any(not 1 <= n <= 99999 for n in lines):
                r.refuse("lines", "%r holds a line outside 1..99999" % text)
        r.lines = lines
        rows.append((r, args))
    return rows


def exports(table):
    return [(r["export"], r) for r, _ in channel_rows(table)]


def channel_creation(table, library_dir, standin_dir):
    """The channel-creation exports of one shape: their declarations and
    their bodies, each the creation frame around one framework call; and the
    framework's declarations of those calls."""
    rows = channel_rows(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/channels/oxkcreateChannel.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\nusing nQZMSAI100::tVector;\n"
           "using nQZMSAI100::tWideString;\n\n"]
    api = [banner(table), "// Included by qzvyx/channelApi.h inside namespace nQZMSAI100: the creation\n"
           "// function of each row, with the task, the physical channels and the names\n"
           "// first, the kind's arguments in host order, then the list and the status.\n\n"]
    for r, args in rows:
        physical = r["physical"]
        params = (["uint32_t* hostContext", "RefnumCookie task", "LStrHandle %s" % physical, "LStrHandle channelNameIn"]
                  + [a.host_parameter() for a in args]
                  + ["LStrHandle channelNamesOut", "LStrHandle extendedErrorInfo"])
        signature = "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(params))
        h.append(signature + ";\n")

        trace = ["params.text(\"channelNameIn\", channelNameIn);",
                 "params.text(\"%s\", %s);" % (physical, physical)]
        if r["order"] == "physical":
            trace.reverse()
        trace += [a.trace() for a in args if a.trace()]
        # The leading strings in the order the row converts them, then the
        # kind's strings; each string's allocation failure names its own line.
        lines = iter(r.lines)
        leading = [("physicalChannel_", physical), ("channelNameIn_", "channelNameIn")]
        if r["order"] == "physical":
            leading.reverse()
        convert = ["tWideString %s = creationString(%s, status, %d);" % (local, host, next(lines))
                   for local, host in leading]
        for a in args:
            if a.kind in STRING_KINDS:
                a.line = next(lines)
            convert += a.conversion()
        names_line = next(lines)
        call = ["t", "physicalChannel_", "channelNameIn_"] + [a.value() for a in args] + ["list", "status"]
        cpp.append(signature + " {\n")
        cpp.append("  return runCreateChannelExport(\n      \"%s\", {%d, %s}, hostContext, task, channelNamesOut, "
                   "extendedErrorInfo,\n" % (r["traced"], names_line, r["listLine"]))
        cpp.append("      [&](tTraceDescriptors& params) {\n" + statement_block(trace, 8))
        cpp.append("      },\n      [&](tTask* t, tVector<tWideString>& list, tStatus2& status) {\n")
        cpp.append(statement_block(convert, 8))
        cpp.append("        nQZMSAI100::%s(%s);\n      });\n}\n\n" % (r["framework"], ", ".join(call)))

        framework_params = (["tTask* task", "const tWideString& physicalChannel", "const tWideString& channelName"]
                            + ["%s %s" % (a.framework_type() if a.kind == "enum" else FRAMEWORK_TYPES[a.kind], a.name)
                               for a in args]
                            + ["tVector<tWideString>& channelList", "tStatus2& status"])
        api.append("QZVYXFU_API void %s(%s);\n" % (r["framework"], ", ".join(framework_params)))
    write_if_changed(os.path.join(library_dir, "channelCreationExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "channelCreationExports.cpp"), "".join(cpp))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "channelCreationApi.h"), "".join(api))

GENERATES = [Generation("channelCreation.tsv",
               channel_creation,
               ["library", "standins"],
               ["library/channelCreationExports.h", "library/channelCreationExports.cpp", "standins/qzvyx/channelCreationApi.h"],
               exports=exports,
               declarations="channelCreationExports.h",
               about="""The exports of one shape (channelCreation.tsv): host context, task, physical
channels, names, the kind's arguments, names out, error text.""")]
