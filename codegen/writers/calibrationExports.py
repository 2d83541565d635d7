"""Writes the code of codegen/calibrationExports.tsv (the exports and the
framework's declarations of their entry points) and of
codegen/calibrationLabels.tsv (the labels they trace)."""
import os
import re

from .arguments import parse_arguments, statement_block, trace_lambda
from .common import *  # noqa: F401,F403
from .triggerExports import write_labels

CALIBRATION_KINDS = {"u32", "i32", "f64", "byte", "wide", "wideAsIs", "f64array", "enumAs", "points",
                     "i32points", "label", "ulabel", "u32As", "f64ref", "cleanup32", "flagOut", "f64out",
                     "stringsOut"}
LABEL_TABLES = ("closeAction", "calMode", "calSubMode", "calFunction", "coupling", "powerCalibrationType",
                "shuntElementLocation", "shuntSelection", "shuntSource")
# The label of a value without a row, where it is not the empty text.
LABEL_DEFAULTS = {"shuntSource": "Default"}
# The kinds of a points array.
POINTS = {"points", "i32points"}
CHANNELS = {"wide", "wideAsIs"}
FORMS = {"single", "values", "setup", "points", "task", "device"}
# Written before an argument's name: "~name:kind" is traced after the
# argument that follows it, "^name:kind" after all the others.
TRACED_AFTER_NEXT = "~"
TRACED_LAST = "^"
# The frame form of each error-text variant, and the name the caller's text is traced under.
ERROR_TEXTS = {
    "fresh": ("kTasklessHandleByValueForm", None),
    "callers": ("kCalibrationCallersTextForm", "\"extendedErrorInfo\""),
    "callersHdlPtr": ("kCalibrationCallersTextForm", "\"extendedErrorInfoHdlPtr\""),
    "none": ("kCalibrationNoTextTraceForm", None),
    "freshAndCallers": ("kCalibrationBothTextsForm", "\"extendedErrorInfo\""),
}
# What the framework's declaration takes for each kind.
FRAMEWORK_TYPES = {"u32": "uint32_t", "i32": "int32_t", "f64": "double", "byte": "uint32_t",
                   "wide": "const tWideString&", "wideAsIs": "const tWideString&",
                   "f64array": "const std::vector<double>&", "enumAs": "int32_t", "points": "std::vector<double>&",
                   "i32points": "std::vector<int32_t>&", "label": "int32_t", "ulabel": "uint32_t", "u32As": "uint32_t",
                   "f64ref": "double*", "cleanup32": "uint32_t", "flagOut": "uint32_t&", "f64out": "double*",
                   "stringsOut": "std::vector<tWideString>&"}
# Where a task's entry point takes another type.
TASK_FRAMEWORK_TYPES = {"label": "uint32_t"}
# The conversions the calibration makes its own way: an array of reals
# copied whole (a null array is the empty vector).
CONVERSIONS = {"f64array": ["std::vector<double> {n}_;", "hostF64ArrayToVector({n}, {n}_, status);"]}
# What the export does with an output after the framework's call.
AFTER_CALL = {"points": "f64VectorToHostArray({n}_, {n}, status);",
              "i32points": "i32VectorToHostArray({n}_, {n}, status);",
              "flagOut": "if ({n}) *{n} = {n}_ != 0 ? 1 : 0;",
              "stringsOut": "wideStringsToWholeHostStringArray({n}_, reinterpret_cast<tHostStringArrayHandle*>({n}), status);"}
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
        args, trace_order = traced_arguments(r)
        if form == "task":
            if not args or args[0].name != "channels" or args[0].kind != "wide":
                r.refuse("arguments", "a task's row begins with its channels, channels:wide")
        elif form == "device":
            if not args or args[0].kind != "wide":
                r.refuse("arguments", "a device's row begins with its name, a wide string")
        elif not args or args[0].name != "calHandle" or args[0].kind != "u32":
            r.refuse("arguments", "the first argument is the session, calHandle:u32")
        if form == "setup" and not any(a.kind in CHANNELS for a in args[1:3]):
            r.refuse("arguments", "a setup's channels, a wide string, come second (or third, after a calibration function)")
        for a in args:
            if a.kind in ("label", "ulabel") and a.details[0] not in LABEL_TABLES:
                a.refuse("no label table %r in codegen/calibrationLabels.tsv (%s)" % (a.details[0], ", ".join(LABEL_TABLES)))
        points = [a for a in args if a.kind in POINTS]
        if (form == "points") != (len(points) == 1) or (points and args[-1] is not points[0]):
            r.refuse("arguments", "a points row, and only one, ends with its one points array")
        if form == "single" and any(a.kind in ("byte", "f64array") or a.kind in POINTS for a in args):
            r.refuse("arguments", "a single-value row takes the session, values and strings only")
        constants = [] if r.field("constants") == "-" else r["constants"].split()
        for c in constants:
            if not _CONSTANT.match(c):
                r.refuse("constants", "%r is no constant" % c)
        r.field("errorText", set(ERROR_TEXTS))
        rows.append((r, args, constants, trace_order))
    return rows


def traced_arguments(r):
    """The arguments of a row, and the order their traces follow: the host's,
    but for an argument written "~name:kind", which is traced after the one
    that follows it, and those written "^name:kind", traced after all the
    others (in host order)."""
    tokens = r["arguments"].split() if r.get("arguments") else []
    moved = [t.startswith(TRACED_AFTER_NEXT) for t in tokens]
    last = [t.startswith(TRACED_LAST) for t in tokens]
    if moved and moved[-1]:
        r.refuse("arguments", "%s: no argument follows to be traced before it" % tokens[-1])
    plain = Row(r.table, r.line, r.key,
                dict(r, arguments=" ".join(t.lstrip(TRACED_AFTER_NEXT + TRACED_LAST) for t in tokens)))
    args = parse_arguments(plain, "arguments", CALIBRATION_KINDS)
    order = list(range(len(args)))
    for i, m in enumerate(moved):
        if m:
            order[i], order[i + 1] = order[i + 1], order[i]
    order = [i for i in order if not last[i]] + [i for i in order if last[i]]
    return args, [args[i] for i in order]


def trace_statement(a):
    """An argument's trace, its name traced with a blank for each underscore
    (a traced name the host's parameter name cannot spell)."""
    text = a.trace()
    return text.replace('"%s"' % a.name, '"%s"' % a.name.replace("_", " "), 1) if text else None


def exports(table):
    return [(r["export"], r) for r, _, _, _ in calibration_rows(table)]


def framework_types(r, args, constants):
    task = r["form"] == "task"
    types = []
    for a in args:
        if a.kind == "ulabel":
            types.append(a.framework_type() or FRAMEWORK_TYPES[a.kind])
        elif task and a.kind in TASK_FRAMEWORK_TYPES:
            types.append(TASK_FRAMEWORK_TYPES[a.kind])
        else:
            types.append(FRAMEWORK_TYPES[a.kind])
    for c in constants:
        types.append("nQZVYXA100::tCalFunction" if "kCalFunction" in c else "double")
    return types


def framework_declaration(r, args, constants):
    types = framework_types(r, args, constants)
    params = ["%s %s" % (t, a.name) for t, a in zip(types, args)]
    params += ["%s constant%d" % (t, i) for i, t in enumerate(types[len(args):])]
    if r["form"] == "task":
        params.insert(0, "tTask* task")
    return "QZVYXFU_API void %s(%s);\n" % (r["framework"], ", ".join(params + ["tStatus2& status"]))


def export_definition(r, args, constants, trace_order):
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
    traced = r["export"] if r["traced"] == "-" else r["traced"]
    runner = "runCalibrationTaskExport(\n      \"%s\", static_cast<tTask*>(task)" if task else \
        "runCalibrationExport<" + form + ">(\n      \"%s\""
    definition = ("%s {\n  return %s, errorText,\n      %s,\n"
                  "      [&](tStatus2& status) {\n%s      },\n      %s%s);\n}\n\n"
                  % (signature, runner % traced,
                     trace_lambda([trace_statement(a) for a in trace_order if a.trace()], 6),
                     statement_block(work, 8), trace_lambda(results, 6, "results"),
                     ", " + text_name if text_name else ""))
    return signature + ";\n", definition


def calibration_exports(table, library_dir, standin_dir):
    rows = calibration_rows(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/attributeIdentifiers.h>\n"
           "#include <qzvyx/calibrationApi.h>\n\n"
           "#include \"calibrationLabels.h\"\n#include \"hostbinding/hostArrays.h\"\n#include \"hostbinding/hostStrings.h\"\n"
           "#include \"signalLabels.h\"\n"
           "#include \"source/qzoxkai/calibration/oxkcalibration.h\"\n\n"
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    api = [banner(table), "// The entry points of the calibration exports of the table; included by\n"
           "// qzvyx/calibrationApi.h.\n#pragma once\n\n#include <cstdint>\n#include <vector>\n\n"
           "#include <qzvyx/enums.h>\n#include <qzvyx/qzvyx.h>\n\nnamespace nQZMSAI100 {\n\nclass tTask;\n\n"]
    # Rows that share an entry point pass it the same types; one with more
    # arguments than another calls an overload of its own.
    declared = {}
    for r, args, constants, trace_order in rows:
        types = framework_types(r, args, constants)
        if r["form"] == "task":
            types = ["tTask*"] + types
        key = (r["framework"], len(types))
        if key in declared and declared[key][0] != types:
            r.refuse("arguments", "%s takes other arguments at %s" % (r["framework"], declared[key][1].where()))
        if key not in declared:
            declared[key] = (types, r)
            api.append(framework_declaration(r, args, constants))
        export_declaration, definition = export_definition(r, args, constants, trace_order)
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
