"""Writes the code of codegen/calibrationExports.tsv (the exports and the
framework's declarations of their entry points) and of
codegen/calibrationLabels.tsv (the labels they trace)."""
import os
import re

from .arguments import parse_arguments, statement_block, trace_lambda
from .common import *  # noqa: F401,F403
from .triggerExports import write_labels

CALIBRATION_KINDS = {"u32", "i32", "f64", "byte", "wide", "wideAsIs", "f64array", "enumAs", "points", "label",
                     "cleanup32", "flagOut", "f64out", "stringsOut"}
LABEL_TABLES = ("closeAction", "shuntElementLocation", "shuntSelection", "shuntSource")
# The label of a value without a row, where it is not the empty text.
LABEL_DEFAULTS = {"shuntSource": "Default"}
FORMS = {"single", "values", "setup", "points", "task", "device"}
# Traced names that are no identifiers, by the argument's name.
TRACED_NAMES = {"terminalConfiguration": "terminal configuration"}
# Written before an argument's name (^name:kind), it is traced after the others.
TRACED_LAST = "^"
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
                   "f64array": "const std::vector<double>&", "enumAs": "int32_t", "points": "std::vector<double>&",
                   "label": "uint32_t", "cleanup32": "uint32_t", "flagOut": "uint32_t&", "f64out": "double*",
                   "stringsOut": "std::vector<tWideString>&"}
# The conversions the calibration makes its own way: an array of reals
# copied whole (a null array is the empty vector).
CONVERSIONS = {"f64array": ["std::vector<double> {n}_;", "hostF64ArrayToVector({n}, {n}_, status);"]}
# What the export does with an output after the framework's call.
AFTER_CALL = {"points": "f64VectorToHostArray({n}_, {n}, status);",
              "flagOut": "if ({n}) *{n} = {n}_ != 0 ? 1 : 0;",
              "stringsOut": "wideStringsToWholeHostStringArray({n}_, reinterpret_cast<tHostStringArrayHandle*>({n}), status);"}
_CONSTANT = re.compile(r"^(-?[0-9]+(\.[0-9]+)?|[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*)$")


def calibration_rows(table):
    rows = []
    for r in unique_rows(table):
        form = r.field("form", FORMS)
        last = [t.split(":")[0][1:] for t in r.field("arguments").split() if t.startswith(TRACED_LAST)]
        r = type(r)(r.table, r.line, r.key, dict(r, arguments=r["arguments"].replace(TRACED_LAST, "")))
        r.field("framework")
        if not re.match(r"[A-Za-z_][A-Za-z0-9_]*$", r["framework"]):
            r.refuse("framework", "%r is no entry point" % r["framework"])
        traced = r.field("traced")
        if traced != "-" and not re.match(r"[A-Za-z][A-Za-z0-9]*$", traced):
            r.refuse("traced", "%r is no traced name" % traced)
        args = parse_arguments(r, "arguments", CALIBRATION_KINDS)
        args = [a for a in args if a.name not in last] + [a for a in args if a.name in last]
        for a in args:
            if a.kind == "label" and a.details[0] not in LABEL_TABLES:
                a.refuse("no label table %r (%s)" % (a.details[0], ", ".join(LABEL_TABLES)))
        if form == "task":
            if not args or args[0].name != "channels" or args[0].kind != "wide":
                r.refuse("arguments", "a task's row begins with its channels, channels:wide")
        elif form == "device":
            if not args or args[0].kind != "wide":
                r.refuse("arguments", "a device's row begins with its name, a wide string")
        elif not args or args[0].name != "calHandle" or args[0].kind != "u32":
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
    args = host_ordered(args)
    types = [FRAMEWORK_TYPES[a.kind] for a in args]
    for c in constants:
        types.append("nQZVYXA100::tCalFunction" if "kCalFunction" in c else "double")
    params = ["%s %s" % (t, a.name) for t, a in zip(types, args)]
    params += ["%s constant%d" % (t, i) for i, t in enumerate(types[len(args):])]
    if r["form"] == "task":
        params.insert(0, "tTask* task")
    return "QZVYXFU_API void %s(%s);\n" % (r["framework"], ", ".join(params + ["tStatus2& status"]))


def host_ordered(args):
    """The arguments in host order (the traced order puts some last)."""
    return sorted(args, key=lambda a: a.row["arguments"].split().index(a.token))


def argument_trace(a):
    if not a.traced:
        return None
    if a.kind == "label":
        return "traceCalibrationLabel(params, \"%s\", %sLabel(int32_t(%s)));" % (a.name, a.details[0], a.name)
    trace = a.trace()
    if trace and a.name in TRACED_NAMES:
        trace = trace.replace("\"%s\"" % a.name, "\"%s\"" % TRACED_NAMES[a.name], 1)
    return trace


def export_definition(r, args, constants):
    traced_args = args
    args = host_ordered(args)
    task = r["form"] == "task"
    params = (["VyrTaskHandle task"] if task else []) + [a.host_parameter() for a in args] + ["LStrHandle errorText"]
    signature = "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(params))
    work = []
    for a in args:
        work += [c.format(n=a.name) for c in CONVERSIONS[a.kind]] if a.kind in CONVERSIONS else a.conversion()
    values = (["static_cast<tTask*>(task)"] if task else []) + [a.value() for a in args]
    work.append("nQZMSAI100::%s(%s);" % (r["framework"], ", ".join(values + constants + ["status"])))
    work += [AFTER_CALL[a.kind].format(n=a.name) for a in args if a.kind in AFTER_CALL]
    results = [a.result_trace() for a in args if a.result_trace()]
    form, text_name = ERROR_TEXTS[r["errorText"]]
    if task:
        form = "kTaskExportHandleByValueForm"
    traced = r["export"] if r["traced"] == "-" else r["traced"]
    runner = "runCalibrationTaskExport(\n      \"%s\", static_cast<tTask*>(task)" if task else \
        "runCalibrationExport<" + form + ">(\n      \"%s\""
    definition = ("%s {\n  return %s, errorText,\n      %s,\n"
                  "      [&](tStatus2& status) {\n%s      },\n      %s%s);\n}\n\n"
                  % (signature, runner % traced,
                     trace_lambda([t for t in map(argument_trace, traced_args) if t], 6),
                     statement_block(work, 8), trace_lambda(results, 6, "results"),
                     ", " + text_name if text_name else ""))
    return signature + ";\n", definition


def calibration_exports(table, library_dir, standin_dir):
    rows = calibration_rows(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/attributeIdentifiers.h>\n#include <qzvyx/calibrationApi.h>\n\n"
           "#include \"hostbinding/hostArrays.h\"\n#include \"hostbinding/hostStrings.h\"\n"
           "#include \"calibrationLabels.h\"\n#include \"source/qzoxkai/calibration/oxkcalibration.h\"\n\n"
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    api = [banner(table), "// The entry points of the calibration exports of the table; included by\n"
           "// qzvyx/calibrationApi.h.\n#pragma once\n\n#include <cstdint>\n#include <vector>\n\n"
           "#include <qzvyx/enums.h>\n#include <qzvyx/qzvyx.h>\n\nnamespace nQZMSAI100 {\n\nclass tTask;\n\n"]
    declared = {}
    for r, args, constants in rows:
        declaration = framework_declaration(r, args, constants)
        # An entry point of other arguments is an overload of its own.
        if declaration not in declared:
            declared[declaration] = r
            api.append(declaration)
        export_declaration, definition = export_definition(r, args, constants)
        h.append(export_declaration)
        cpp.append(definition)
    api.append("\n}  // namespace nQZMSAI100\n")
    write_if_changed(os.path.join(library_dir, "calibrationExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "calibrationExports.cpp"), "".join(cpp))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "calibrationEntryPoints.h"), "".join(api))


def calibration_labels(table, library_dir):
    write_labels(table, LABEL_TABLES, os.path.join(library_dir, "calibrationLabels.h"), defaults=LABEL_DEFAULTS)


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
