"""Writes the device-class catalogue of codegen/deviceClasses.tsv."""
import os
import re

from .common import *  # noqa: F401,F403

KINDS = ["device", "product", "accessory", "moduleProduct", "tedsInterface", "jvakChassis", "dorvaneModule",
         "brovChassis", "brovModule", "wkvCarrier", "wkvModule", "vambCable", "tarnbeckCarrier", "tarnbeckDevice",
         "tarnbeckCard", "abstract"]
STORAGE_CLASSES = {"Device": "kStorageClassDevice", "Chassis": "kStorageClassChassis",
                   "Accessory": "kStorageClassAccessory"}
SUPPORTS = ["wkvDigitization", "tedsCommunication", "brovDigitization", "brovCommunication"]
# The class attributes' types: the header's enumerator and the C type of an element.
ATTRIBUTE_TYPES = {"I32": ("kClassValueI32", "int32_t"), "U32": ("kClassValueU32", "uint32_t"),
                   "Bool": ("kClassValueBool", "uint32_t"), "F64": ("kClassValueF64", "double"),
                   "String": ("kClassValueString", "const char16_t*"),
                   "I32[]": ("kClassValueI32Vector", "int32_t"), "U32[]": ("kClassValueU32Vector", "uint32_t"),
                   "Bool[]": ("kClassValueBoolVector", "uint32_t"), "F64[]": ("kClassValueF64Vector", "double"),
                   "String[]": ("kClassValueStringVector", "const char16_t*")}
ATTRIBUTE = re.compile(r"(0x[0-9A-Fa-f]+):([A-Za-z0-9]+(?:\[\])?)=(.*)$")
GUID = re.compile(r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}$")


def upper(name):
    return name[0].upper() + name[1:]


class DeviceClass:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.key = r.field("class")
        if not re.match(r"kClass[A-Za-z0-9]+$", self.key):
            r.refuse("class", "%r is no constant name kClass..." % self.key)
        self.guid = r.field("guid")
        if not GUID.match(self.guid):
            r.refuse("guid", "%r is no upper-case {8-4-4-4-12} GUID" % self.guid)
        self.kind = r.field("kind", set(KINDS))
        self.storage_class = STORAGE_CLASSES[r.field("storageClass", set(STORAGE_CLASSES))]
        self.name = r.field("name")
        self.product_name = r.field("productName")
        if self.kind == "abstract":
            if r.field("productNumber") != "-":
                r.refuse("productNumber", "an abstract class has no product number: -")
            self.product_number = 0
        else:
            self.product_number = r.number("productNumber", 1, 0xFFFFFFFF)
        self.category = r.field("category")
        supports = r.field("supports")
        self.supports = [] if supports == "-" else supports.split(",")
        for s in self.supports:
            if s not in SUPPORTS:
                r.refuse("supports", "%r is not one of %s" % (s, ", ".join(SUPPORTS)))
        self.simulatable = r.number("simulatable", 0, 1)
        self.resources = []
        if r.field("resources") != "-":
            for group in r.field("resources").split(";"):
                m = re.match(r"(\d+)=(\d+(,\d+)*)$", group)
                if not m:
                    r.refuse("resources", "%r is not <type>=<n>,<n>..." % group)
                self.resources.append((int(m.group(1)), [int(n) for n in m.group(2).split(",")]))
            types = [t for t, _ in self.resources]
            if len(set(types)) != len(types):
                r.refuse("resources", "a resource type is given twice")
        self.connector = r.number("wkvConnector", -1, 0xFFFF)
        caps = r.field("aiCapabilities").split(",")
        if len(caps) != 3 or not all(c.isdigit() for c in caps):
            r.refuse("aiCapabilities", "three numbers, <a>,<b>,<c>")
        self.capabilities = [int(c) for c in caps]
        self.power = r.number("power", -10**6, 10**6)
        self.slots = r.number("slots", 0, 64)
        hardware = r.field("hardware")
        self.hardware = [] if hardware == "-" else [h.strip() for h in hardware.split(" | ")]
        for h in self.hardware:
            if "=" not in h or h.startswith("="):
                r.refuse("hardware", "%r is no Key = Value" % h)
        base = r.field("baseClass")
        self.base = None if base == "-" else base
        self.display_name = r.field("displayName")
        self.short_name = r.field("shortName")
        self.attributes = []
        if r.field("attributes") != "-":
            for a in r.field("attributes").split(" | "):
                m = ATTRIBUTE.match(a.strip())
                if not m or m.group(2) not in ATTRIBUTE_TYPES:
                    r.refuse("attributes", "%r is not <id>:<type>=<value> of a type of %s"
                             % (a, ", ".join(ATTRIBUTE_TYPES)))
                identifier, kind, value = int(m.group(1), 16), m.group(2), m.group(3)
                if identifier in [i for i, _, _ in self.attributes]:
                    r.refuse("attributes", "0x%X is given twice" % identifier)
                values = [value] if not kind.endswith("[]") else ([] if value == "" else value.split(","))
                element = kind.rstrip("[]")
                for v in values:
                    try:
                        if element in ("I32", "U32", "Bool"):
                            n = int(v, 0)
                            low, high = (-2**31, 2**31 - 1) if element == "I32" else (0, 2**32 - 1)
                            if not low <= n <= high:
                                raise ValueError
                        elif element == "F64":
                            float(v)
                    except ValueError:
                        r.refuse("attributes", "%r is no %s value" % (v, element))
                self.attributes.append((identifier, kind, values))


def device_classes(table, standin_dir):
    """The catalogue as a constant array of qzmhwcf/deviceClasses.h."""
    rows = [DeviceClass(r) for r in unique_rows(table, "class")]
    for column, attr in (("guid", "guid"), ("productNumber", "product_number")):
        seen = {}
        for c in rows:
            value = getattr(c, attr)
            if value in seen:
                c.row.refuse(column, "%s is the value of %s too" % (value, seen[value].key))
            if value != 0:
                seen[value] = c
    index = {c.key: i for i, c in enumerate(rows)}
    for c in rows:
        if c.base is not None and (c.base not in index or c.base == c.key):
            c.row.refuse("baseClass", "%r is no other class of the table" % c.base)
    for c in rows:
        seen, at = set(), c
        while at.base is not None:
            if at.key in seen:
                c.row.refuse("baseClass", "its base classes go round in a circle")
            seen.add(at.key)
            at = rows[index[at.base]]
    out = [banner(table), """// The device-class catalogue: the configured devices take their product
// name, category and hardware from their class; the stored hardware creates
// objects of these classes and answers their queries from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <climits>

#include <qzmhwcf/qzmhwcf.h>

namespace nQZMHWCF100 {

// What the create functions of the store make of a class.
enum tDeviceClassKind : uint32_t {
"""]
    out += ["  kDeviceClass%s,\n" % upper(k) for k in KINDS]
    out.append("""};

// Resources of one type: the numbers a device of the class has.
struct tDeviceClassResources {
  int32_t type;
  const uint32_t* numbers;
  size_t count;
};

// The types of the class attributes: scalars hold one element, lists any.
enum tClassValueType : uint32_t {
  kClassValueI32, kClassValueU32, kClassValueBool, kClassValueF64, kClassValueString,
  kClassValueI32Vector, kClassValueU32Vector, kClassValueBoolVector, kClassValueF64Vector, kClassValueStringVector,
};

// A typed class attribute: its elements in the array of its element type.
struct tDeviceClassAttribute {
  uint32_t identifier;
  tClassValueType type;
  const int32_t* i32s;
  const uint32_t* u32s;            // U32 and Bool
  const double* f64s;
  const char16_t* const* strings;
  size_t count;
};

struct tDeviceClass {
  const char* key;             // the table's name of the class
  const char16_t* guid;        // the class ID, "{8-4-4-4-12}" upper case
  tDeviceClassKind kind;
  uint32_t storageClass;       // nQZVYXA100::tStorageClass
  const char16_t* nameStem;    // a new object's name: the stem and a number
  const char16_t* productName;
  uint32_t productNumber;
  const char16_t* category;
""")
    out += ["  bool %sSupported;\n" % s for s in SUPPORTS]
    out.append("""  bool simulatable;
  const tDeviceClassResources* resources;
  size_t resourceTypes;
  int32_t wkvConnector;        // -1: none
  uint32_t aiCapabilities[3];
  int32_t power;               // a draw in mW; a budget negative; 0 none
  uint32_t slots;
  const char16_t* const* hardware;  // "Key = Value" of a device section
  size_t hardwareKeys;
  int32_t baseClass;           // the index of its base class in kDeviceClasses, -1 none
  const char16_t* displayName;  // the first display name
  const char16_t* shortName;    // the second
  const tDeviceClassAttribute* attributes;
  size_t attributeCount;
};

namespace nDeviceClassData {
""")
    for c in rows:
        for t, numbers in c.resources:
            out.append("inline constexpr uint32_t %s_%d[] = {%s};\n" % (c.key, t, ", ".join("%du" % n for n in numbers)))
        if c.resources:
            out.append("inline constexpr tDeviceClassResources %s_resources[] = {%s};\n"
                       % (c.key, ", ".join("{%d, %s_%d, %d}" % (t, c.key, t, len(n)) for t, n in c.resources)))
        if c.hardware:
            out.append("inline constexpr const char16_t* %s_hardware[] = {\n%s};\n"
                       % (c.key, "".join("    %s,\n" % wide_literal(h) for h in c.hardware)))
        for n, (identifier, kind, values) in enumerate(c.attributes):
            ctype = ATTRIBUTE_TYPES[kind][1]
            if not values:
                continue
            if ctype == "const char16_t*":
                literal = ", ".join(wide_literal(v) for v in values)
            elif ctype == "double":
                literal = ", ".join(repr(float(v)) for v in values)
            elif ctype == "int32_t":
                literal = ", ".join("%d" % int(v, 0) if int(v, 0) != -2**31 else "INT32_MIN" for v in values)
            else:
                literal = ", ".join("%du" % int(v, 0) for v in values)
            out.append("inline constexpr %s %s_a%d[] = {%s};\n" % (
                "const char16_t* const" if ctype == "const char16_t*" else ctype, c.key, n, literal))
        if c.attributes:
            items = []
            for n, (identifier, kind, values) in enumerate(c.attributes):
                ctype = ATTRIBUTE_TYPES[kind][1]
                slots = ["nullptr"] * 4
                slot = {"int32_t": 0, "uint32_t": 1, "double": 2, "const char16_t*": 3}[ctype]
                if values:
                    slots[slot] = "%s_a%d" % (c.key, n)
                items.append("{0x%Xu, %s, %s, %d}" % (identifier, ATTRIBUTE_TYPES[kind][0], ", ".join(slots),
                                                      len(values)))
            out.append("inline constexpr tDeviceClassAttribute %s_attributes[] = {\n%s};\n"
                       % (c.key, "".join("    %s,\n" % i for i in items)))
    out.append("}  // namespace nDeviceClassData\n\ninline constexpr tDeviceClass kDeviceClasses[] = {\n")
    for c in rows:
        data = "nDeviceClassData::" + c.key
        out.append("    {\"%s\", %s, kDeviceClass%s, %du, %s, %s, 0x%Xu, %s,\n     %s, %s,\n     %s, %d, %d, {%s}, %d, %du,\n     %s, %d,\n     %d, %s, %s, %s, %d},\n" % (
            c.key, wide_literal(c.guid), upper(c.kind), {"kStorageClassDevice": 4, "kStorageClassChassis": 5,
                                                         "kStorageClassAccessory": 6}[c.storage_class],
            wide_literal(c.name), wide_literal(c.product_name), c.product_number, wide_literal(c.category),
            ", ".join("true" if s in c.supports else "false" for s in SUPPORTS),
            "true" if c.simulatable else "false",
            data + "_resources" if c.resources else "nullptr", len(c.resources), c.connector,
            ", ".join("%du" % n for n in c.capabilities), c.power, c.slots,
            data + "_hardware" if c.hardware else "nullptr", len(c.hardware),
            index[c.base] if c.base is not None else -1, wide_literal(c.display_name), wide_literal(c.short_name),
            data + "_attributes" if c.attributes else "nullptr", len(c.attributes)))
    out.append("""};

// The class of a product number (an abstract class has none), or of a class
// ID (ignoring case); null for none.
inline const tDeviceClass* findDeviceClass(uint32_t productNumber) {
  for (const tDeviceClass& c : kDeviceClasses)
    if (productNumber != 0 && c.productNumber == productNumber) return &c;
  return nullptr;
}
inline const tDeviceClass* findDeviceClassByGuid(tWideText guid) {
  for (const tDeviceClass& c : kDeviceClasses)
    if (namesEqual(c.guid, guid)) return &c;
  return nullptr;
}

}  // namespace nQZMHWCF100
""")
    write_if_changed(os.path.join(standin_dir, "qzmhwcf", "deviceClasses.h"), "".join(out))


GENERATES = [Generation("deviceClasses.tsv",
               device_classes,
               ["standins"],
               ["standins/qzmhwcf/deviceClasses.h"])]
