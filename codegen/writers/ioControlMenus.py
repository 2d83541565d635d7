"""Writes the I/O controls' right-click menus of codegen/ioControlMenus.tsv and
the actions of their items of codegen/ioControlMenuActions.tsv."""
import os
import re

from .common import *  # noqa: F401,F403

TERMS = {"": "kMenuTermNone", "E": "kMenuTermE", "R": "kMenuTermR"}


def f_parts(r):
    """The f column as a base number and a term."""
    m = re.fullmatch(r"(\d+)?(?:\+?([ER]))?", r.field("f"))
    if not m or (m.group(1) is None and m.group(2) is None):
        r.refuse("f", "%r is neither a number, a term (E, R) nor number+term" % r["f"])
    return int(m.group(1) or 0), m.group(2) or ""


def io_control_menus(table, library_dir):
    out = [banner(table), "// Included by source/qzoxkai/currentGen/oxknameControl.cpp.\n\n",
           "inline constexpr tMenuItemRow kMenuItemRows[] = {\n"]
    for r in read_table(table):
        group = r.field("group", {"A", "B"})
        label = r.field("label")
        label_entry = 0 if label == "-" else r.number("label", 27, 34)
        base, term = f_parts(r)
        out.append('    {"%s", %s, %d, %d, %d, %s, %d, %d},\n' % (
            r.field("type"), "kMenuGroupA" if group == "A" else "kMenuGroupB", label_entry, r.number("id", 0),
            base, TERMS[term], r.number("l", 0), r.number("u", 0)))
    out.append("};\n")
    write_if_changed(os.path.join(library_dir, "ioControlMenus.inc"), "".join(out))


def io_control_menu_actions(table, library_dir):
    out = [banner(table), "// Included by source/qzoxkai/currentGen/oxknameControl.cpp.\n\n",
           "inline constexpr tMenuActionRow kMenuActionRows[] = {\n"]
    kinds = {"control": "kMenuUrlControl", "assistant": "kMenuUrlAssistant", "host": "kMenuUrlHost"}
    for r in unique_rows(table, "id"):
        url = r.field("url", set(kinds))
        template = r.field("template")
        if (template == "-") != (url == "host"):
            r.refuse("template", "a template runs exactly when the url is not host")
        out.append('    {%d, %s, %s},\n' % (r.number("id", 0), "nullptr" if template == "-" else '"%s"' % template,
                                           kinds[url]))
    out.append("};\n")
    write_if_changed(os.path.join(library_dir, "ioControlMenuActions.inc"), "".join(out))


GENERATES = [
    Generation("ioControlMenus.tsv", io_control_menus, ["library"], ["library/ioControlMenus.inc"]),
    Generation("ioControlMenuActions.tsv", io_control_menu_actions, ["library"], ["library/ioControlMenuActions.inc"]),
]
