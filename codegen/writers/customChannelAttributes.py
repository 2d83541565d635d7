"""Writes the code of codegen/customChannelAttributes.tsv."""
import os

from .common import *  # noqa: F401,F403

HOST_TYPES = {"bool": "uint32_t", "i32": "int32_t", "f64": "double", "string": "LStrHandle"}


def attribute_rows(table):
    rows = unique_rows(table)
    for r in rows:
        r.field("value", set(HOST_TYPES))
        if not r.field("write").startswith("write"):
            r.refuse("write", "%r is no write... function of the custom-attributes writer" % r["write"])
    return rows


def exports(table):
    return [(r["export"], r) for r in attribute_rows(table)]


def signature(r):
    return ("QZOXKAI_API int32_t %s(VyrTaskHandle task, LStrHandle channels, LStrHandle attributeName, %s value, "
            "LStrHandle extendedErrorInfo)" % (r["export"], HOST_TYPES[r["value"]]))


def custom_channel_attributes(table, library_dir):
    """The declarations, and the definitions as the channel-support source
    includes them."""
    h = [banner(table), "// Included by the public header.\n\n"]
    inc = [banner(table), "// Included by source/qzoxkai/channels/oxkchannelSupport.cpp.\n\n"]
    for r in attribute_rows(table):
        h.append(signature(r) + ";\n")
        if r["value"] == "string":
            write = ("std::string text = bytesOf(value, s);\n"
                     "                                if (s.isNotFatal()) writer.%s(names, name, text, s);" % r["write"])
        else:
            write = "writer.%s(names, name, value, s);" % r["write"]
        inc.append("%s {\n  return writeCustomAttribute(task, channels, attributeName, extendedErrorInfo,\n"
                   "                              [&](auto& writer, auto& names, auto& name, tStatus2& s) {\n"
                   "                                %s\n                              });\n}\n\n" % (signature(r), write))
    write_if_changed(os.path.join(library_dir, "customChannelAttributeExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "customChannelAttributes.inc"), "".join(inc))


GENERATES = [Generation("customChannelAttributes.tsv", custom_channel_attributes, ["library"],
                        ["library/customChannelAttributeExports.h", "library/customChannelAttributes.inc"],
                        exports=exports, declarations="customChannelAttributeExports.h",
                        about="""Custom channel attributes (customChannelAttributes.tsv): a value of one
type written under the attribute's name to the channels `channels` names (empty: every
channel), through the task's custom-attributes writer.""")]
