"""Writes the code of codegen/calibrationExports.tsv (the exports and the
framework's declarations of their entry points) and of
codegen/calibrationLabels.tsv (the labels they trace)."""
import os
import re

from .arguments import parse_arguments, statement_block, trace_lambda
from .common import *  # noqa: F401,F403
from .triggerExports import write_labels

CALIBRATION_KINDS = {"u32", "i32", "f64", "byte", "wide", "wideAsIs", "f64array", "enumAs", "points"}
LABEL_TABLES = ("closeAction",)
FORMS = {"single", "setup", "points"}
# The frame form of each error-text variant, and the name the caller's text is traced under.
ERROR_TEXTS = {
    "fresh": ("kTasklessHandleByValueForm", None),
    "callers": ("kCalibrationCallersTextForm", "\"extendedErrorInfo\""),
    "callersHdlPtr": ("kCalibrationCallersTextForm", "\"extendedErrorInfoHdlPtr\""),
    "none": ("kCalibrationNoTextTraceForm", None),
}
# What the framework's declaration takes for each kind.
FRAMEWORK_TYPES = {"u32": "uint32_t", "i32": "int32_t", "f64": "double", "byte": "uint32_t",
                   "wide": "const tWideString&", "wideAsIs": "const tWideString&",
                   "f64array": "const std::vector<double>&", "enumAs": "int32_t", "points": "std::vector<double>&"}
_CONSTANT = re.compile(r"^(-?[0-9]+(\.[0-9]+)?|[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*)$")


def calibration_rows(table):
    rows = []
    for r in unique_rows(table):
        form = r.field("form", FORMS)
        r.field("framework")
        if not re.match(r"[A-Za-z_][A-Za-z0-9_]*$", r["framework"]):
            r.refuse("framework", "%r is no entry point" % r["framework"])
        traced = r.field("traced")
        if traced != "-" and not re.match(r"[A-Za-z][A-Za-z0-9]*$", traced):
            r.refuse("traced", "%r is no traced name" % traced)
        args = parse_arguments(r, "arguments", CALIBRATION_KINDS)
        if not args or args[0].name != "calHandle" or args[0].kind != "u32":
            r.refuse("arguments", "the first argument is the session, calHandle:u32")
        if form == "setup" and (len(args) < 2 or args[1].kind != "wide"):
            r.refuse("arguments", "a setup's second argument is its channels, a wide string")
        points = [a for a in args if a.kind == "points"]
        if (form == "points") != (len(points) == 1) or (points and args[-1] is not points[0]):
            r.refuse("arguments", "a points row, and only one, ends with its one points array")
        if form == "single" and any(a.kind not in ("u32", "f64") for a in args):
            r.refuse("arguments", "a single-value row takes the session and values (u32, f64) only")
        constants = [] if r.field("constants") == "-" else r["constants"].split()
        for c in constants:
            if not _CONSTANT.match(c):
                r.refuse("constants", "%r is no constant" % c)
        r.field("errorText", set(ERROR_TEXTS))
        rows.append((r, args, constants))
    return rows


def exports(table):
    return [(r["export"], r) for r, _, _ in calibration_rows(table)]


def framework_declaration(r, args, constants):
    types = [FRAMEWORK_TYPES[a.kind] for a in args]
    for c in constants:
        types.append("nQZVYXA100::tCalFunction" if "kCalFunction" in c else "double")
    params = ["%s %s" % (t, a.name) for t, a in zip(types, args)]
    params += ["%s constant%d" % (t, i) for i, t in enumerate(types[len(args):])]
    return "QZVYXFU_API void %s(%s);\n" % (r["framework"], ", ".join(params + ["tStatus2& status"]))


def export_definition(r, args, constants):
    params = [a.host_parameter() for a in args] + ["LStrHandle errorText"]
    signature = "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(params))
    work = []
    for a in args:
        work += a.conversion()
    work.append("nQZMSAI100::%s(%s);" % (r["framework"], ", ".join([a.value() for a in args] + constants + ["status"])))
    work += ["f64VectorToHostArray(%s_, %s, status);" % (a.name, a.name) for a in args if a.kind == "points"]
    results = [a.result_trace() for a in args if a.result_trace()]
    form, text_name = ERROR_TEXTS[r["errorText"]]
    traced = r["export"] if r["traced"] == "-" else r["traced"]
    definition = ("%s {\n  return runCalibrationExport<%s>(\n      \"%s\", errorText,\n      %s,\n"
                  "      [&](tStatus2& status) {\n%s      },\n      %s%s);\n}\n\n"
                  % (signature, form, traced, trace_lambda([a.trace() for a in args if a.trace()], 6),
                     statement_block(work, 8), trace_lambda(results, 6, "results"),
                     ", " + text_name if text_name else ""))
    return signature + ";\n", definition


def calibration_exports(table, library_dir, standin_dir):
    rows = calibration_rows(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/calibrationApi.h>\n\n"
           "#include \"hostbinding/hostArrays.h\"\n#include \"hostbinding/hostStrings.h\"\n"
           "#include \"source/qzoxkai/calibration/oxkcalibration.h\"\n\nusing namespace nQZOXKAI100;\n\n"]
    api = [banner(table), "// The entry points of the calibration exports of the table; included by\n"
           "// qzvyx/calibrationApi.h.\n#pragma once\n\n#include <cstdint>\n#include <vector>\n\n"
           "#include <qzvyx/enums.h>\n#include <qzvyx/qzvyx.h>\n\nnamespace nQZMSAI100 {\n\n"]
    declared = {}
    for r, args, constants in rows:
        declaration = framework_declaration(r, args, constants)
        if r["framework"] in declared and declared[r["framework"]][0] != declaration:
            r.refuse("arguments", "%s takes other arguments at %s" % (r["framework"], declared[r["framework"]][1].where()))
        if r["framework"] not in declared:
            declared[r["framework"]] = (declaration, r)
            api.append(declaration)
        export_declaration, definition = export_definition(r, args, constants)
        h.append(export_declaration)
        cpp.append(definition)
    api.append("\n}  // namespace nQZMSAI100\n")
    write_if_changed(os.path.join(library_dir, "calibrationExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "calibrationExports.cpp"), "".join(cpp))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "calibrationEntryPoints.h"), "".join(api))


def calibration_labels(table, library_dir):
    write_labels(table, LABEL_TABLES, os.path.join(library_dir, "calibrationLabels.h"))


GENERATES = [Generation("calibrationExports.tsv",
               calibration_exports,
               ["library", "standins"],
               ["library/calibrationExports.h", "library/calibrationExports.cpp",
                "standins/qzvyx/calibrationEntryPoints.h"],
               exports=exports,
               declarations="calibrationExports.h",
               about="""The calibration steps inside an external-calibration session
(calibrationExports.tsv): calHandle is the session VyrInitExtCal opened, errorText the
caller's handle, which receives the text of an error."""),
              Generation("calibrationLabels.tsv",
               calibration_labels,
               ["library"],
               ["library/calibrationLabels.h"])]
