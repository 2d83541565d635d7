"""Writes the code of codegen/typedAccessors*.tsv."""
import os

from .common import *  # noqa: F401,F403


# The typed accessors: the selector policy of each object class, and for each
# value word the value kind (source/qzoxkai/accessors/oxkaccessorFrame.h) with the host
# type the export takes a pointer to.
TYPED_ACCESSOR_CLASSES = {
    "Channel": "nAccessor::tChannelSelector",
    "Timing": "nAccessor::tDeviceSelector",
    "DeviceMulti": "nAccessor::tDeviceListSelector",
    "Device": "nAccessor::tTaskSelector",
    "Reader": "nAccessor::tTaskSelector",
    "Writer": "nAccessor::tTaskSelector",
    # Their own attributes: no selector (no "AP").
    "Task": "nAccessor::tNoSelector",
    # A configuration session and a device name in place of the task: shapes
    # of their own (source/qzoxkai/accessors/oxkobjectAccessors.h).
    "Capabilities": None,
}
# The classes whose exports come without the selector too, and those that
# never take one.
TYPED_ACCESSOR_WITHOUT_AP = {"Task", "Device"}
TYPED_ACCESSOR_NEVER_AP = {"Task"}
TYPED_ACCESSOR_CAPABILITIES_SHAPES = {"get": "runCapabilitiesGetAccessor", "set": "runCapabilitiesSetAccessor",
                                      "reset": "runCapabilitiesResetAccessor"}
_TEXT = ("nAccessor::tTextKind<false>", "LStrHandle")
_TERMINAL = ("nAccessor::tTextKind<true>", "LStrHandle")
_NAME_LIST = ("nAccessor::tNameListTextKind", "LStrHandle")
TYPED_ACCESSOR_VALUES = {
    "Bool": ("nAccessor::tBoolKind", "uint8_t"),
    "F64": ("nAccessor::tScalarKind<double, kTraceF64, 0>", "double"),
    "F64Observable": ("nAccessor::tScalarKind<double, kTraceF64, 0>", "double"),
    "I32": ("nAccessor::tScalarKind<int32_t, kTraceI32, 0>", "int32_t"),
    "I32Enum": ("nAccessor::tScalarKind<int32_t, kTraceEnumResult, -1>", "int32_t"),
    "I32EnumObservable": ("nAccessor::tScalarKind<int32_t, kTraceEnumResult, -1>", "int32_t"),
    "Units": ("nAccessor::tScalarKind<int32_t, kTraceI32, -1>", "int32_t"),
    "U32": ("nAccessor::tScalarKind<uint32_t, kTraceU32, 0>", "uint32_t"),
    "U64": ("nAccessor::tScalarKind<uint64_t, kTraceU64, 0>", "uint64_t"),
    "U32U64": ("nAccessor::tU32U64Kind", "uint32_t"),
    "F64U64": ("nAccessor::tF64U64Kind", "double"),
    "Wstring": _TEXT, "WstringObservable": _TEXT, "WstringObservableChan": _TEXT, "WstringScale": _TEXT,
    "Terminal": _TERMINAL, "TerminalObservable": _TERMINAL,
    "TerminalVtr": _NAME_LIST, "PhysChanVtr": _NAME_LIST,
    "F64Vtr": ("nAccessor::tNumericVectorKind<double, kTraceF64Array, false>", "UHandle"),
    "I32EnumVtr": ("nAccessor::tNumericVectorKind<int32_t, kTraceEnumArray, true>", "UHandle"),
    "WstringVtr": ("nAccessor::tStringArrayKind", "LStrArrayHandle"),
    "BoolVtr": ("nAccessor::tBoolVectorKind", "UHandle"),
    "I32Vtr": ("nAccessor::tNumericVectorKind<int32_t, kTraceI32Array, false>", "UHandle"),
    "U32Vtr": ("nAccessor::tU32VectorKind", "UHandle"),
    "PathString": ("nAccessor::tPathKind", "Path"),
}
TYPED_ACCESSOR_SHAPES = {"get": "runGetAccessor", "set": "runSetAccessor", "reset": "runResetAccessor"}


def accessor_tables(table):
    """Every codegen/typedAccessors*.tsv beside `table`, sorted."""
    return family_tables(table, "typedAccessors*.tsv")


def accessor_rows(path):
    """The rows of one accessor table, checked: (row, signature, body)."""
    out = []
    for r in read_table(path):
        export = r.field("export")
        op = r.field("op", set(TYPED_ACCESSOR_SHAPES))
        cls = r.field("class", set(TYPED_ACCESSOR_CLASSES))
        value = r["value"]
        if op != "reset" and value not in TYPED_ACCESSOR_VALUES:
            r.refuse("value", "%r is no value word (%s)" % (value, ", ".join(sorted(TYPED_ACCESSOR_VALUES))))
        takesSelector = export.endswith("AP") and cls not in TYPED_ACCESSOR_NEVER_AP
        if not takesSelector and cls not in TYPED_ACCESSOR_WITHOUT_AP:
            r.refuse("export", "a %s export takes the selector (AP)" % cls)
        expected = op + cls + value + ("AP" if takesSelector else "")
        if export != expected:
            r.refuse("export", "the name is not %s" % expected)
        workers = ["&" + r.field("worker")] + ([] if r.field("retry") == "-" else ["&" + r["retry"]])
        capabilities = cls == "Capabilities"
        selector = TYPED_ACCESSOR_CLASSES[cls] if takesSelector else "nAccessor::tNoSelector"
        params = ["void* session" if capabilities else "VyrTaskHandle task"]
        params += ["LStrHandle* activeProperty"] if takesSelector else []
        params.append("uint32_t attributeID")
        policies = [] if capabilities else [selector]
        if op != "reset":
            kind, host = TYPED_ACCESSOR_VALUES[value]
            params.append("%s%s* paramValue" % ("const " if op == "set" else "", host))
            policies.append(kind)
        params.append("LStrHandle* extendedErrorInfo")
        signature = "QZOXKAI_API int32_t %s(%s)" % (export, ", ".join(params))
        args = ["\"%s\"" % export, "session" if capabilities else "task",
                "activeProperty" if takesSelector else "nullptr", "attributeID"]
        args += ["paramValue"] if op != "reset" else []
        args += ["extendedErrorInfo"] + workers
        shape = (TYPED_ACCESSOR_CAPABILITIES_SHAPES if capabilities else TYPED_ACCESSOR_SHAPES)[op]
        body = ("%s {\n  return %s%s(\n      %s);\n}\n"
                % (signature, shape, "<%s>" % ", ".join(policies) if policies else "", ", ".join(args)))
        out.append((r, signature, body))
    return out


def exports(table):
    return [(r["export"], r) for r, _, _ in accessor_rows(table)]


def translation_unit(path):
    """The file of a table's accessors: typedAccessorsChannel.tsv gives
    typedAccessorsChannelExports.cpp."""
    return os.path.splitext(os.path.basename(path))[0] + "Exports.cpp"


def typed_accessor_files(tables):
    return ["library/typedAccessorExports.h"] + ["library/" + translation_unit(t) for t in tables]


def typed_accessors(table, library_dir):
    """The typed accessor exports of every codegen/typedAccessors*.tsv beside
    `table`: one declaration header for all, and one translation unit per
    table whose rows are each one call of the accessor frame with its
    selector, value kind and workers."""
    h = ["// Generated by codegen/generate.py from codegen/typedAccessors*.tsv. Do not edit.\n",
         "// Included by the public header.\n"]
    seen = {}
    for path in accessor_tables(table):
        name = os.path.basename(path)
        with open(path, encoding="utf-8") as f:
            includes = [line.rstrip() + "\n" for line in f if line.startswith("#include ")]
        rows = accessor_rows(path)
        h.append("\n/* %s */\n" % name)
        cpp = [banner(path), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"source/qzoxkai/accessors/oxkaccessorFrame.h\"\n"]
        cpp += includes
        cpp.append("\nusing namespace nQZOXKAI100;\n\n")
        for r, signature, body in rows:
            if r["export"] in seen:
                r.refuse("export", "given twice (and at %s)" % seen[r["export"]].where())
            seen[r["export"]] = r
            h.append(signature + ";\n")
            cpp.append(body)
        write_if_changed(os.path.join(library_dir, translation_unit(path)), "".join(cpp))
    write_if_changed(os.path.join(library_dir, "typedAccessorExports.h"), "".join(h))

GENERATES = [Generation("typedAccessors*.tsv",
               typed_accessors,
               ["library"],
               typed_accessor_files,
               exports=exports,
               declarations="typedAccessorExports.h",
               about="""Typed attribute accessors: get, set and reset of one attribute (its identifier an
argument) by object class and value type. The selector (activeProperty) names the
channels or devices addressed and stays in the task as its active-channel string.""")]
