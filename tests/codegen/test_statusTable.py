"""The status table's writer: every faulty row stops the generator with a
message naming the table, the row and the column; a good table gives one
constant per row."""
import os
import subprocess
import sys
import tempfile
import unittest

CODEGEN = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "codegen")
HEADER = "code\tname\tenglish\tfrench\tgerman\tjapanese\tkorean\tchinese_s\n"


def row(code, name, texts=("e", "f", "g", "j", "k", "c")):
    return "\t".join([code, name, *texts]) + "\n"


GOOD = row("-50352", "kErrorOutOfMemory") + row("200052", "kWarningStoppedBeforeDone")


class StatusTable(unittest.TestCase):
    def generate(self, body, header=HEADER):
        with tempfile.TemporaryDirectory() as d:
            table = os.path.join(d, "statusStrings.tsv")
            with open(table, "w", encoding="utf-8") as f:
                f.write("# comment\n" + header + body)
            run = subprocess.run([sys.executable, "-B", os.path.join(CODEGEN, "generate.py"), table, d, d],
                                 capture_output=True, text=True)
            header_path = os.path.join(d, "qzstatus", "statusCodes.h")
            written = open(header_path, encoding="utf-8").read() if os.path.exists(header_path) else None
            return run.returncode, run.stderr, written

    def test_a_good_table_names_every_code_once(self):
        rc, err, written = self.generate(GOOD)
        self.assertEqual(rc, 0, err)
        self.assertRegex(written, r"inline constexpr int32_t kErrorOutOfMemory *= -50352;")
        self.assertRegex(written, r"inline constexpr int32_t kWarningStoppedBeforeDone *= 200052;")

    def test_faulty_rows_are_refused_by_row_and_column(self):
        cases = [
            ("duplicate code", row("-50352", "kErrorOther"), "row 3 (line 5), column code: -50352 is already"),
            ("duplicate name", row("-1", "kErrorOutOfMemory"), "row 3 (line 5), column name: kErrorOutOfMemory"),
            ("warning named as error", row("88800", "kErrorEnd"), "row 3 (line 5), column name:"),
            ("error named as warning", row("-7", "kWarningEnd"), "row 3 (line 5), column name:"),
            ("code not a number", row("-5x", "kErrorX"), "row 3 (line 5), column code:"),
            ("code zero", row("0", "kErrorZero"), "row 3 (line 5), column code:"),
            ("column missing", "-7\tkErrorShort\te\tf\n", "row 3 (line 5): 4 columns"),
            ("text empty", row("-7", "kErrorQuiet", ("e", "f", " ", "j", "k", "c")), "row 3 (line 5), column german"),
            ("texts alike", row("-7", "kErrorSame", ("e", "e", "g", "j", "k", "c")), "row 3 (line 5), column french"),
        ]
        for what, bad, message in cases:
            with self.subTest(what):
                rc, err, _ = self.generate(GOOD + bad)
                self.assertNotEqual(rc, 0)
                self.assertIn("codegen/statusStrings.tsv, " + message, err)
                self.assertNotIn("Traceback", err)

    def test_a_header_without_the_name_column_is_refused(self):
        rc, err, _ = self.generate(GOOD, header=HEADER.replace("name\t", ""))
        self.assertNotEqual(rc, 0)
        self.assertIn("codegen/statusStrings.tsv, line 2: the header must be", err)


class RaisedCodes(unittest.TestCase):
    """A code a source raises is named by a row of the table, so it has texts."""

    def check(self, source):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "codegen"))
            os.makedirs(os.path.join(root, "standins", "qzvyxfu", "src"))
            with open(os.path.join(root, "codegen", "statusStrings.tsv"), "w", encoding="utf-8") as f:
                f.write(HEADER + GOOD)
            with open(os.path.join(root, "standins", "qzvyxfu", "src", "raising.cpp"), "w", encoding="utf-8") as f:
                f.write(source)
            stamp = os.path.join(root, "raised.stamp")
            run = subprocess.run([sys.executable, "-B", os.path.join(CODEGEN, "generate.py"), "raisedCodes",
                                  "--root", root, stamp], capture_output=True, text=True)
            return run.returncode, run.stderr, os.path.exists(stamp)

    def test_codes_by_their_rows_pass(self):
        rc, err, stamped = self.check("void f(tStatus2& s) {\n  raise(s, kErrorOutOfMemory, 249);\n"
                                      "  s.setCode(nQZ::kWarningStoppedBeforeDone, kComponent, \"x\", __LINE__);\n"
                                      "  // QZ_SET_STATUS(s, -50352) in a comment is no raise\n}\n")
        self.assertEqual(rc, 0, err)
        self.assertTrue(stamped)

    def test_a_code_as_a_number_or_without_a_row_is_refused(self):
        cases = [("negative number", "QZ_SET_STATUS(s,\n  -224505);", "raising.cpp:2: QZ_SET_STATUS raises the status -224505"),
                 ("warning number", "s.setCode(200052, kComponent, f, 3);", "raising.cpp:2: setCode raises the status 200052"),
                 ("name without a row", "raise(s, kErrorHostEventsNotSupported, 7);",
                  "raising.cpp:2: raise raises kErrorHostEventsNotSupported, which has no row")]
        for what, call, message in cases:
            with self.subTest(what):
                rc, err, stamped = self.check("void f(tStatus2& s) {\n" + call + "\n}\n")
                self.assertNotEqual(rc, 0)
                self.assertIn(message, err)
                self.assertNotIn("Traceback", err)
                self.assertFalse(stamped)


if __name__ == "__main__":
    unittest.main()
