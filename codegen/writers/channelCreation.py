"""Writes the code of codegen/channelCreation.tsv."""
import os

from .common import *  # noqa: F401,F403


def channel_creation(table, library_dir):
    """The channel-creation exports of one shape: their declarations and
    their bodies, each the creation frame around one framework call."""
    host_types = {"f64": "double", "f64i": "double", "bool": "uint32_t", "u32": "uint32_t", "ticks": "uint32_t",
                  "enum": "int32_t", "scale": "LStrHandle", "string": "LStrHandle", "terminal": "LStrHandle",
                  "f64array": "UHandle"}
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/channels/oxkcreateChannel.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\nusing nQZMSAI100::tVector;\n"
           "using nQZMSAI100::tWideString;\n\n"]
    for r in read_table(table):
        assert r["order"] in ("name", "physical"), r["export"]
        assert r["listLine"] == "-" or r["listLine"].isdigit(), r["export"]
        list_line = "__LINE__" if r["listLine"] == "-" else r["listLine"]
        args = [a.split(":") for a in r["arguments"].split()]
        for a in args:
            assert a[1] in host_types, (r["export"], a)
            assert a[1] != "enum" or len(a) == 4, (r["export"], a)
            assert a[1] != "terminal" or len(a) == 3, (r["export"], a)
        physical = r["physical"]
        assert physical.isidentifier(), r["export"]
        params = (["uint32_t* hostContext", "RefnumCookie task", "LStrHandle %s" % physical, "LStrHandle channelNameIn"]
                  + ["%s %s" % (host_types[a[1]], a[0]) for a in args]
                  + ["LStrHandle channelNamesOut", "LStrHandle extendedErrorInfo"])
        signature = "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(params))
        h.append(signature + ";\n")

        trace = ["params.text(\"channelNameIn\", channelNameIn);",
                 "params.text(\"%s\", %s);" % (physical, physical)]
        if r["order"] == "physical":
            trace.reverse()
        convert = ["tWideString physicalChannel_ = creationString(%s, status);" % physical,
                   "tWideString channelNameIn_ = creationString(channelNameIn, status);"]
        call = ["t", "physicalChannel_", "channelNameIn_"]
        for a in args:
            name, kind = a[0], a[1]
            if kind in ("f64", "f64i"):
                trace.append("params.scalar(\"%s\", %s, %s);" % (name, name, "kTraceF64" if kind == "f64" else "kTraceF64Interval"))
                call.append(name)
            elif kind in ("bool", "u32", "ticks"):
                # Tick counts are traced as type 19 over their own 4 bytes.
                trace_type = {"bool": "kTraceBool", "u32": "kTraceU32", "ticks": "kTraceF64"}[kind]
                trace.append("params.scalar(\"%s\", %s, %s);" % (name, name, trace_type))
                call.append(name)
            elif kind == "terminal":
                trace.append("params.text(\"%s\", %s);" % (name, name))
                convert.append("tWideString %s_ = singleTerminalString(%s, %s, status);" % (name, a[2], name))
                call.append(name + "_")
            elif kind == "enum":
                trace.append("params.enumeration(\"%s\", %s, %s);" % (name, a[2], name))
                call.append("nQZVYXA100::%s(%s)" % (a[3], name))
            elif kind == "f64array":
                # "name.size" and at most 8 elements, only for an array that is there.
                trace.append("params.numericArray(\"%s\", %s, 1, 8, kTraceF64Array);" % (name, name))
                convert.append("std::vector<double> %s_ = creationReals(%s, status);" % (name, name))
                call.append(name + "_")
            else:
                trace.append("params.text(\"%s\", %s);" % (name, name))
                convert.append("tWideString %s_ = %s(%s, status);"
                               % (name, "trimmedCreationString" if kind == "scale" else "creationString", name))
                call.append(name + "_")
        call += ["list", "status"]
        cpp.append(signature + " {\n")
        cpp.append("  return runCreateChannelExport(\n      \"%s\", %s, hostContext, task, channelNamesOut, extendedErrorInfo,\n"
                   % (r["traced"], list_line))
        cpp.append("      [&](tTraceDescriptors& params) {\n")
        cpp += ["        %s\n" % line for line in trace]
        cpp.append("      },\n      [&](tTask* t, tVector<tWideString>& list, tStatus2& status) {\n")
        cpp += ["        %s\n" % line for line in convert]
        cpp.append("        nQZMSAI100::%s(%s);\n      });\n}\n\n" % (r["framework"], ", ".join(call)))
    write_if_changed(os.path.join(library_dir, "channelCreationExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "channelCreationExports.cpp"), "".join(cpp))
