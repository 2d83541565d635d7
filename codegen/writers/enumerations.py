"""Writes the code of codegen/enumerations.tsv."""
import os
import re

from .common import *  # noqa: F401,F403


def enumeration_types(table):
    """The types in the order of the table: type -> (comment, [(enumerator,
    value, name, note)]); a value given as an earlier row's constant is that
    row's value."""
    types = {}
    where = {}
    values = {}
    for r in read_table(table):
        name = r.field("type")
        if not re.match(r"t[A-Z]\w*$", name):
            r.refuse("type", "%r is no type name t..." % name)
        if name in types and list(types)[-1] != name:
            r.refuse("type", "the rows of %s stand together (the first at %s)" % (name, where[name].where()))
        comment, constants = types.setdefault(name, [None, []])
        where.setdefault(name, r)
        enumerator, note, text = r.field("enumerator"), r.field("note"), r.field("name")
        if enumerator == "-":
            if r.field("value") != "-" or text != "-" or comment is not None or constants:
                r.refuse("enumerator", "a type's describing row comes first, once, without a value")
            types[name][0] = note
            continue
        if not re.match(r"k[A-Z]\w*$", enumerator):
            r.refuse("enumerator", "%r is no constant name k..." % enumerator)
        if enumerator in where:
            r.refuse("enumerator", "%s is given twice (and at %s)" % (enumerator, where[enumerator].where()))
        where[enumerator] = r
        given = r.field("value")
        if given.startswith("k"):
            if given not in values:
                r.refuse("value", "%s is no constant of an earlier row" % given)
            value = values[given]
        else:
            value = r.number("value", -2**31, 2**31 - 1)
        values[enumerator] = value
        if text != "-" and not re.match(r"[A-Za-z0-9]+$", text):
            r.refuse("name", "%r is no name of a value" % text)
        if text != "-" and any(t == text for _, _, t, _ in constants):
            r.refuse("name", "%s names another value of %s already" % (text, name))
        constants.append((enumerator, value, None if text == "-" else text, None if note == "-" else note))
    for name, (comment, constants) in types.items():
        if not constants:
            where[name].refuse("enumerator", "%s has no constant" % name)
    return types


def names_array(type_name):
    """The array of a type's named values: tTimestampEvent gives kTimestampEventNames."""
    return "k%sNames" % type_name[1:]


def enumerations(table, standin_dir):
    """The framework's enumerations, in the order of the table, named in
    nQZMSAI100 too, and the names of the values that have one."""
    types = enumeration_types(table)
    out = [banner(table), "// Included by qzvyx/enums.h.\n#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\n"
           "namespace nQZVYXA100 {\n"]
    for name, (comment, constants) in types.items():
        out.append("\n" + ("// %s\n" % comment if comment else "") + "enum %s : int32_t {\n" % name)
        out += ["  %s = %d,%s\n" % (e, v, "  // " + n if n else "") for e, v, _, n in constants]
        out.append("};\n")
    out.append("\n// A value's name in configuration texts and traces.\n"
               "struct tEnumerationName {\n  const char* name;\n  const char16_t* wideName;\n  int32_t value;\n};\n")
    for name, (_, constants) in types.items():
        named = [(e, t) for e, _, t, _ in constants if t]
        if named:
            out.append("inline constexpr tEnumerationName %s[] = {\n" % names_array(name))
            out += ["    {\"%s\", u\"%s\", %s},\n" % (t, t, e) for e, t in named]
            out.append("};\n")
    out.append("\n// The name of a value among `names`; empty text for one without.\n"
               "template <size_t N>\nconstexpr const char* enumerationName(const tEnumerationName (&names)[N], int32_t value) {\n"
               "  for (const tEnumerationName& named : names)\n    if (named.value == value) return named.name;\n"
               "  return \"\";\n}\n")
    out.append("\n}  // namespace nQZVYXA100\n\nnamespace nQZMSAI100 {\n")
    out += ["using nQZVYXA100::%s;\n" % name for name in types]
    out.append("}  // namespace nQZMSAI100\n")
    write_if_changed(os.path.join(standin_dir, "qzvyx", "enumerations.h"), "".join(out))


GENERATES = [Generation("enumerations.tsv",
               enumerations,
               ["standins"],
               ["standins/qzvyx/enumerations.h"])]
