"""Writes the code of codegen/channelEnumerations.tsv."""
import os
import re

from .common import *  # noqa: F401,F403


def channel_enumerations(table, standin_dir):
    """The framework's channel enumerations, in the order of the table, and
    their names in nQZMSAI100."""
    types = {}  # type -> (comment, [(enumerator, value, note)])
    where = {}
    for r in read_table(table):
        name = r.field("type")
        if not re.match(r"t[A-Z]\w*$", name):
            r.refuse("type", "%r is no type name t..." % name)
        if name in types and list(types)[-1] != name:
            r.refuse("type", "the rows of %s stand together (the first at %s)" % (name, where[name].where()))
        comment, constants = types.setdefault(name, [None, []])
        where.setdefault(name, r)
        enumerator, note = r.field("enumerator"), r.field("note")
        if enumerator == "-":
            if r.field("value") != "-" or comment is not None or constants:
                r.refuse("enumerator", "a type's describing row comes first, once, without a value")
            types[name][0] = note
            continue
        if not re.match(r"k[A-Z]\w*$", enumerator):
            r.refuse("enumerator", "%r is no constant name k..." % enumerator)
        if enumerator in where:
            r.refuse("enumerator", "%s is given twice (and at %s)" % (enumerator, where[enumerator].where()))
        where[enumerator] = r
        constants.append((enumerator, r.number("value", -2**31, 2**31 - 1), None if note == "-" else note))
    out = [banner(table), "// Included by qzvyx/channelApi.h.\n#pragma once\n\n#include <cstdint>\n\nnamespace nQZVYXA100 {\n"]
    for name, (comment, constants) in types.items():
        if not constants:
            where[name].refuse("enumerator", "%s has no constant" % name)
        out.append("\n" + ("// %s\n" % comment if comment else "") + "enum %s : int32_t {\n" % name)
        out += ["  %s = %d,%s\n" % (e, v, "  // " + n if n else "") for e, v, n in constants]
        out.append("};\n")
    out.append("\n}  // namespace nQZVYXA100\n\nnamespace nQZMSAI100 {\n")
    out += ["using nQZVYXA100::%s;\n" % name for name in types]
    out.append("}  // namespace nQZMSAI100\n")
    write_if_changed(os.path.join(standin_dir, "qzvyx", "channelEnumerations.h"), "".join(out))

GENERATES = [Generation("channelEnumerations.tsv",
               channel_enumerations,
               ["standins"],
               ["standins/qzvyx/channelEnumerations.h"])]
