#!/usr/bin/env python3
"""The export index of codegen/generate.py on fixture trees: what it lists and
writes into the definition file and version script, and the refusals of an
export made twice or marked by hand without the index.

Usage: test_exportIndex.py <path of codegen/generate.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None

WAVEFORM_TABLE = """# fixture
export\ttraced\tshape\tkind
VyrReadFixtureWfm\tVyrReadFixtureWfm\t1chan\tanalog
VyrReadOtherWfm\tVyrReadOtherWfm\tnchan\tdigital
"""
HEADER = """/* fixture */
#define QZOXKAI_API
#ifdef __cplusplus
extern "C" {
#endif
QZOXKAI_API int32_t VyrHandWritten(uint32_t value,
                                   LStrHandle* errorText);
#include "waveformReadExports.h"
#ifdef __cplusplus
}
namespace nQZOXKAI100 {
QZOXKAI_API uint32_t getFixtureVersion(int32_t& status);
}
#endif
"""
CPP_EXPORTS = """export\tsymbol
nQZOXKAI100::getFixtureVersion\t_ZN11nQZOXKAI10017getFixtureVersionERi
"""
SOURCE = """// fixture
#include <qzoxkai_nr_mbcs.h>
namespace {
int helper() { return 0; }
}
extern "C" {
QZOXKAI_API int32_t VyrHandWritten(uint32_t value, LStrHandle* errorText) { return helper(); }
}
"""


class ExportIndex(unittest.TestCase):
    def tree(self, files):
        """A fixture tree of the given files (path -> text) over the defaults."""
        root = tempfile.mkdtemp(prefix="exportIndex")
        self.addCleanup(shutil.rmtree, root)
        defaults = {"codegen/waveformReads.tsv": WAVEFORM_TABLE, "codegen/cppExports.tsv": CPP_EXPORTS,
                    "include/qzoxkai_nr_mbcs.h": HEADER, "source/qzoxkai/fixture/fixture.cpp": SOURCE}
        defaults.update(files)
        for path, text in defaults.items():
            if text is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def generate(self, files=None):
        root = self.tree(files or {})
        out = os.path.join(root, "build")
        run = subprocess.run([sys.executable, GENERATOR, "exportIndex", "--root", root, out],
                             capture_output=True, text=True)
        self.assertNotIn("Traceback", run.stderr)
        return run, out

    def refused(self, files, *parts):
        run, _ = self.generate(files)
        self.assertEqual(run.returncode, 1, run.stderr)
        for part in parts:
            self.assertIn(part, run.stderr)
        return run.stderr

    def test_the_index_holds_every_row_and_hand_written_export_once(self):
        run, out = self.generate()
        self.assertEqual(run.returncode, 0, run.stderr)
        expected = ["VyrHandWritten", "VyrReadFixtureWfm", "VyrReadOtherWfm", "_ZN11nQZOXKAI10017getFixtureVersionERi"]
        with open(os.path.join(out, "qzoxkai_nr_mbcs.def"), encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.startswith("    ")]
        self.assertEqual(lines, expected)
        with open(os.path.join(out, "qzoxkai_nr_mbcs.map"), encoding="utf-8") as f:
            script = f.read()
        for symbol in expected + ["QzImageVersion"]:
            self.assertIn("    %s;\n" % symbol, script)
        self.assertIn("local:\n    *;", script)
        with open(os.path.join(out, "exportIndex.tsv"), encoding="utf-8") as f:
            index = f.read()
        self.assertIn("VyrReadOtherWfm\tcodegen/waveformReads.tsv:4 (row VyrReadOtherWfm)\n", index)
        self.assertIn("VyrHandWritten\tinclude/qzoxkai_nr_mbcs.h:6\n", index)

    def test_a_row_removed_from_its_table_leaves_the_index(self):
        run, out = self.generate({"codegen/waveformReads.tsv": WAVEFORM_TABLE.replace(
            "VyrReadOtherWfm\tVyrReadOtherWfm\tnchan\tdigital\n", "")})
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(out, "qzoxkai_nr_mbcs.def"), encoding="utf-8") as f:
            self.assertNotIn("VyrReadOtherWfm", f.read())

    def test_an_export_marked_by_hand_without_the_index_is_refused(self):
        self.refused({"source/qzoxkai/fixture/more.cpp": "extern \"C\" {\n\nQZOXKAI_API int32_t VyrByHand(void) { return 0; }\n}\n"},
                     "source/qzoxkai/fixture/more.cpp:3", "VyrByHand", "not in the index")

    def test_a_row_defined_by_hand_as_well_is_refused_naming_both(self):
        self.refused({"source/qzoxkai/fixture/more.cpp": "QZOXKAI_API int32_t VyrReadOtherWfm(void* t) { return 0; }\n"},
                     "VyrReadOtherWfm is exported twice", "codegen/waveformReads.tsv:4 (row VyrReadOtherWfm)",
                     "source/qzoxkai/fixture/more.cpp:1")

    def test_a_row_declared_by_hand_as_well_is_refused_naming_both(self):
        self.refused({"include/qzoxkai_nr_mbcs.h": HEADER.replace(
            '#include "waveformReadExports.h"', 'QZOXKAI_API int32_t VyrReadFixtureWfm(void* task);')},
            "VyrReadFixtureWfm is exported twice", "codegen/waveformReads.tsv:3", "include/qzoxkai_nr_mbcs.h:8")

    def test_two_rows_of_one_export_are_refused_naming_both(self):
        self.refused({"codegen/typedAccessorsFixture.tsv":
                      "export\top\tclass\tvalue\tworker\tretry\ngetTaskBool\tget\tTask\tBool\tw\t-\n",
                      "codegen/typedAccessorsOther.tsv":
                      "export\top\tclass\tvalue\tworker\tretry\n\ngetTaskBool\tget\tTask\tBool\tw\t-\n"},
                     "getTaskBool is exported twice", "codegen/typedAccessorsFixture.tsv:2",
                     "codegen/typedAccessorsOther.tsv:3")

    def test_a_hand_written_export_defined_twice_is_refused_naming_both(self):
        self.refused({"hostbinding/again.cpp": "QZOXKAI_API int32_t VyrHandWritten(uint32_t v, LStrHandle* e) {}\n"},
                     "VyrHandWritten is defined twice", "hostbinding/again.cpp:1",
                     "source/qzoxkai/fixture/fixture.cpp:7")

    def test_a_cpp_export_needs_its_symbol(self):
        self.refused({"codegen/cppExports.tsv": "export\tsymbol\n"},
                     "include/qzoxkai_nr_mbcs.h:12", "nQZOXKAI100::getFixtureVersion", "codegen/cppExports.tsv")
        self.refused({"codegen/cppExports.tsv": CPP_EXPORTS + "nQZOXKAI100::gone\t_ZN11nQZOXKAI1004goneEv\n"},
                     "codegen/cppExports.tsv:3 (row nQZOXKAI100::gone), column export")

    def test_the_macro_marks_only_functions_declared_in_the_header(self):
        self.refused({"source/qzoxkai/fixture/more.cpp": "class QZOXKAI_API tExported {};\n"},
                     "source/qzoxkai/fixture/more.cpp:1", "marks no function")
        self.refused({"source/qzoxkai/fixture/more.h": "QZOXKAI_API int32_t VyrHandWritten(uint32_t v, LStrHandle* e);\n"},
                     "source/qzoxkai/fixture/more.h:1", "outside the public header")


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
