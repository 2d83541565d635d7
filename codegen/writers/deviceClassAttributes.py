"""Writes the code of codegen/deviceClassAttributes.tsv: the class-attribute
exports of the device-class data, each classAttributeExport (or
scalarAttributeExport) of source/qzoxkai/devices/oxkSDCAccessor.h around one
getter of nQZMS100::tCapabilitiesAccessor.

Self-contained: the table's columns are its own (see the table's comments),
and the writer needs nothing of the others but codegen/writers/common.py.
"""
import os

from .common import *  # noqa: F401,F403

PREFIX = "VyrSDC_getClassAttribute"
# Value types: the host parameter, the framework's value (None: the caller's
# own variable), and the conversions it may take.
VALUES = {
    "i32": ("int32_t* value", None, {"scalar"}),
    "u32": ("uint32_t* value", None, {"scalar"}),
    "bool": ("uint32_t* value", None, {"scalar"}),
    "f64": ("double* value", None, {"scalar"}),
    "string": ("LStrHandle value", "std::u16string", {"string"}),
    "i32[]": ("UHandle* value", "std::vector<int32_t>", {"convertI32VectorToHostArray"}),
    "u32[]": ("UHandle* value", "std::vector<uint32_t>",
              {"convertU32VectorToHostU32Array", "convertU32VectorToHostI32Array"}),
    "bool[]": ("UHandle* value", "std::vector<uint32_t>",
               {"convertU32VectorToHostU32Array", "convertU32VectorToHostI32Array"}),
    "f64[]": ("UHandle* value", "std::vector<double>", {"convertF64VectorToHostArray"}),
    "string[]": ("LStrArrayHandle* value", "std::vector<std::u16string>", {"strings"}),
}


class ClassAttribute:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        if not self.export.startswith(PREFIX) or self.export == PREFIX:
            r.refuse("export", "%r is no %s... export" % (self.export, PREFIX))
        self.value = r.field("value", set(VALUES))
        self.parameter, self.local, conversions = VALUES[self.value]
        self.accessor = r.field("accessor")
        if not (self.accessor.startswith("getClass") and self.accessor.endswith("Attribute")):
            r.refuse("accessor", "%r is no getClass...Attribute of tCapabilitiesAccessor" % self.accessor)
        self.conversion = r.field("conversion", conversions)
        lines = r.field("lines").split()
        wanted = 2 if self.value == "string" else 1
        if len(lines) != wanted or not all(x.isdigit() and 1 <= int(x) <= 99999 for x in lines):
            r.refuse("lines", "%d line numbers (1..99999): the URL's%s" % (wanted, ", the value's" if wanted == 2 else ""))
        self.lines = [int(x) for x in lines]

    def signature(self):
        return ("QZOXKAI_API int32_t %s(LStrHandle storeURL, LStrHandle classID, uint32_t attributeID, %s, "
                "LStrHandle errorText)" % (self.export, self.parameter))

    def body(self):
        get = "nQZMS100::tCapabilitiesAccessor::%s(url, id, attributeID, %%s, status);" % self.accessor
        work = []
        if self.conversion == "scalar":
            work.append(get % "*value")
        else:
            work.append("%s values;" % self.local)
            if self.conversion == "string":
                work.append("makeWorkingString(values, nSDC::kSource, %d, status);" % self.lines[1])
            work.append(get % "values")
            if self.conversion == "string":
                work.append("nSDC::stringValueOut(values, value, status);")
            elif self.conversion == "strings":
                work.append("wideStringsToHostStringArray(values, reinterpret_cast<tHostStringArrayHandle*>(value), status);")
            else:
                work.append("tStatusBridge bridge(status);")
                work.append("%s(values, value, bridge);" % self.conversion)
        lambda_ = ("[&](const nQZMS100::tURL& url, const nQZPAL100::tSSGUID& id, tStatus2& status) {\n%s      }"
                   % "".join("        %s\n" % w for w in work))
        if self.conversion == "scalar":
            return ("  return nSDC::scalarAttributeExport(storeURL, classID, %d, value, errorText,\n      %s);\n"
                    % (self.lines[0], lambda_))
        return ("  return nSDC::classAttributeExport(storeURL, classID, %d, errorText,\n      %s);\n"
                % (self.lines[0], lambda_))


def class_attributes_of(table):
    return [ClassAttribute(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in class_attributes_of(table)]


def device_class_attributes(table, library_dir):
    """The declarations (deviceClassAttributes.h, included by the public
    header) and the definitions (deviceClassAttributes.cpp)."""
    rows = class_attributes_of(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n\n#include \"hostbinding/hostArrays.h\"\n"
           "#include \"source/qzoxkai/devices/oxkSDCAccessor.h\"\n\nusing namespace nQZOXKAI100;\n\n"]
    for e in rows:
        h.append(e.signature() + ";\n")
        cpp.append("%s {\n%s}\n\n" % (e.signature(), e.body()))
    write_if_changed(os.path.join(library_dir, "deviceClassAttributes.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "deviceClassAttributes.cpp"), "".join(cpp))


GENERATES = [Generation("deviceClassAttributes.tsv", device_class_attributes, ["library"],
                        ["library/deviceClassAttributes.h", "library/deviceClassAttributes.cpp"],
                        exports=exports, declarations="deviceClassAttributes.h",
                        about="""The class attributes of the device-class data (deviceClassAttributes.tsv):
one typed attribute of a class of the framework's catalogue, by class ID and
attribute identifier, into the caller's scalar, string or array.""")]
