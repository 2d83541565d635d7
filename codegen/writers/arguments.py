"""The argument language of the export tables, written once for every family
whose rows list host arguments (channel creation, task creation, timing).

An `arguments` column holds one token per host argument, in host order:

    name:kind[:detail...]

`name` is the host's parameter name, which is also the traced name; written
in brackets, `[name]:kind`, the argument is passed on but not traced. The kind
says the host type, how the argument is traced and what the callee receives
(KINDS below); a family allows the kinds that its frame can convert.

    name:f64            a double (kTraceF64)
    name:f64i           a double traced as an interval (kTraceF64Interval)
    name:i32[:Type]     an int32_t (kTraceI32), passed as the framework's enumeration Type when given
    name:u32[:Type]     a uint32_t (kTraceU32), likewise
    name:u64            a uint64_t (kTraceU64)
    name:ticks          a uint32_t tick count, traced as kTraceF64 over its own 4 bytes
    name:bool           a 32-bit flag (kTraceBool), passed as unsigned long
    name:enum:Attr:Type a 32-bit enumeration of the framework's Type, traced as the pair of the
                        attribute identifier Attr (a named constant of the attribute catalogue) and the value
    name:string         a host string, passed as converted
    name:scale          a host string, trimmed at both ends (custom scale names, single names)
    name:terminal:Attr  a host string that names one terminal at most, white space removed; two
                        or more names are refused naming the attribute Attr (a named constant of the
                        attribute catalogue) and the count
    name:f64array       a host array of doubles, passed as a vector (a null array as an empty one);
                        traced as "name.size" and its first 8 elements when it is there
    name:name           a host string converted and white-space filtered
    name:text           a host string converted only (no filter, no trim)
    name:names          the same, split into names with their ranges expanded
    name:trimmed        a host string converted and trimmed at both ends
    name:u32wide        a uint32_t (kTraceU32) widened to the framework's uint64_t
    name:label:Table    an int32_t traced as its text label of codegen/signalLabels.tsv (table Table)
    name:strings        a host string array, passed as a vector of names
    name:u32array       a host array of 32-bit values, passed as a vector of int32_t (kTraceI32Array)
    name:ref            the host's reference of the refnum a new task is registered under (kTraceReference)
    name:cleanup        a one-byte auto-cleanup flag (kTraceBool): the registration's mode
    name:cleanup32      the same as four bytes
    name:context        the host context (uint32_t*, never traced): the store location
    name:taskOut        a uint64_t* that receives the new task (traced among the returns as "*name")
    name:refnum         a task refnum (RefnumCookie)
    name:handle         a host string passed on as the caller's handle (traced as text)
    name:handleOut      a host string handle written back (traced as text among the returns)
    name:enumAs:Attr    a 32-bit enumeration traced as the pair of the identifier Attr (a constant of
                        the including source, or qualified) and the value
    name:appRef         the host application's reference (uint32_t*), traced as the pointer it is
    name:scaleOut       a host string that receives a created scale's name (traced among the returns)
    name:byte           a one-byte Boolean (kTraceBool, one byte), widened to uint32_t unchanged
    name:wide           a host string converted (one trailing NUL dropped) and trimmed of the six
                        white-space characters at both ends, passed as its wide string
    name:wideAsIs       the same, not trimmed
    name:points         a host array of doubles that receives the callee's vector (traced among
                        the returns as "name.size" and its first 8 elements when it is there)
    name:flagOut        a one-byte Boolean output (uint8_t*): the callee sets a local uint32_t
                        (preset 0), and the caller's byte becomes 1 for any value that is not 0
                        (traced among the returns as "*name", kTraceBool, when the pointer is there)
    name:f64out         a double output (double*) handed on as the caller's pointer (traced among
                        the returns as "*name" when the pointer is there)
    name:stringsOut     a host string array output (the caller's array handle variable), which
                        receives the callee's vector of names whole, or is left as it was (traced
                        among the returns as "name.size" and its first 5 elements)
    name:i32points      the same of 32-bit integers
    name:ulabel:Table[:Type]  a uint32_t traced as its text label of the family's label table Table
                        (the empty text without one), passed as the framework's enumeration Type when given
    name:u32As:Attr     a uint32_t traced as the pair of the identifier Attr and the value
    name:f64ref         a double* handed on as it is; what it holds is traced as "*name" (no
                        bytes for a null pointer)

Types without "::" are the framework's enumerations of nQZVYXA100.
"""
import os
import re

from .common import *  # noqa: F401,F403

_IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*$")
_CONSTANT = re.compile(r"k[A-Z][A-Za-z0-9_]*$")
_TYPE = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")


class Kind:
    """What a kind of host argument is: its C type, its trace, its
    conversion into a local and the value the callee receives. {n} stands for
    the argument's name, {t} for its framework type, {a} for its attribute."""

    def __init__(self, host, trace=None, convert=(), value="{n}", details=0, typed=False, result=None,
                 attributed=False):
        self.host, self.trace, self.convert, self.value = host, trace, convert, value
        self.details = details  # the number of detail fields required
        self.typed = typed      # an optional framework type as the last detail
        self.result = result    # traced among the returns instead of the parameters
        self.attributed = attributed  # the first detail names an attribute of the catalogue


_SCALAR = "params.scalar(\"{n}\", {n}, %s);"
_TEXT = "params.text(\"{n}\", {n});"
KINDS = {
    "f64": Kind("double", _SCALAR % "kTraceF64"),
    "f64i": Kind("double", _SCALAR % "kTraceF64Interval"),
    "i32": Kind("int32_t", _SCALAR % "kTraceI32", typed=True),
    "u32": Kind("uint32_t", _SCALAR % "kTraceU32", typed=True),
    "u64": Kind("uint64_t", _SCALAR % "kTraceU64"),
    "bool": Kind("uint32_t", _SCALAR % "kTraceBool"),
    "ticks": Kind("uint32_t", _SCALAR % "kTraceF64"),
    "enum": Kind("int32_t", "params.enumeration(\"{n}\", nQZMSAI100::{a}, {n});", details=2, attributed=True),
    "string": Kind("LStrHandle", _TEXT, ["tWideString {n}_ = creationString({n}, status, {l});"], "{n}_"),
    "scale": Kind("LStrHandle", _TEXT, ["tWideString {n}_ = trimmedCreationString({n}, status, {l});"], "{n}_"),
    "terminal": Kind("LStrHandle", _TEXT,
                     ["tWideString {n}_ = singleTerminalString(nQZMSAI100::{a}, {n}, status, {l});"],
                     "{n}_", details=1, attributed=True),
    "f64array": Kind("UHandle", "params.numericArray(\"{n}\", {n}, 1, 8, kTraceF64Array);",
                     ["std::vector<double> {n}_ = creationReals({n}, status);"], "{n}_"),
    "name": Kind("LStrHandle", _TEXT, ["tCaseInsensitiveWString {n}_;", "filteredName({n}, {n}_, status);"],
                 "{n}_.str()"),
    "text": Kind("LStrHandle", _TEXT, ["tCaseInsensitiveWString {n}_;", "hostStringToWideString({n}, {n}_, status);"],
                 "{n}_.str()"),
    "names": Kind("LStrHandle", _TEXT, ["tNameVector {n}_;", "filteredNames({n}, {n}_, status);"], "{n}_"),
    "trimmed": Kind("LStrHandle", _TEXT, ["tCaseInsensitiveWString {n}_;", "trimmedName({n}, {n}_, status);"],
                    "{n}_.str()"),
    "u32wide": Kind("uint32_t", _SCALAR % "kTraceU32", value="uint64_t({n})"),
    "label": Kind("int32_t", "traceLabel(params, \"{n}\", {d}Label({n}));", details=1),
    "strings": Kind("LStrArrayHandle", "params.stringArray(\"{n}\", reinterpret_cast<UHandle>({n}));",
                    ["tNameVector {n}_;", "hostNames({n}, {n}_, status);"], "{n}_"),
    "u32array": Kind("UHandle", "params.numericArray(\"{n}\", {n}, 1, 4, kTraceI32Array);",
                     ["tI32Vector {n}_;", "hostI32Values({n}, {n}_, status);"], "{n}_"),
    "ref": Kind("uint64_t", _SCALAR % "kTraceReference"),
    "cleanup": Kind("uint8_t", _SCALAR % "kTraceBool"),
    "cleanup32": Kind("uint32_t", _SCALAR % "kTraceBool"),
    "context": Kind("uint32_t*"),
    "taskOut": Kind("uint64_t*", result="if ({n}) results.scalar(\"*{n}\", *{n}, kTraceU32);"),
    "refnum": Kind("RefnumCookie"),
    "handle": Kind("LStrHandle", _TEXT),
    "handleOut": Kind("LStrHandle", result="results.text(\"{n}\", {n});"),
    "enumAs": Kind("int32_t", "params.enumeration(\"{n}\", {d}, {n});", details=1),
    "appRef": Kind("uint32_t*", _SCALAR % "kTraceReference"),
    "scaleOut": Kind("LStrHandle", result="results.text(\"{n}\", {n});"),
    "byte": Kind("uint8_t", _SCALAR % "kTraceBool", value="uint32_t({n})"),
    "wide": Kind("LStrHandle", _TEXT, ["tCaseInsensitiveWString {n}_;", "trimmedWideString({n}, {n}_, status);"],
                 "{n}_.str()"),
    "wideAsIs": Kind("LStrHandle", _TEXT, ["tCaseInsensitiveWString {n}_;", "hostStringToWideString({n}, {n}_, status);"],
                     "{n}_.str()"),
    "points": Kind("UHandle", result="results.numericArray(\"{n}\", {n}, 1, 8, kTraceF64Array);",
                   convert=["std::vector<double> {n}_;"], value="{n}_"),
    "flagOut": Kind("uint8_t*", result="if ({n}) results.scalar(\"*{n}\", *{n}, kTraceBool);",
                    convert=["uint32_t {n}_ = 0;"], value="{n}_"),
    "f64out": Kind("double*", result="if ({n}) results.scalar(\"*{n}\", *{n}, kTraceF64);"),
    "stringsOut": Kind("LStrArrayHandle*",
                       result="if ({n}) results.stringArray(\"{n}\", reinterpret_cast<UHandle>(*{n}));",
                       convert=["std::vector<std::u16string> {n}_;"], value="{n}_"),
    "i32points": Kind("UHandle", result="results.numericArray(\"{n}\", {n}, 1, 4, kTraceI32Array);",
                      convert=["std::vector<int32_t> {n}_;"], value="{n}_"),
    "ulabel": Kind("uint32_t", "traceLabel(params, \"{n}\", {d}Label(int32_t({n})));", details=1, typed=True),
    "u32As": Kind("uint32_t", "params.enumeration(\"{n}\", {d}, int32_t({n}));", details=1),
    "f64ref": Kind("double*", "params.scalar(\"*{n}\", {n} ? {n} : &kUnreadResult, {n} ? 8 : 0, kTraceF64);"),
}
# The kinds a host string or array stands behind: converted before the call.
CONVERTED = {k for k, v in KINDS.items() if v.convert}
# The kinds converted into a string of their own, whose allocation failure
# names the source line the family gives it ({l} in the conversion).
STRING_KINDS = {k for k, v in KINDS.items() if any("{l}" in c for c in v.convert)}


class Argument:
    def __init__(self, row, column, token, name, kind, details, traced):
        self.row, self.column, self.token = row, column, token
        self.name, self.kind, self.details, self.traced = name, kind, details, traced
        form = KINDS[kind]
        self.form = form
        self.line = None  # the source line of a failed string ({l}), set by the family's writer
        self.attribute = details[0] if form.attributed else None
        self.type = None
        if kind == "enum":
            self.type = details[1]
        elif form.typed and len(details) > form.details:
            self.type = details[form.details]

    def refuse(self, message):
        self.row.refuse(self.column, "%s: %s" % (self.token, message))

    def _fill(self, text):
        detail = self.details[0] if self.details else None
        return text.format(n=self.name, a=self.attribute, t=self.framework_type(), l=self.line, d=detail)

    def framework_type(self):
        if self.type is None:
            return None
        return self.type if "::" in self.type else "nQZVYXA100::" + self.type

    def host_parameter(self):
        return "%s %s" % (self.form.host, self.name)

    def trace(self):
        """The parameter trace statement, or None."""
        if not self.traced or self.form.trace is None:
            return None
        return self._fill(self.form.trace)

    def result_trace(self):
        return self._fill(self.form.result) if self.form.result else None

    def conversion(self):
        return [self._fill(line) for line in self.form.convert]

    def value(self):
        """What the callee receives."""
        value = self._fill(self.form.value)
        return "%s(%s)" % (self.framework_type(), value) if self.type else value


def parse_arguments(row, column, allowed_kinds):
    """The arguments of a row's column, checked: known kinds of the family,
    the details each needs, names that are identifiers and given once."""
    text = row.get(column)
    if text is None:
        row.refuse(column, "no such column")
    if text.strip() in ("", "-"):
        return []
    out = []
    seen = {}
    for token in text.split():
        parts = re.split(r"(?<!:):(?!:)", token)  # "::" belongs to a type name
        name, traced = parts[0], True
        if name.startswith("[") and name.endswith("]"):
            name, traced = name[1:-1], False
        if not _IDENTIFIER.match(name):
            row.refuse(column, "%s: the name %r is no identifier" % (token, name))
        if len(parts) < 2:
            row.refuse(column, "%s: no kind (name:kind)" % token)
        kind, details = parts[1], parts[2:]
        if kind not in KINDS:
            row.refuse(column, "%s: unknown kind %r (this table's kinds: %s)"
                       % (token, kind, ", ".join(sorted(allowed_kinds))))
        if kind not in allowed_kinds:
            row.refuse(column, "%s: the kind %r is not one of this table's (%s)"
                       % (token, kind, ", ".join(sorted(allowed_kinds))))
        form = KINDS[kind]
        most = form.details + (1 if form.typed else 0)
        if not form.details <= len(details) <= most:
            row.refuse(column, "%s: the kind %s takes %s detail%s" % (
                token, kind, form.details if form.details == most else "%d or %d" % (form.details, most),
                "" if most == 1 else "s"))
        if form.attributed and not _CONSTANT.match(details[0]):
            row.refuse(column, "%s: the attribute must be a named constant (kAttribute...), not %r"
                       % (token, details[0]))
        for d in details[form.details - 1 if kind == "enum" else 1 if form.attributed else form.details:]:
            if not _TYPE.match(d):
                row.refuse(column, "%s: %r is no type name" % (token, d))
        if name in seen:
            row.refuse(column, "%s: the argument %s is given twice" % (token, name))
        seen[name] = token
        out.append(Argument(row, column, token, name, kind, details, traced))
    return out


def check_attributes(arguments, constants):
    """Every attribute an argument names is a named identifier of the
    attribute catalogue."""
    for a in arguments:
        if a.attribute is not None and a.attribute not in constants:
            a.refuse("no attribute constant %s in codegen/attributeCatalogue.tsv" % a.attribute)


def statement_block(lines, indent):
    return "".join("%s%s\n" % (" " * indent, line) for line in lines)


def trace_lambda(traces, indent, name="params"):
    """The parameter trace of a frame: a lambda, or tTraceNothing{}."""
    if not traces:
        return "tTraceNothing{}"
    pad = " " * indent
    return ("[&](tTraceDescriptors& %s) {\n%s%s}" % (name, statement_block(traces, indent + 2), pad))


def task_export(export, framework, args, conversions):
    """A task's export of one framework call on the frame of runTaskExport:
    its declaration and its definition. `conversions` are the statements
    that convert the host's arguments before the call."""
    params = ["VyrTaskHandle task"] + [a.host_parameter() for a in args] + ["LStrHandle* errorText"]
    signature = "QZOXKAI_API int32_t %s(%s)" % (export, ", ".join(params))
    work = list(conversions)
    work.append("nQZMSAI100::%s(%s);" % (framework, ", ".join(
        ["static_cast<tTask*>(task)"] + [a.value() for a in args] + ["status"])))
    definition = ("%s {\n  return runTaskExport(\n      \"%s\", static_cast<tTask*>(task), errorText,\n      %s,\n"
                  "      [&](tStatus2& status) {\n%s      });\n}\n\n"
                  % (signature, export, trace_lambda([a.trace() for a in args if a.trace()], 6),
                     statement_block(work, 8)))
    return signature + ";\n", definition


def taskless_export(export, params, traced, task_name, error_text, traces, work, results):
    """An export without a task on the frame of runExport: its declaration
    and its definition. `traced` is the traced name (None: not traced),
    `task_name` the host string naming a task for the error text (or
    "nullptr"), `error_text` the error-text parameter (or "nullptr"), `work`
    the statements of the frame's work and `results` those that trace the
    returns."""
    signature = "QZOXKAI_API int32_t %s(%s)" % (export, ", ".join(params))
    definition = ("%s {\n  return runExport(\n      %s, %s, %s,\n      %s,\n      [&](tStatus2& status) {\n%s      }%s);\n}\n\n"
                  % (signature, "\"%s\"" % traced if traced else "nullptr", task_name, error_text,
                     trace_lambda(traces, 6), statement_block(work, 8),
                     (",\n      " + trace_lambda(results, 6, "results")) if results else ""))
    return signature + ";\n", definition


def write_exports(table, library_dir, stem, includes, exports):
    """Writes library/<stem>.h, the declarations the public header includes,
    and library/<stem>.cpp, `includes` and then the definitions, from
    `exports`: (declaration, definition) pairs in table order."""
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), includes]
    for declaration, definition in exports:
        h.append(declaration)
        cpp.append(definition)
    write_if_changed(os.path.join(library_dir, stem + ".h"), "".join(h))
    write_if_changed(os.path.join(library_dir, stem + ".cpp"), "".join(cpp))
