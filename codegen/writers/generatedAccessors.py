"""Writes the code of codegen/generatedAccessors.tsv: the library's exports,
the framework's declarations of the entry points they call and the stand-in's
definitions of those, and the rows as data for the table test."""
import os

from .common import *  # noqa: F401,F403

OPS = {"get", "set", "reset"}
SCOPES = {"task": "kTaskScope", "taskList": "kTaskListScope", "system": "kSystemScope",
          "channel": "kChannelScope"}
# The value shapes: the frame's shape, the host value, whether it is a scalar.
SHAPES = {"u32": ("tU32Shape", "uint32_t", True), "u32u64": ("tU32U64Shape", "uint32_t", True),
          "enum": ("tEnumShape", "int32_t", True), "bool": ("tBoolShape", "uint8_t", True),
          "text": ("tTextShape", "LStrHandle", False), "list": ("tListShape", "LStrArrayHandle", False)}
# The framework's value of each shape, as a get and a set take it.
FRAMEWORK_VALUES = {"u32": ("uint32_t&", None), "u32u64": ("uint64_t&", "uint64_t"), "bool": ("uint32_t&", "uint32_t"),
                    "list": ("tVector<tWideString>&", None)}
SOURCES = {"framework", "qualified", "channels", "reader", "writer", "field"}
READER_OPERATIONS = {"rawDataWidth", "rawDataWidthInBits", "numberOfChannels", "lineBytesPerChannel"}
WRITER_OPERATIONS = {"rawDataWidth", "numberOfChannels", "lineBytesPerChannel"}


def _cap(text):
    return text[0].upper() + text[1:]


def accessor_rows(table):
    """The rows, checked: (row, op, scope, shape, source kind, source parts)."""
    out = []
    seen = {}
    for r in read_table(table):
        export = r.field("export")
        if export in seen:
            r.refuse("export", "given twice (and at %s)" % seen[export].where())
        seen[export] = r
        op = r.field("op", OPS)
        scope = r.field("scope", set(SCOPES))
        shape = r.field("shape", set(SHAPES))
        identifier = r.number("identifier", 0, 0xFFFF)
        if export != "%s%04X" % (op, identifier):
            r.refuse("export", "the name is not %s%04X" % (op, identifier))
        r.source_line()
        r.field("cookie")
        label = r.field("label")
        if (op == "reset") != (label == "-"):
            r.refuse("label", "a reset has no value label (-), the others one")
        if label != "-" and (label.startswith("*") != SHAPES[shape][2]):
            r.refuse("label", "a scalar's label begins with *, a text's or list's does not")
        parts = r.field("value").split(":")
        kind = parts[0]
        if kind not in SOURCES or len(parts) < 2:
            r.refuse("value", "%r is not <framework|qualified|channels|reader|writer|field>:<source>" % r["value"])
        if kind == "reader" and parts[1] not in READER_OPERATIONS:
            r.refuse("value", "the reader has no operation %s" % parts[1])
        if kind == "writer" and parts[1] not in WRITER_OPERATIONS:
            r.refuse("value", "the writer has no operation %s" % parts[1])
        if kind in ("reader", "writer") and (op != "get" or shape != "u32" or scope != "task"):
            r.refuse("value", "the reader's and writer's properties are task-scope u32 getters")
        if (kind in ("qualified", "channels")) != (scope == "channel"):
            r.refuse("value", "a channel-scope export takes its channels qualified: or channels:")
        if scope == "channel" and shape != "text":
            r.refuse("shape", "a channel-scope export has a text value")
        if kind == "framework" and shape not in FRAMEWORK_VALUES:
            r.refuse("shape", "the framework gives no %s value" % shape)
        if kind == "framework" and op == "set" and FRAMEWORK_VALUES[shape][1] is None:
            r.refuse("op", "the framework takes no %s value" % shape)
        if scope == "system" and (op != "get" or kind != "framework"):
            r.refuse("scope", "system-scope exports are framework getters")
        out.append((r, op, scope, shape, kind, parts[1:]))
    return out


def exports(table):
    return [(r["export"], r) for r, _, _, _, _, _ in accessor_rows(table)]


def _signature(r, op, scope, shape):
    host = SHAPES[shape][1]
    params = ["void* reserved" if scope == "system" else "VyrTaskHandle task"]
    if scope == "task":
        params.append("LStrHandle* activeProperty")
    if scope == "channel":
        params.append("LStrHandle* activeChannels")
    params.append("uint32_t attributeID")
    if op != "reset":
        params.append("%s%s* value" % ("const " if op == "set" else "", host))
    params.append("LStrHandle* extendedErrorInfo")
    return "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(params))


def _work(r, op, scope, shape, kind, parts):
    """The callable the frame's work step runs."""
    export = r["export"]
    if kind == "framework":
        system = scope == "system"
        target = "nQZMSAI100::%s(%s" % (export, "" if system else "t, ")
        task = "tTask*" if system else "tTask* t"
        if op == "get":
            return "[](%s, auto& v, tStatus2& s) { %sv, s); }" % (task, target)
        if op == "set":
            return "[](%s, auto v, tStatus2& s) { %sv, s); }" % (task, target)
        return "[](%s, tStatus2& s) { %ss); }" % (task, target)
    if kind in ("reader", "writer"):
        return "[](tTask* t, auto& v, tStatus2& s) { nGenerated::%s%s(*t, v, s); }" % (kind, _cap(parts[0]))
    if kind == "field":
        name = "nGenerated::%s%s" % (op, _cap(parts[0]))
        if op == "reset":
            return "[](tTask* t, tStatus2& s) { %s(*t, s); }" % name
        return "[](tTask* t, auto%s v, tStatus2& s) { %s(*t, v, s); }" % ("&" if op == "get" else "", name)
    # Channel scope: the selection, the value and the framework's entry point.
    how = "Qualified" if kind == "qualified" else "ThroughChannels"
    return ("[](tTask* t, LStrHandle* c, auto& v, tStatus2& s) { nGenerated::%s%s(*t, c, v, 0x%04X, s, "
            "&nQZMSAI100::%s); }" % (op, how, r.number("identifier"), export))


def _framework_declaration(r, op, scope, shape, kind):
    export = r["export"]
    args = [] if scope == "system" else ["tTask* task"]
    if kind == "qualified":
        args += ["const tWideString& channel", "tWideString& value"]
    elif kind == "channels":
        args += ["const tChannelNameList& channels", ("tWideString& value" if op == "get" else
                                                      "const tWideString& value")]
    elif op == "get":
        args.append("%s value" % FRAMEWORK_VALUES[shape][0])
    elif op == "set":
        args.append("%s value" % FRAMEWORK_VALUES[shape][1])
    args.append("tStatus2& status")
    return "void %s(%s)" % (export, ", ".join(args))


def _framework_definition(r, op, scope, kind, parts, declaration):
    """The stand-in's body: the call logged, then the source's operation."""
    source = parts[0] + _cap(op)
    args = ([] if scope == "system" else ["task"])
    args += ["u\"%s\"" % p for p in parts[1:]]
    if kind == "qualified":
        args += ["channel", "value"]
    elif kind == "channels":
        args += ["channels", "value"]
    elif op != "reset":
        args.append("value")
    args.append("status")
    log = "  tCallLogEntry log(\"nQZMSAI100::%s\");\n" % r["export"]
    if scope != "system":
        log += "  log.task(\"task\", task);\n"
    if kind == "channels":
        log += "  log.names(\"channels\", channels);\n"
    if kind == "qualified":
        log += "  log.text(\"channel\", channel);\n"
    if kind == "channels" and op == "set":
        log += "  log.text(\"value\", value);\n"
    if op == "set" and kind == "framework":
        log += "  log.number(\"value\", value);\n"
    return ("%s {\n%s  if (raiseScriptedCode(status)) return;\n  %s(%s);\n}\n"
            % (declaration, log, source, ", ".join(args)))


def generated_accessors(table, library_dir, standin_dir):
    rows = accessor_rows(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/generatedAccessorsApi.h>\n\n",
           "#include \"source/qzoxkai/accessors/oxkgeneratedAccessors.h\"\n\n",
           "using namespace nQZOXKAI100;\nusing nQZMSAI100::tTask;\n\n"]
    api = [banner(table), "// The framework's entry points of the generated accessors, one per export and\n",
           "// named like it; each reports only through the status.\n#pragma once\n\n",
           "#include <qzvyx/attributeTransactions.h>\n#include <qzvyx/tTask.h>\n\nnamespace nQZMSAI100 {\n\n"]
    inc = [banner(table), "// The stand-in's definitions of the entry points of qzvyx/generatedAccessorsApi.h,\n",
           "// included by src/accessors/generatedAccessors.cpp after the sources they use.\n\n"]
    test = [banner(table), "// The rows as data, for the table tests.\n#pragma once\n\n#include <cstdint>\n\n",
            "#include <qzoxkai_nr_mbcs.h>\n\n",
            "namespace generatedAccessorRows {\n\nstruct tRow {\n  const char* exportName;\n  uint32_t identifier;\n",
            "  const char* op;\n  const char* scope;\n  const char* shape;\n  const char* cookie;\n",
            "  const char* label;  // \"\" for a reset\n  uint32_t line;\n  const char* value;\n",
            "  void (*function)();  // the export, to be called as its scope, operation and shape say\n};\n\n",
            "inline const tRow kRows[] = {\n"]
    for r, op, scope, shape, kind, parts in rows:
        signature = _signature(r, op, scope, shape)
        h.append(signature + ";\n")
        shape_type = SHAPES[shape][0]
        label = "" if r["label"] == "-" else r["label"]
        run = {"get": "runGet", "set": "runSet", "reset": "runReset"}[op]
        task = "reserved" if scope == "system" else "task"
        selector = {"task": "activeProperty", "channel": "activeChannels"}.get(scope, "nullptr")
        args = ["kRow", task, selector, "attributeID"] + (["value"] if op != "reset" else [])
        args += ["extendedErrorInfo", _work(r, op, scope, shape, kind, parts)]
        policies = "nGenerated::%s" % SCOPES[scope] + (", nGenerated::%s" % shape_type if op != "reset" else "")
        cpp.append("%s {\n  static constexpr nGenerated::tRow kRow{\"%s\", \"%s\", 0x%04X, %d};\n"
                   "  return nGenerated::%s<%s>(\n      %s,\n      %s);\n}\n\n"
                   % (signature, r["cookie"], label, r.number("identifier"), r.number("line"), run, policies,
                      ", ".join(args[:-1]), args[-1]))
        if kind in ("framework", "qualified", "channels"):
            declaration = _framework_declaration(r, op, scope, shape, kind)
            api.append("QZVYXFU_API %s;\n" % declaration)
            inc.append(_framework_definition(r, op, scope, kind, parts, declaration))
        test.append("    {\"%s\", 0x%04X, \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %d, \"%s\",\n"
                    "     reinterpret_cast<void (*)()>(&%s)},\n"
                    % (r["export"], r.number("identifier"), op, scope, shape, r["cookie"], label, r.number("line"),
                       r["value"], r["export"]))
    api.append("\n}  // namespace nQZMSAI100\n")
    test.append("};\n\n}  // namespace generatedAccessorRows\n")
    write_if_changed(os.path.join(library_dir, "generatedAccessorExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "generatedAccessorExports.cpp"), "".join(cpp))
    write_if_changed(os.path.join(library_dir, "generatedAccessorRows.h"), "".join(test))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "generatedAccessorsApi.h"), "".join(api))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "generatedAccessorsApi.inc"), "".join(inc))

GENERATES = [Generation("generatedAccessors.tsv",
               generated_accessors,
               ["library", "standins"],
               ["library/generatedAccessorExports.h", "library/generatedAccessorExports.cpp", "library/generatedAccessorRows.h", "standins/qzvyx/generatedAccessorsApi.h", "standins/qzvyx/generatedAccessorsApi.inc"],
               exports=exports,
               declarations="generatedAccessorExports.h",
               about="""Generated attribute accessors (generatedAccessors.tsv): get, set and reset of one
attribute each, named by the operation and the attribute identifier in hexadecimal
(get186C reads attribute 0x186C). attributeID must be the export's own;
activeProperty is traced only. The system-scope getters ignore their first argument;
the channel-scope accessors (get21E0, get18F5, set18F5) take the channels as
activeChannels. A string-array value is the caller's host string array, replaced
whole.""")]
