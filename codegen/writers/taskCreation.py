"""Writes the code of codegen/taskCreation.tsv."""

from .arguments import parse_arguments, taskless_export, write_exports
from .common import *  # noqa: F401,F403

TASK_KINDS = {"name", "ref", "cleanup", "cleanup32", "context", "taskOut", "f64i", "u32", "strings", "u32array"}
# The arguments of which the frame makes something, one of each at most.
ROLES = {"ref": "ref", "cleanup": "cleanup", "cleanup32": "cleanup", "context": "context", "taskOut": "taskOut"}
# The values of `call` that are no argument.
DERIVED = {"registrar", "none", "location"}


class Creator:
    """A row, checked: its arguments and what the creator receives."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        self.traced = r.field("traced")
        self.text = r.field("text", {"error", "any", "none"})
        creator = r.field("creator")
        self.refusal = creator[len("refuse:"):] if creator.startswith("refuse:") else None
        self.creator = None if self.refusal else creator
        if self.refusal is not None and not self.refusal.startswith("kError"):
            r.refuse("creator", "a refusal names its status constant (refuse:kError...), not %r" % self.refusal)
        self.args = parse_arguments(r, "arguments", TASK_KINDS)
        by_name = {a.name: a for a in self.args}
        by_kind = {}
        for a in self.args:
            role = ROLES.get(a.kind)
            if role is not None:
                if role in by_kind:
                    r.refuse("arguments", "two %s arguments: %s and %s" % (role, by_kind[role].token, a.token))
                by_kind[role] = a
        names = [a for a in self.args if a.kind == "name"]
        if not names:
            r.refuse("arguments", "no name argument: the error text names the task by the first")
        self.name = names[0]
        self.ref = by_kind.get("ref")
        self.cleanup = by_kind.get("cleanup")
        self.context = by_kind.get("context")
        self.task_out = by_kind.get("taskOut")

        self.line = r.source_line(optional=True)
        raises = self.task_out is not None or self.refusal is not None
        if raises and self.line is None:
            r.refuse("line", "a row with a taskOut argument or a refusal gives the line of its code")
        if not raises and self.line is not None:
            r.refuse("line", "only a row with a taskOut argument or a refusal raises a code of its own")

        call = r.field("call")
        self.call = [] if call == "-" else call.split()
        if self.refusal is not None and self.call:
            r.refuse("call", "a refusal calls nothing (-)")
        if self.creator is not None and not self.call:
            r.refuse("call", "the creator's arguments are missing")
        for c in self.call:
            if c not in DERIVED and c not in by_name:
                r.refuse("call", "%r is neither an argument nor one of %s" % (c, ", ".join(sorted(DERIVED))))
            if c in by_name and by_name[c].kind in ROLES:
                r.refuse("call", "%s is a %s argument: the creator receives what is made of it" % (c, by_name[c].kind))
        if "registrar" in self.call and self.ref is None:
            r.refuse("call", "a registrar needs a ref argument")
        if "location" in self.call and self.context is None:
            r.refuse("call", "a location needs a context argument")
        if self.refusal is None:
            for a in self.args:
                if a.kind in ("name", "strings", "u32array", "u32", "f64i") and a.name not in self.call:
                    r.refuse("call", "the argument %s reaches no creator" % a.name)
        if self.traced == "-" and any(not a.traced for a in self.args):
            r.refuse("arguments", "brackets mark untraced arguments of a traced row; this row traces none")

        returns = r.field("returns")
        self.returns = [] if returns == "-" else returns.split()
        for name in self.returns:
            a = by_name.get(name)
            if a is None or a.kind not in ("taskOut", "name"):
                r.refuse("returns", "%r is no taskOut or name argument" % name)
        if self.task_out is not None and self.task_out.name not in self.returns:
            r.refuse("returns", "the taskOut argument %s is traced among the returns" % self.task_out.name)

    def work(self):
        """The body of the frame's work."""
        lines = []
        if self.refusal is not None:
            return ["raiseTaskError(status, %s, %d);" % (self.refusal, self.line)]
        out = self.task_out
        if out is not None:
            lines += ["if (!%s) {" % out.name,
                      "  raiseTaskError(status, kErrorNullOutput, %d);" % self.line,
                      "  return;", "}"]
        for a in self.args:
            lines += a.conversion()
        if "location" in self.call:
            lines += ["tCaseInsensitiveWString location;", "storeLocation(%s, location, status);" % self.context.name]
        if "registrar" in self.call:
            mode = ("registrationMode(%s)" % self.cleanup.name) if self.cleanup else "kRegisterWithCleanup"
            lines.append("tTaskRegistrationCallback registrar(%s, %s);" % (self.ref.name, mode))
        by_name = {a.name: a for a in self.args}
        values = []
        for c in self.call:
            values.append({"registrar": "&registrar", "none": "nullptr", "location": "location.str()"}.get(c)
                          or by_name[c].value())
        lines.append("nQZMSAI100::tTask* task = nullptr;")
        lines.append("nQZMSAI100::%s(%s);" % (self.creator, ", ".join(["task"] + values + ["status"])))
        if out is not None:
            lines.append("*%s = reinterpret_cast<uint64_t>(task);" % out.name)
            lines.append("if (status.isNotFatal() && %s) wideStringToHostString(%s, %s, status);"
                         % (self.name.name, self.name.value(), self.name.name))
        if self.text == "any":
            lines.append("reportWarning(status, nullptr, %s, errorText);" % self.name.name)
        return lines

    def result_traces(self):
        by_name = {a.name: a for a in self.args}
        traces = []
        for name in self.returns:
            a = by_name[name]
            traces.append(a.result_trace() if a.kind == "taskOut" else "results.text(\"%s\", %s);" % (name, name))
        return traces


def creators(table):
    return [Creator(r) for r in unique_rows(table)]


def exports(table):
    return [(c.export, c.row) for c in creators(table)]


def task_creation(table, library_dir):
    """The task creators: their declarations and their bodies, each the frame
    without a task lock around one creation."""
    includes = ("#include <qzoxkai_nr_mbcs.h>\n#include <qzvyx/taskApi.h>\n\n"
                "#include \"hostbinding/hostStrings.h\"\n#include \"source/qzoxkai/tasks/oxktaskArguments.h\"\n\n"
                "using namespace nQZOXKAI100;\n\n")
    write_exports(table, library_dir, "taskCreationExports", includes, (creator_export(c) for c in creators(table)))


def creator_export(c):
    """A creator's declaration and definition."""
    params = [a.host_parameter() for a in c.args] + ([] if c.text == "none" else ["LStrHandle* errorText"])
    traced = c.traced != "-"
    return taskless_export(
        c.export, params, c.traced if traced else None, c.name.name,
        "nullptr" if c.text == "none" else "errorText",
        [a.trace() for a in c.args if a.trace()] if traced else [], c.work(), c.result_traces())


GENERATES = [Generation("taskCreation.tsv",
               task_creation,
               ["library"],
               ["library/taskCreationExports.h", "library/taskCreationExports.cpp"],
               exports=exports,
               declarations="taskCreationExports.h",
               about="""The creators (taskCreation.tsv): the plain task in its versions (the hostContext
forms take the store of the host context; the remoteTarget forms a location of their
own), dummy tasks, the switch scan list, watchdog timer tasks (the 1620 form with
the time-out and the states, one per line of the named lines, that the device's
digital lines take when the timer expires), tasks from the configuration assistant,
from a configuration text or from INI text, and the refused remote-session form.
VyrCreateTask and VyrCreateSwitchScanlist hand out the task pointer and the
completed name instead of registering a refnum.""")]
