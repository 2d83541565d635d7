"""Writes the code of codegen/hostFunctions.tsv."""
import os

from .common import *  # noqa: F401,F403


def host_functions(table, library_dir, standin_dir):
    rows = unique_rows(table, "name")
    for r in rows:
        name = r["name"]
        if len(name) >= 32:
            r.refuse("name", "%d characters: a host function's name fits the descriptor's 31" % len(name))
        r.field("result")
        r.field("parameters")
        r.field("binding", {"stub", "byname"})

    # The library's side: one descriptor and one stub per bound function, and
    # the signature of every function looked up by name.
    h = [banner(table), "#pragma once\n\n#include \"hostbinding/hostBinding.h\"\n\n",
         "namespace nQZOXKAI100 {\n\n"]
    cpp = [banner(table), "#include \"hostFunctions.h\"\n\nnamespace nQZOXKAI100 {\n\n"]
    for r in rows:
        name, result, params = r["name"], r["result"], r["parameters"]
        types = ", ".join(param_types(params))
        h.append("typedef %s (*t%sFn)(%s);\n" % (result, name, types))
        if r["binding"] == "stub":
            names = ", ".join(param_names(params))
            h.append("extern tHostFunctionDescriptor g%sDescriptor;\n" % name)
            ret = "" if result == "void" else "return "
            h.append("inline %s %s(%s) {\n  %sreinterpret_cast<t%sFn>(resolveHostFunction(g%sDescriptor))(%s);\n}\n"
                     % (result, name, "" if params.strip() == "void" else params, ret, name, name, names))
            cpp.append("constinit tHostFunctionDescriptor g%sDescriptor{{}, \"%s\"};\n" % (name, name))
        else:
            h.append("inline constexpr const char k%sName[] = \"%s\";\n" % (name, name))
        h.append("\n")
    h.append("}  // namespace nQZOXKAI100\n")
    cpp.append("\n}  // namespace nQZOXKAI100\n")
    write_if_changed(os.path.join(library_dir, "hostFunctions.h"), "".join(h))
    write_if_changed(os.path.join(library_dir, "hostFunctions.cpp"), "".join(cpp))

    # The host stand-in's side: the same signatures, exported.
    s = [banner(table), "#pragma once\n\n#include <oxkrt/hostTypes.h>\n#include <oxkrt/oxkrtApi.h>\n\nextern \"C\" {\n\n"]
    for r in rows:
        s.append("OXKRT_API %s %s(%s);\n" % (r["result"], r["name"], r["parameters"]))
    s.append("\n}  // extern \"C\"\n")
    write_if_changed(os.path.join(standin_dir, "oxkrt", "hostFunctions.h"), "".join(s))

GENERATES = [Generation("hostFunctions.tsv",
               host_functions,
               ["library", "standins"],
               ["library/hostFunctions.h", "library/hostFunctions.cpp", "standins/oxkrt/hostFunctions.h"])]
