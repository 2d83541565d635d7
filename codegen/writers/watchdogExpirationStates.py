"""Writes the code of codegen/watchdogExpirationStates.tsv."""
import os

from .common import *  # noqa: F401,F403


def state_rows(table):
    rows = unique_rows(table)
    for r in rows:
        r.field("values", {"values", "-"})
        if not r["export"].startswith("Vyr"):
            r.refuse("export", "%r does not start with Vyr, so it names no framework function" % r["export"])
    return rows


def exports(table):
    return [(r["export"], r) for r in state_rows(table)]


def names(r):
    """The host arrays' names: channels, values (None without them), states."""
    prefix = r["arrays"]
    values = prefix + "ExpirValues" if r["values"] == "values" else None
    return prefix + "ExpirChans", values, prefix + "ExpirStates"


def signature(r):
    channels, values, states = names(r)
    arguments = ["VyrTaskHandle task", "LStrArrayHandle* " + channels]
    if values:
        arguments.append("UHandle* " + values)
    arguments += ["UHandle* " + states, "LStrHandle* errorText"]
    return "QZOXKAI_API int32_t %s(%s)" % (r["export"], ", ".join(arguments))


def watchdog_expiration_states(table, library_dir):
    """The declarations, and the definitions as the watchdog source includes
    them."""
    h = [banner(table), "// Included by the public header.\n\n"]
    inc = [banner(table), "// Included by source/qzoxkai/tasks/oxkwatchdog.cpp.\n\n"]
    for r in state_rows(table):
        channels, values, states = names(r)
        state = "nQZVYXA100::" + r["state"]
        h.append(signature(r) + ";\n")
        arrays = '{"%s", %s, %s, %s, "%s", %s}' % (
            channels, channels, '"%s"' % values if values else "nullptr", values or "nullptr", states, states)
        passed = "channels, values, states" if values else "channels, states"
        inc.append(
            "%s {\n  return expirationStatesExport<%s>(\n      \"%s\", task, %s, errorText,\n"
            "      [](tTask* t, const tNameVector& channels, const nQZPAL100::tVector<double>&%s,\n"
            "         const nQZPAL100::tVector<%s>& states, tStatus2& status) {\n"
            "        nQZMSAI100::%s(t, %s, status);\n      });\n}\n\n"
            % (signature(r), state, r["export"], arrays, " values" if values else "", state, r["export"][3:], passed))
    write_if_changed(os.path.join(library_dir, "watchdogExpirationStateExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "watchdogExpirationStates.inc"), "".join(inc))


GENERATES = [Generation("watchdogExpirationStates.tsv", watchdog_expiration_states, ["library"],
                        ["library/watchdogExpirationStateExports.h", "library/watchdogExpirationStates.inc"],
                        exports=exports, declarations="watchdogExpirationStateExports.h",
                        about="""Watchdog expiration states (watchdogExpirationStates.tsv): the states that
the outputs of a watchdog timer task take when its timer expires, as host arrays by
reference: channel names, (analog) values in volts or amperes, and the framework's
state values, one per channel.""")]
