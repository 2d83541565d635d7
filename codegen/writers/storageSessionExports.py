"""Writes the code of codegen/storageSessionExports.tsv."""
import os

from .common import *  # noqa: F401,F403

# Input kinds: the host parameter and the value the member receives.
INPUTS = {
    "class": ("uint32_t %s", "nQZVYXA100::tStorageClass(%s)"),
    "connector": ("uint32_t %s", "nQZVYXA100::tWKVConnectorType(%s)"),
    "commMode": ("uint32_t %s", "nQZVYXA100::tBROVChassisCommMode(%s)"),
    "digitizationMode": ("uint32_t %s", "nQZVYXA100::tBROVModuleDigitizationMode(%s)"),
    "attribute": ("uint32_t %s", "%s"),
    "u32": ("uint32_t %s", "%s"),
    "i32": ("int32_t %s", "%s"),
    "f64": ("double %s", "%s"),
    "i64": ("int64_t %s", "%s"),
    "u64": ("uint64_t %s", "%s"),
    "urlType": ("uint32_t %s", "nQZMS100::tConfigUIStorageSessionURLType(%s)"),
    "destination": ("uint32_t %s", None),
    "guid": ("LStrHandle %s", "storageGuidIn(%s, status)"),
    "text": ("LStrHandle %s", "storageTextIn(%s, status, %s, %d)"),
    "bytes": ("LStrHandle %s", "storageBytesIn(%s, status, %s, %d)"),
    "i32[]": ("UHandle %s", "storageArrayIn<int32_t>(%s, status)"),
    "u32[]": ("UHandle %s", "storageArrayIn<uint32_t>(%s, status)"),
    "f64[]": ("UHandle %s", "storageArrayIn<double>(%s, status)"),
    "i64[]": ("UHandle %s", "storageArrayIn<int64_t>(%s, status)"),
    "u64[]": ("UHandle %s", "storageArrayIn<uint64_t>(%s, status)"),
    "text[]": ("LStrArrayHandle %s", "storageStringsIn(%s, status)"),
    "time": ("const uint32_t* %s", "storageTimeIn(%s, status)"),
}
# Output kinds: the host parameter, the local the member fills, and how it
# reaches the host. Scalars and time words are written whatever the status
# holds; the rest only without an error.
OUTPUTS = {
    "guids": ("LStrArrayHandle* %s", "std::vector<nQZPAL100::tSSGUID>", "storageGuidsOut(%s, %s, status);"),
    "names": ("LStrArrayHandle* %s", "std::vector<std::u16string>", "storageNamesOut(%s, %s, status);"),
    "classes": ("UHandle* %s", "std::vector<nQZVYXA100::tStorageClass>", "storageClassesOut(%s, %s, status);"),
    "guid": ("LStrHandle* %s", "nQZPAL100::tSSGUID", "storageGuidOut(%s, %s, status);"),
    "newGuid": ("LStrHandle %s", "nQZPAL100::tSSGUID", "storageGuidInto(%s, %s, status);"),
    "text": ("LStrHandle* %s", "std::u16string", "storageTextOut(%s, %s, status);"),
    "textInto": ("LStrHandle %s", "std::u16string", "storageTextInto(%s, %s, status);"),
    "i32": ("int32_t* %s", "int32_t", "storageScalarOut(%s, %s);"),
    "u32": ("uint32_t* %s", "uint32_t", "storageScalarOut(%s, %s);"),
    "class": ("uint32_t* %s", "uint32_t", "storageScalarOut(%s, %s);"),
    "f64": ("double* %s", "double", "storageScalarOut(%s, %s);"),
    "i64": ("int64_t* %s", "int64_t", "storageScalarOut(%s, %s);"),
    "u64": ("uint64_t* %s", "uint64_t", "storageScalarOut(%s, %s);"),
    "i32[]": ("UHandle* %s", "std::vector<int32_t>", "storageArrayOut(%s, %s, status);"),
    "u32[]": ("UHandle* %s", "std::vector<uint32_t>", "storageArrayOut(%s, %s, status);"),
    "f64[]": ("UHandle* %s", "std::vector<double>", "storageArrayOut(%s, %s, status);"),
    "i64[]": ("UHandle* %s", "std::vector<int64_t>", "storageArrayOut(%s, %s, status);"),
    "u64[]": ("UHandle* %s", "std::vector<uint64_t>", "storageArrayOut(%s, %s, status);"),
    "text[]": ("LStrArrayHandle* %s", "std::vector<std::u16string>", "storageNamesOut(%s, %s, status);"),
    "time": ("uint32_t* %s", "nQZMS100::tSSTimeAbsolute", "storageTimeOut(%s, %s);"),
    "reason": ("LStrHandle* %s", None, None),
}


class Argument:
    def __init__(self, row, token):
        kind, _, self.name = token.partition(":")
        self.output = kind.startswith("out.")
        self.kind = kind[4:] if self.output else kind
        kinds = OUTPUTS if self.output else INPUTS
        if not self.name or self.kind not in kinds:
            row.refuse("arguments", "%r is not <kind>:<name> or out.<kind>:<name> of a known kind" % token)
        self.shape = kinds[self.kind]

    def parameter(self):
        return self.shape[0] % self.name


class StorageExport:
    """A row, checked."""

    def __init__(self, r):
        self.row = r
        self.export = r.field("export")
        if not self.export.startswith("VyrStorage_"):
            r.refuse("export", "a storage export is named VyrStorage_...")
        self.kind = r.field("kind", {"query", "writer", "configUI"})
        self.member = r.field("member")
        self.args = [Argument(r, a) for a in r.field("arguments").split()] if r.get("arguments") != "-" else []
        self.by_name = {a.name: a for a in self.args}
        self.call = [] if r.field("call") == "-" else r.field("call").split()
        self.result = r.field("result")
        texts = [a for a in self.args if a.kind == "textInto" or (not a.output and a.kind in ("text", "bytes"))]
        lines = [] if r.field("lines") == "-" else r.field("lines").split()
        places = [x.rpartition(":")[::2] for x in lines]
        if len(lines) != len(texts) or not all(n.isdigit() and (not s or s.startswith("k")) for s, n in places):
            r.refuse("lines", "%d places ([kSource:]line), one per text or bytes argument and text output in host order "
                              "(- for none)" % len(texts))
        for a, (source, line) in zip(texts, places):
            a.source, a.line = source, int(line)
        for c in self.call:
            if c not in self.by_name and c not in ("destination", "reason") and not c.isdigit():
                r.refuse("call", "%r is no argument, destination, reason or number" % c)
            if c in self.by_name and self.by_name[c].output and self.by_name[c].kind not in OUTPUTS:
                r.refuse("call", "%r cannot be passed" % c)
        if self.result != "-" and (self.result not in self.by_name or not self.by_name[self.result].output):
            r.refuse("result", "%r is no output" % self.result)
        destinations = [a for a in self.args if a.kind == "destination"]
        self.destination = destinations[0].name if destinations else None
        self.reason = next((a.name for a in self.args if a.output and a.kind == "reason"), None)
        if self.kind == "writer" and (self.destination or any(a.output and a.kind != "newGuid" for a in self.args)):
            r.refuse("arguments", "a writer export has no destination and no outputs but a new GUID")
        if self.kind == "configUI" and (self.destination or any(
                a.output and a.kind not in ("newGuid", "u32", "textInto") for a in self.args)):
            r.refuse("arguments", "a configuration-interface export has no destination and no outputs but "
                                  "GUIDs, u32 and texts into the caller's handles")
        if self.kind != "configUI" and any(a.kind in ("urlType", "textInto") for a in self.args):
            r.refuse("arguments", "URL types and texts into the caller's handle belong to the configuration-interface exports")
        # A member of the reader or writer, or a function of the framework's
        # stored hardware that takes the reader or writer first.
        self.function = "::" in self.member
        if ("reason" in self.call) != (self.reason is not None):
            r.refuse("call", "a reason output and a reason argument go together")
        if ("destination" in self.call) != (self.destination is not None):
            r.refuse("call", "a destination token and a destination argument go together")

    def signature(self):
        params = ["uint32_t token"] + [a.parameter() for a in self.args] + ["LStrHandle* errorText"]
        return "QZOXKAI_API int32_t %s(%s)" % (self.export, ", ".join(params))

    def body(self):
        lines = []
        inputs = {}
        # Inputs in argument order, each before the next.
        source = {"query": "kGenericStorageReader", "writer": "kGenericStorageWriter",
                  "configUI": "kConfigUIStorageAccessor"}[self.kind]
        for a in self.args:
            if not a.output and a.kind in ("text", "bytes"):
                value = a.shape[1] % (a.name, "nStatusSource::" + (a.source or source), a.line)
            elif not a.output and a.kind != "destination":
                value = a.shape[1] % a.name
            else:
                continue
            # The configuration-interface members take their texts by reference.
            lines.append("%s %sIn = %s;" % ("auto" if self.kind == "configUI" else "const auto", a.name, value))
            inputs[a.name] = "%sIn" % a.name
        outputs = [a for a in self.args if a.output and a.kind != "reason"]
        for a in outputs:
            lines.append("%s %sOut{};" % (a.shape[1], a.name))
            # A text output at a given line is made before the call, as its working string.
            if getattr(a, "line", None) is not None:
                lines.append("makeWorkingString(%sOut, nStatusSource::%s, %d, status);"
                             % (a.name, a.source or source, a.line))
        values = []
        for c in self.call:
            if c == "destination":
                values.append("*destinationReader")
            elif c == "reason":
                values.append("reason")
            elif c.isdigit():
                values.append("%su" % c)
            elif self.by_name[c].output:
                values.append("%sOut" % c)
            else:
                values.append(inputs[c])
        target = {"query": "reader", "writer": "writer", "configUI": "accessor"}[self.kind]
        if self.function:
            call = "nQZMS100::%s(%s)" % (self.member, ", ".join([target] + values + ["status"]))
        else:
            call = "%s.%s(%s)" % (target, self.member, ", ".join(values + ["status"]))
        if self.result != "-":
            a = self.by_name[self.result]
            cast = a.shape[1]
            call = "%sOut = %s(%s)" % (self.result, cast, call)
        lines.append(call + ";")
        for a in outputs:
            lines.append(a.shape[2] % ("%sOut" % a.name, a.name))
        return "".join("        %s\n" % l for l in lines)

    def code(self):
        if self.kind == "configUI":
            return ("%s {\n  return runConfigUIExport(\n      errorText, token, [&](nQZMS100::tConfigUIStorageSessionAccessor& "
                    "accessor, tStatus2& status) {\n%s      });\n}\n\n" % (self.signature(), self.body()))
        if self.kind == "writer":
            return ("%s {\n  return runStorageWriterExport(\n      errorText, token, [&](nQZMS100::tStorageSessionWriterWithLock& "
                    "writer, tStatus2& status) {\n%s      });\n}\n\n" % (self.signature(), self.body()))
        return ("%s {\n  return runStorageQuery(\n      errorText, token, %s, %s,\n"
                "      [&](const nQZMS100::tStorageSessionReaderWithLock& reader,\n"
                "          [[maybe_unused]] const nQZMS100::tStorageSessionReaderWithLock* destinationReader,\n"
                "          tStatus2& status, [[maybe_unused]] tStatus2& reason) {\n%s      });\n}\n\n"
                % (self.signature(), "&" + self.destination if self.destination else "nullptr",
                   self.reason or "nullptr", self.body()))


def storage_exports_of(table):
    return [StorageExport(r) for r in unique_rows(table)]


def exports(table):
    return [(e.export, e.row) for e in storage_exports_of(table)]


def storage_session_exports(table, library_dir):
    """The stored-object queries and the writer exports: one framework member
    each, in the frames of source/qzoxkai/store/tStorageSessionReaderAccessor.h."""
    rows = storage_exports_of(table)
    h = [banner(table), "// Included by the public header.\n\n"]
    cpp = [banner(table), "#include <qzoxkai_nr_mbcs.h>\n#include <qzstatus/statusSources.h>\n\n#include \"source/qzoxkai/store/tStorageSessionReaderAccessor.h\"\n"
           "#include \"source/qzoxkai/currentGen/oxkConfigUIStorageAccessor.h\"\n\n"
           "using namespace nQZOXKAI100;\n\n"]
    for e in rows:
        h.append(e.signature() + ";\n")
        cpp.append(e.code())
    write_if_changed(os.path.join(library_dir, "storageSessionExports.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "storageSessionExports.cpp"), "".join(cpp))


GENERATES = [Generation("storageSessionExports.tsv",
               storage_session_exports,
               ["library"],
               ["library/storageSessionExports.h", "library/storageSessionExports.cpp"],
               exports=exports,
               declarations="storageSessionExports.h",
               about="""The stored-object queries (a session or writer token), the writer exports (a
writer token) and the configuration-interface exports (a configuration-interface
session token) of storageSessionExports.tsv.""")]
