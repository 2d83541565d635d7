"""Writes the code of codegen/attributeCatalogue.tsv."""
import os
import re

from .common import *  # noqa: F401,F403


# The attribute catalogue's value types: the C++ enumerator, and what the
# default and the allowed values of a row may be.
ATTRIBUTE_TYPES = {
    "u32": ("kU32", "unsigned"), "bool": ("kBool", "bool"), "i32": ("kI32", "signed32"),
    "u64": ("kU64", "unsigned64"), "i64": ("kI64", "signed64"), "f64": ("kF64", "real"), "time": ("kTime", "time"),
    "string": ("kString", "text"), "channelName": ("kChannelName", "text"),
    "scaleName": ("kScaleName", "text"), "i32Vector": ("kI32Vector", "signed32Elements"),
    "f64Vector": ("kF64Vector", "realElements"), "stringVector": ("kStringVector", "textElements"),
}
ATTRIBUTE_OWNERS = {"task": "kTask", "channel": "kChannel", "timing": "kTiming", "trigger": "kTrigger",
                    "reader": "kReader", "writer": "kWriter", "device": "kDevice"}
OBSERVABLE_TYPES = {"i32", "f64", "string", "channelName"}
INTEGER_LIMITS = {"unsigned": (0, 2**32 - 1), "bool": (0, 1), "signed32": (-2**31, 2**31 - 1),
                  "unsigned64": (0, 2**64 - 1), "signed64": (-2**63, 2**63 - 1),
                  "signed32Elements": (-2**31, 2**31 - 1)}


def integer_literal(value):
    """An int64_t literal (the smallest one has no literal of its own)."""
    return "(-9223372036854775807LL - 1)" if value == -2**63 else "%dLL" % value


def real_literal(value):
    if value != value:
        return "std::numeric_limits<double>::quiet_NaN()"
    if value in (float("inf"), float("-inf")):
        return ("" if value > 0 else "-") + "std::numeric_limits<double>::infinity()"
    return repr(float(value))


def attribute_constants(table):
    """The named identifiers of the catalogue: constant -> (identifier, row)."""
    constants = {}
    for r in read_table(table):
        name = r.field("constant")
        if name == "-":
            continue
        if not re.match(r"kAttribute[A-Z]\w*$", name):
            r.refuse("constant", "%r is no constant name kAttribute..." % name)
        if name in constants:
            r.refuse("constant", "%s names %s already" % (name, constants[name][1].where()))
        constants[name] = (r.number("identifier", 1, 2**32 - 1), r)
    return constants


def attribute_catalogue(table, standin_dir):
    """The framework's attribute catalogue: one entry per attribute, sorted."""
    rows = read_table(table)
    entries = {}
    rows_by_ident = {}
    allowed_arrays = []
    for r in rows:
        ident = r.number("identifier", 1, 2**32 - 1)
        if ident in entries:
            r.refuse("identifier", "0x%04X appears twice (and at %s)" % (ident, rows_by_ident[ident].where()))
        rows_by_ident[ident] = r
        r.field("name")
        r.field("owner", set(ATTRIBUTE_OWNERS))
        r.field("type", set(ATTRIBUTE_TYPES))
        r.field("class", {"plain", "observable"})
        if r["class"] == "observable" and r["type"] not in OBSERVABLE_TYPES:
            r.refuse("class", "a %s attribute has no observable class" % r["type"])
        r.field("commit", {"deferred", "atOnce"})
        r.field("retrieve", {"no", "yes"})
        enumerator, kind = ATTRIBUTE_TYPES[r["type"]]
        default = r["default"] or ""
        allowed = r["allowed"]

        # The range or the list of allowed values.
        has_range, lo, hi, values = False, 0.0, 0.0, []
        if kind == "bool":
            values = [0, 1]
        if allowed != "-":
            if kind == "time":
                r.refuse("allowed", "a time allows any value (-)")
            if ".." in allowed:
                if kind.startswith("text") or kind == "bool":
                    r.refuse("allowed", "a range needs a numeric kind")
                lo_text, hi_text = allowed.split("..", 1)
                try:
                    has_range, lo, hi = True, float(lo_text), float(hi_text)
                except ValueError:
                    r.refuse("allowed", "%r is no range min..max" % allowed)
                if not lo <= hi:
                    r.refuse("allowed", "the range %s is empty" % allowed)
            else:
                if kind not in INTEGER_LIMITS or kind == "bool":
                    r.refuse("allowed", "allowed values need an integer kind")
                try:
                    values = [int(v, 0) for v in allowed.split("|")]
                except ValueError:
                    r.refuse("allowed", "%r is no list of integers v1|v2|..." % allowed)
                if len(set(values)) != len(values):
                    r.refuse("allowed", "an allowed value appears twice")
        if kind in INTEGER_LIMITS:
            low, high = INTEGER_LIMITS[kind]
            if any(not low <= v <= high for v in values) or (has_range and not float(low) <= lo <= hi <= float(high)):
                r.refuse("allowed", "allowed values beyond the type")

        # The default, which must be allowed.
        integer, real, text = 0, 0.0, None
        if kind.endswith("Elements"):
            if default not in ("", "-"):
                r.refuse("default", "vectors start empty (-)")
        elif kind == "time":
            if default not in ("", "0"):
                r.refuse("default", "a time starts at 0")
        elif kind.startswith("text"):
            text = default
        elif kind == "real":
            try:
                real = float(default)
            except ValueError:
                r.refuse("default", "%r is no number" % default)
            if has_range and not lo <= real <= hi:
                r.refuse("default", "the default is out of range")
        else:
            if kind == "bool":
                if default not in ("true", "false", "0", "1"):
                    r.refuse("default", "a Boolean default is true or false")
                integer = 1 if default in ("true", "1") else 0
            else:
                integer = r.number("default")
            low, high = INTEGER_LIMITS[kind]
            if not low <= integer <= min(high, 2**63 - 1):
                r.refuse("default", "the default is beyond the type")
            if (values and integer not in values) or (has_range and not lo <= integer <= hi):
                r.refuse("default", "the default is not allowed")

        filter_levels = 1 if r.field("filter") == "-" else r.number("filter", 0, 2**32 - 1)
        allowed_name = "nullptr"
        if values:
            allowed_name = "kAllowed%04X" % ident
            allowed_arrays.append("const int64_t %s[] = {%s};\n"
                                  % (allowed_name, ", ".join(integer_literal(v) for v in values)))
        entries[ident] = (
            "    {0x%04X, \"%s\", tAttributeOwnerKind::%s, tAttributeValueType::%s, "
            "%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %d, 0x%X},\n"
            % (ident, r["name"], ATTRIBUTE_OWNERS[r["owner"]], enumerator,
               "true" if r["class"] == "observable" else "false",
               "true" if r["commit"] == "atOnce" else "false",
               "true" if r["retrieve"] == "yes" else "false",
               integer_literal(integer), real_literal(real), "nullptr" if text is None else wide_literal(text),
               "true" if has_range else "false", real_literal(lo), real_literal(hi),
               allowed_name, len(values), filter_levels))
    if not entries:
        refuse_table(table, "the catalogue needs a row")
    out = [banner(table),
           "// Included by the framework's attribute catalogue, inside its namespace.\n\n"]
    out += allowed_arrays
    out.append("\nconst tAttributeCatalogueEntry kAttributeCatalogue[] = {\n")
    out += [entries[k] for k in sorted(entries)]
    out.append("};\n")
    write_if_changed(os.path.join(standin_dir, "qzvyx", "attributeCatalogue.inc"), "".join(out))

    ids = [banner(table), "// The attribute identifiers code names (the catalogue's constant column).\n"
           "#pragma once\n\n#include <cstdint>\n\nnamespace nQZMSAI100 {\n\n"]
    ids += ["inline constexpr uint32_t %s = 0x%04X;\n" % (name, ident)
            for name, (ident, _) in attribute_constants(table).items()]
    ids.append("\n}  // namespace nQZMSAI100\n")
    write_if_changed(os.path.join(standin_dir, "qzvyx", "attributeIdentifiers.h"), "".join(ids))

GENERATES = [Generation("attributeCatalogue.tsv",
               attribute_catalogue,
               ["standins"],
               ["standins/qzvyx/attributeCatalogue.inc", "standins/qzvyx/attributeIdentifiers.h"])]
