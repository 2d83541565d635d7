"""Writes the code of codegen/handWrittenAttributes.tsv."""
import os

from .common import *  # noqa: F401,F403

VALUE_TYPES = {"time": "tHostTimestamp", "f64": "double", "i32": "int32_t", "u32": "uint32_t"}
SCOPES = {"timing": "tAttributeScope::kTiming", "channel": "tAttributeScope::kChannel"}


def hand_written_rows(table):
    rows = []
    for r in unique_rows(table):
        kind = r.field("kind", {"get", "set", "reset", "desired"})
        value = r.field("value", set(VALUE_TYPES))
        if (kind == "desired") != (value != "time"):
            r.refuse("value", "the times take time, the desired-value getters f64, i32 or u32")
        r.field("traced")
        r.field("scope", set(SCOPES))
        r.source_line()
        r.field("errorText", {"made", "caller"})
        if kind == "desired":
            if r.field("identifier") != "-":
                r.refuse("identifier", "a desired-value getter serves any attribute (-)")
            r.field("order", {"attributeFirst", "selectorFirst"})
            if r["errorText"] != "caller":
                r.refuse("errorText", "a desired-value getter traces the caller's text")
            if value == "i32" and r["scope"] == "timing":
                r.refuse("value", "the timing objects have no i32 desired-value getter")
        else:
            r.number("identifier", 1, 2**32 - 1)
            if r.field("order") != "-":
                r.refuse("order", "only the desired-value getters order their trace")
        rows.append(r)
    return rows


def exports(table):
    return [(r["export"], r) for r in hand_written_rows(table)]


def hand_written_attributes(table, library_dir):
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n"
           "#include \"source/qzoxkai/accessors/oxkhandWrittenAttributes.h\"\n\n"
           "using namespace nQZOXKAI100;\n\n"]
    for r in hand_written_rows(table):
        kind, host = r["kind"], VALUE_TYPES[r["value"]]
        value = "const %s* value" % host if kind == "set" else "%s* value" % host
        params = ["VyrTaskHandle task", "LStrHandle* activeProperty", "uint32_t attributeID"]
        if kind != "reset":
            params.append(value)
        params.append("LStrHandle* extendedErrorInfo")
        signature = "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(params))
        h.append(signature + ";\n")
        if kind == "desired":
            row = "{\"%s\", %d, %s, %s}" % (r["traced"], r.number("line"), SCOPES[r["scope"]],
                                            "true" if r["order"] == "attributeFirst" else "false")
            call = "runDesiredExport(kRow, task, activeProperty, attributeID, value, extendedErrorInfo)"
            row_type = "tDesiredExport"
        else:
            row = "{\"%s\", 0x%04X, %d, %s, %s}" % (r["traced"], r.number("identifier"), r.number("line"),
                                                    SCOPES[r["scope"]], "true" if r["errorText"] == "made" else "false")
            runner = {"get": "runGetTimeExport", "set": "runSetTimeExport", "reset": "runResetTimeExport"}[kind]
            args = "task, activeProperty, attributeID, " + ("" if kind == "reset" else "value, ") + "extendedErrorInfo"
            call = "%s(kRow, %s)" % (runner, args)
            row_type = "tTimeExport"
        cpp.append("%s {\n  static constexpr %s kRow%s;\n  return %s;\n}\n\n" % (signature, row_type, row, call))
    write_if_changed(os.path.join(library_dir, "handWrittenAttributeExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "handWrittenAttributeExports.cpp"), "".join(cpp))

GENERATES = [Generation("handWrittenAttributes.tsv",
               hand_written_attributes,
               ["library"],
               ["library/handWrittenAttributeExports.h", "library/handWrittenAttributeExports.cpp"],
               exports=exports,
               declarations="handWrittenAttributeExports.h",
               about="""Hand-written per-attribute accessors (handWrittenAttributes.tsv): the absolute times
of a task's timing and the calibration dates of its analog-input channels, as the
host's time (the fraction of a second, then the signed whole seconds) passed
unchanged; and the desired values, as the caller last set them, of channel and
timing attributes.""")]
