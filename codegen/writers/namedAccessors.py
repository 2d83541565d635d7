"""Writes the code of codegen/namedAccessors*.tsv: the accessors of objects by
name (one export per attribute and operation, on the named-object accessor
frame of source/qzoxkai/accessors/oxknamedAccessors.h), the framework's
declarations of the entry points they call and the stand-in's definitions of
those, and the rows as data for the table tests."""
import os

from .common import *  # noqa: F401,F403

OPS = {"get", "set"}
# The value forms: the frame's family of a get and of a set (None: no such
# operation), the host value the export takes a pointer to, and the
# framework's value of a get and of a set. A set's family and value are
# pairs: passed by value, and by constant reference.
FORMS = {
    "u32": ("tGetU32", ("tSetU32", None), "uint32_t", "uint32_t&", ("uint32_t", None)),
    "f64": ("tGetF64", ("tSetF64", "tSetF64ByReference"), "double", "double&", ("double", "const double&")),
    "enum": ("tGetEnum", ("tSetEnum", "tSetEnumByReference"), "int32_t", "int32_t&", ("int32_t", "const int32_t&")),
    "bool": ("tGetBool", ("tSetBool", "tSetBoolByReference"), "uint8_t", "uint32_t&",
             ("uint32_t", "const uint32_t&")),
    # string: a set's value filtered as a name is; text: only trimmed at its ends.
    "string": ("tGetString", (None, "tSetString"), "LStrHandle", "tWideString&", (None, "const tWideString&")),
    "text": ("tGetString", (None, "tSetText"), "LStrHandle", "tWideString&", (None, "const tWideString&")),
    "joinedList": ("tGetJoinedList", None, "LStrHandle", "nQZPAL100::tVector<tWideString>&", None),
    "stringArray": ("tGetStringArray", None, "LStrArrayHandle", "nQZPAL100::tVector<tWideString>&", None),
    "u32Array": ("tGetU32Array", None, "UHandle", "nQZPAL100::tVector<uint32_t>&", None),
    "enumArray": ("tGetEnumArray", None, "UHandle", "nQZPAL100::tVector<int32_t>&", None),
    "u8Array": ("tGetU8Array", None, "UHandle", "nQZPAL100::tVector<uint8_t>&", None),
    "f64Array": ("tGetF64Array", (None, "tSetF64Array"), "UHandle", "nQZPAL100::tVector<double>&",
                 (None, "const nQZPAL100::tVector<double>&")),
}
SCALARS = {"u32", "f64", "enum", "bool"}
NUMERIC_ARRAYS = {"u32Array", "enumArray", "u8Array", "f64Array"}
# How a numeric array's elements are named at 8 or more elements.
ARRAY_NAMINGS = {".size": "kElementsBySizeName", "label": "kElementsByLabel", "-": "kElementsByLabel"}
# How a text, list or array getter takes a null output (- for the others).
NULL_OUTPUTS = {"refused": "kNullOutputRefused", "afterCall": "kNullOutputAfterCall", "-": "kNullOutputRefused"}
# How a set passes its value (- for a get).
PASSINGS = {"value": 0, "ref": 1, "-": None}
# What the stand-in answers each kind of object from (its dispatch).
OBJECT_SOURCES = {"activeDevice": "namedDevice", "activeChannel": "namedStoredObject",
                  "activeTask": "namedStoredObject", "activeScale": "namedScale",
                  "activePhysicalChannels": "namedPhysicalChannel", "activeTimingSource": "namedTimingSource",
                  "activeSwitchChannel": "namedSwitchChannel"}


def _set_side(r, column):
    """The set's family (column 1) or framework value (column 4) as the row passes it."""
    return FORMS[r["form"]][column][PASSINGS[r["passing"]]]


# The source the frame's own raises name, by table: the devices' accessors
# name the generated file's path, the others its bare name.
FRAME_SOURCES = {"namedAccessorsDevice.tsv": "kGeneratedAttributesPath"}


def frame_source(path):
    return FRAME_SOURCES.get(os.path.basename(path), "kGeneratedAttributes")


def accessor_tables(table):
    """Every codegen/namedAccessors*.tsv beside `table`, sorted."""
    return family_tables(table, "namedAccessors*.tsv")


def accessor_rows(path):
    """The rows of one table, checked."""
    out = []
    for r in read_table(path):
        export = r.field("export")
        op = r.field("op", OPS)
        form = r.field("form", set(FORMS))
        identifier = r.number("identifier", 1, 0xFFFF)
        if export != "%s%X" % (op, identifier):
            r.refuse("export", "the name is not %s%X" % (op, identifier))
        passing = r.field("passing", set(PASSINGS))
        if (passing == "-") != (op == "get"):
            r.refuse("passing", "a set passes its value by value or ref, a get gives -")
        if (FORMS[form][0] if op == "get" else FORMS[form][1] and _set_side(r, 1)) is None:
            r.refuse("form", "there is no %s of the %s form%s"
                     % (op, form, "" if op == "get" else " passed by " + passing))
        r.field("property")
        r.field("object", set(OBJECT_SOURCES))
        label = r.field("label")
        if label.startswith("*") != (form in SCALARS):
            r.refuse("label", "a scalar's label begins with *, a text's or array's does not")
        naming = r.field("arrayNaming", set(ARRAY_NAMINGS))
        if (naming != "-") != (form in NUMERIC_ARRAYS):
            r.refuse("arrayNaming", "a numeric array names its elements (.size or label), the others give -")
        null = r.field("nullOutput", set(NULL_OUTPUTS))
        if (null == "-") != (op == "set" or form in SCALARS):
            r.refuse("nullOutput", "a text, list or array get says refused or afterCall, the others give -")
        r.number("line", 1, 100000)
        out.append(r)
    return out


def exports(table):
    return [(r["export"], r) for r in accessor_rows(table)]


def translation_unit(path):
    """namedAccessorsDevice.tsv gives namedAccessorsDeviceExports.cpp."""
    return os.path.splitext(os.path.basename(path))[0] + "Exports.cpp"


def _host_param(r):
    form = FORMS[r["form"]]
    host = form[2]
    if r["op"] == "set" and r["form"] not in ("string", "text"):
        return "const %s* value" % host
    return "%s* value" % host


def _signature(r):
    return ("QZOXKAI_API int32_t %s(void* session, LStrHandle* objectName, uint32_t attributeID, %s, "
            "LStrHandle* extendedErrorInfo)" % (r["export"], _host_param(r)))


def _framework_declaration(r):
    value = FORMS[r["form"]][3] if r["op"] == "get" else _set_side(r, 4)
    return "void %s(const tWideString& name, %s value, tStatus2& status)" % (r["export"], value)


def _framework_definition(r):
    log = "tCallLogEntry(\"nQZMSAI100::%s\").text(\"name\", name)" % r["export"]
    if r["op"] == "set":
        log += {"string": ".text(\"value\", value)", "text": ".text(\"value\", value)",
                "f64Array": ".numbers(\"value\", value)"}.get(r["form"], ".number(\"value\", value)")
    return ("%s {\n  %s;\n  %s%s(0x%04X, name, value, status);\n}\n"
            % (_framework_declaration(r), log, OBJECT_SOURCES[r["object"]], "Get" if r["op"] == "get" else "Set",
               r.number("identifier")))


def named_accessors(table, library_dir, standin_dir):
    """The exports of every codegen/namedAccessors*.tsv beside `table`: one
    declaration header, one translation unit per table, the framework's
    header and the stand-in's definitions, and the rows for the tests."""
    h = ["// Generated by codegen/generate.py from codegen/namedAccessors*.tsv. Do not edit.\n",
         "// Included by the public header.\n"]
    api = ["// Generated by codegen/generate.py from codegen/namedAccessors*.tsv. Do not edit.\n",
           "// The framework's entry points of the accessors by name, one per export and\n",
           "// named like it: the session-qualified name, the value, the status.\n#pragma once\n\n",
           "#include <qzpal/tVector.h>\n#include <qzvyx/qzvyx.h>\n\nnamespace nQZMSAI100 {\n\n"]
    inc = ["// Generated by codegen/generate.py from codegen/namedAccessors*.tsv. Do not edit.\n",
           "// The stand-in's definitions of qzvyx/namedAccessorsApi.h, included inside\n",
           "// namespace nQZMSAI100 by src/devices/namedAccessors.cpp after its answers.\n\n"]
    test = ["// Generated by codegen/generate.py from codegen/namedAccessors*.tsv. Do not edit.\n",
            "// The rows as data, for the table tests.\n#pragma once\n\n#include <cstdint>\n\n",
            "#include <qzoxkai_nr_mbcs.h>\n\nnamespace namedAccessorRows {\n\nstruct tRow {\n",
            "  const char* exportName;\n  uint32_t identifier;\n  const char* op;\n  const char* form;\n",
            "  const char* cookie;\n  const char* object;\n  const char* label;\n  const char* arrayNaming;\n",
            "  const char* nullOutput;\n  const char* passing;\n",
            "  uint32_t line;\n  void (*function)();  // the export, to be called as its operation and form say\n",
            "  const char* table;   // the table of the row\n};\n\n",
            "inline const tRow kRows[] = {\n"]
    seen = {}
    for path in accessor_tables(table):
        rows = accessor_rows(path)
        h.append("\n/* %s */\n" % os.path.basename(path))
        api.append("// %s\n" % os.path.basename(path))
        cpp = [banner(path), "#include <qzoxkai_nr_mbcs.h>\n#include <qzstatus/statusSources.h>\n"
               "#include <qzvyx/namedAccessorsApi.h>\n\n",
               "#include \"source/qzoxkai/accessors/oxknamedAccessors.h\"\n\n",
               "using namespace nQZOXKAI100;\n\n"]
        for r in rows:
            export = r["export"]
            if export in seen:
                r.refuse("export", "given twice (and at %s)" % seen[export].where())
            seen[export] = r
            signature = _signature(r)
            h.append(signature + ";\n")
            family = FORMS[r["form"]][0] if r["op"] == "get" else _set_side(r, 1)
            cpp.append("%s {\n  static constexpr nNamed::tRow kRow{\"%s%s\", \"%s\", \"%s\", 0x%04X, %d, nNamed::%s,\n"
                       "                                    nNamed::%s, nStatusSource::%s};\n"
                       "  return nNamed::run<nNamed::%s>(kRow, session, objectName, attributeID, value, "
                       "extendedErrorInfo,\n      &nQZMSAI100::%s);\n}\n\n"
                       % (signature, r["op"], r["property"], r["object"], r["label"], r.number("identifier"),
                          r.number("line"), ARRAY_NAMINGS[r["arrayNaming"]], NULL_OUTPUTS[r["nullOutput"]],
                          frame_source(path), family, export))
            declaration = _framework_declaration(r)
            api.append("QZVYXFU_API %s;\n" % declaration)
            inc.append(_framework_definition(r))
            test.append("    {\"%s\", 0x%04X, \"%s\", \"%s\", \"%s%s\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %d,\n"
                        "     reinterpret_cast<void (*)()>(&%s), \"%s\"},\n"
                        % (export, r.number("identifier"), r["op"], r["form"], r["op"], r["property"], r["object"],
                           r["label"], r["arrayNaming"], r["nullOutput"], r["passing"], r.number("line"), export,
                           os.path.basename(path)))
        write_if_changed(os.path.join(library_dir, translation_unit(path)), "".join(cpp))
    api.append("\n}  // namespace nQZMSAI100\n")
    test.append("};\n\n}  // namespace namedAccessorRows\n")
    write_if_changed(os.path.join(library_dir, "namedAccessorExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "namedAccessorRows.h"), "".join(test))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "namedAccessorsApi.h"), "".join(api))
    write_if_changed(os.path.join(standin_dir, "qzvyx", "namedAccessorsApi.inc"), "".join(inc))


def named_accessor_files(tables):
    return (["library/namedAccessorExports.h", "library/namedAccessorRows.h",
             "standins/qzvyx/namedAccessorsApi.h", "standins/qzvyx/namedAccessorsApi.inc"]
            + ["library/" + translation_unit(t) for t in tables])


GENERATES = [Generation("namedAccessors*.tsv",
               named_accessors,
               ["library", "standins"],
               named_accessor_files,
               exports=exports,
               declarations="namedAccessorExports.h",
               about="""The accessors of objects by name (devices, stored channels, scales and
tasks, physical channels, custom scales, switch channels and devices, timing sources): get<ID> and set<ID> with
the attribute identifier in hexadecimal (get231D reads attribute 0x231D of a
device). session is the caller's configuration session (null: this system's
default store), objectName the object's name, qualified with the session's text
unless it holds "::||::"; attributeID must be the export's own. A null value
pointer is refused (-200604; a text, list or array getter of a stored object,
physical channel, scale or timing source first returns the framework's error).
String-array values are the caller's host string array, replaced whole; numeric
arrays the caller's host array.""")]
