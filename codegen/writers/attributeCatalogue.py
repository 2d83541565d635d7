"""Writes the code of codegen/attributeCatalogue.tsv."""
import os

from .common import *  # noqa: F401,F403


# The attribute catalogue's value types: the C++ enumerator, and what the
# default and the allowed values of a row may be.
ATTRIBUTE_TYPES = {
    "u32": ("kU32", "unsigned"), "bool": ("kBool", "bool"), "i32": ("kI32", "signed32"),
    "u64": ("kU64", "unsigned64"), "i64": ("kI64", "signed64"), "f64": ("kF64", "real"),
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


def attribute_catalogue(table, standin_dir):
    """The framework's attribute catalogue: one entry per attribute, sorted."""
    rows = read_table(table)
    entries = {}
    allowed_arrays = []
    for r in rows:
        where = "%s: attribute %s" % (table, r["identifier"])
        ident = int(r["identifier"], 16)
        if ident in entries or not 0 < ident < 2**32:
            sys.exit("%s appears twice or is out of range" % where)
        if r["owner"] not in ATTRIBUTE_OWNERS or r["type"] not in ATTRIBUTE_TYPES:
            sys.exit("%s: unknown owner or type" % where)
        if r["class"] not in ("plain", "observable"):
            sys.exit("%s: class is plain or observable" % where)
        if r["class"] == "observable" and r["type"] not in OBSERVABLE_TYPES:
            sys.exit("%s: a %s attribute has no observable class" % (where, r["type"]))
        if r["commit"] not in ("deferred", "atOnce") or r["retrieve"] not in ("no", "yes"):
            sys.exit("%s: commit is deferred or atOnce, retrieve no or yes" % where)
        enumerator, kind = ATTRIBUTE_TYPES[r["type"]]
        default = r["default"] or ""
        allowed = r["allowed"]

        # The range or the list of allowed values.
        has_range, lo, hi, values = False, 0.0, 0.0, []
        if kind == "bool":
            values = [0, 1]
        if allowed != "-":
            if ".." in allowed:
                if kind.startswith("text") or kind == "bool":
                    sys.exit("%s: a range needs a numeric kind" % where)
                lo_text, hi_text = allowed.split("..")
                has_range, lo, hi = True, float(lo_text), float(hi_text)
                if not lo <= hi:
                    sys.exit("%s: empty range" % where)
            else:
                if kind not in INTEGER_LIMITS or kind == "bool":
                    sys.exit("%s: allowed values need an integer kind" % where)
                values = [int(v, 0) for v in allowed.split("|")]
                if len(set(values)) != len(values):
                    sys.exit("%s: an allowed value appears twice" % where)
        if kind in INTEGER_LIMITS:
            low, high = INTEGER_LIMITS[kind]
            if any(not low <= v <= high for v in values) or (has_range and not float(low) <= lo <= hi <= float(high)):
                sys.exit("%s: allowed values beyond the type" % where)

        # The default, which must be allowed.
        integer, real, text = 0, 0.0, None
        if kind.endswith("Elements"):
            if default not in ("", "-"):
                sys.exit("%s: vectors start empty (-)" % where)
        elif kind.startswith("text"):
            text = default
        elif kind == "real":
            real = float(default)
            if has_range and not lo <= real <= hi:
                sys.exit("%s: the default is out of range" % where)
        else:
            if kind == "bool":
                if default not in ("true", "false", "0", "1"):
                    sys.exit("%s: a Boolean default is true or false" % where)
                integer = 1 if default in ("true", "1") else 0
            else:
                integer = int(default, 0)
            low, high = INTEGER_LIMITS[kind]
            if not low <= integer <= min(high, 2**63 - 1):
                sys.exit("%s: the default is beyond the type" % where)
            if (values and integer not in values) or (has_range and not lo <= integer <= hi):
                sys.exit("%s: the default is not allowed" % where)

        allowed_name = "nullptr"
        if values:
            allowed_name = "kAllowed%04X" % ident
            allowed_arrays.append("const int64_t %s[] = {%s};\n"
                                  % (allowed_name, ", ".join(integer_literal(v) for v in values)))
        entries[ident] = (
            "    {0x%04X, \"%s\", tAttributeOwnerKind::%s, tAttributeValueType::%s, "
            "%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %d},\n"
            % (ident, r["name"], ATTRIBUTE_OWNERS[r["owner"]], enumerator,
               "true" if r["class"] == "observable" else "false",
               "true" if r["commit"] == "atOnce" else "false",
               "true" if r["retrieve"] == "yes" else "false",
               integer_literal(integer), real_literal(real), "nullptr" if text is None else wide_literal(text),
               "true" if has_range else "false", real_literal(lo), real_literal(hi),
               allowed_name, len(values)))
    if not entries:
        sys.exit("%s: the catalogue needs a row" % table)
    out = [banner(table),
           "// Included by the framework's attribute catalogue, inside its namespace.\n\n"]
    out += allowed_arrays
    out.append("\nconst tAttributeCatalogueEntry kAttributeCatalogue[] = {\n")
    out += [entries[k] for k in sorted(entries)]
    out.append("};\n")
    write_if_changed(os.path.join(standin_dir, "qzvyx", "attributeCatalogue.inc"), "".join(out))
