#!/usr/bin/env python3
"""Every writer of codegen/generate.py refuses a bad row with a message that
names the table, the row and the column, and exit status 1 (no traceback).

Usage: test_refusals.py <path of codegen/generate.py>
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None

CHANNEL = ("export\ttraced\tframework\torder\tlistLine\targuments\tphysical\n"
           "VyrCreateAIFixtureChan\tVyrCreateAIFixtureChan\tMAPICreateAIFixtureChan\tname\t%s\t%s\tcounter\n")
TASK = ("export\ttraced\tcreator\ttext\tline\targuments\tcall\treturns\n"
        "VyrCreateFixtureTask\tVyrCreateFixtureTask\tMAPICreateTask\terror\t%s\t%s\t%s\t-\n")
TIMING = "export\tframework\targuments\tsource\tmemory\nVyrCfgFixtureTiming\tMAPICfgFixtureTiming\t%s\toxktiming\t-\n"
TRIGGER = "export\tframework\targuments\tsource\tmemory\nVyrCfgFixtureTrig\tMAPICfgFixtureTrig\t%s\t%s\t%s\n"
READ = ("export\ttwin\ttraced\tform\telement\tcore\thostType\tformat\tresizeLine\ttraceType\tclass\tnumSamples\n"
        "VyrReadFixture_130\tVyrReadFixture\tVyrReadFixture\tnChanNSamp\t%s\t-\t%s\tkScaledUnscaledI16\t1\tkTraceI16Array"
        "\tkSampleClassCounter\tyes\n")
ACCESSOR = "export\top\tclass\tvalue\tworker\tretry\n%s\tget\tTask\tBool\tgetTaskValue\t-\n"
CATALOGUE = ("identifier\tname\towner\ttype\tclass\tdefault\tallowed\tcommit\tretrieve\tconstant\tfilter\n"
             "0x1300\tFixture\ttiming\t%s\tplain\t1\t-\tdeferred\tno\t%s\t%s\n")
PACK = ("group\tid\tenglish\tfrench\tgerman\tjapanese\tkorean\tchinese_s\n"
        "1\t2\tone\t%s\teins\tichi\thana\tyi\n")

REPORT = "export\titem\tvalue\n%s\t%s\t%s\n"
CALIBRATION = ("export\ttraced\tform\tframework\targuments\tconstants\terrorText\n"
               "VyrFixtureCal\t-\tsingle\tMAPIFixtureCal\t%s\t-\tfresh\n")
NAME_CONTROL = "export\tkind\tframework\tline\tguid\nVyrexGetFixtureGUID\t%s\t%s\t%s\t%s\n"

GENERATED = ("export\tidentifier\top\tscope\tshape\tcookie\tlabel\tline\tvalue\n"
             "%s\t0x186C\tget\ttask\tu32u64\tgetInput.BufSize\t%s\t65\t%s\n")

# table, contents, line of the row, its key, the column, a part of the message
CASES = [
    ("generatedAccessors.tsv", GENERATED % ("get186D", "*V", "framework:inputBuffer"), 2, "get186D", "export",
     "the name is not get186C"),
    ("generatedAccessors.tsv", GENERATED % ("get186C", "V", "framework:inputBuffer"), 2, "get186C", "label",
     "a scalar's label begins with *"),
    ("generatedAccessors.tsv", GENERATED % ("get186C", "*V", "reader:bufferSize"), 2, "get186C", "value",
     "the reader has no operation bufferSize"),
    ("channelCreation.tsv", CHANNEL % ("7", "minVal:f65"), 2, "VyrCreateAIFixtureChan", "arguments", "unknown kind 'f65'"),
    ("channelCreation.tsv", CHANNEL % ("7", "units:enum:0x1094:tVoltageUnits"), 2, "VyrCreateAIFixtureChan",
     "arguments", "named constant"),
    ("channelCreation.tsv", CHANNEL % ("7", "units:enum:kAttributeNone:tVoltageUnits"), 2, "VyrCreateAIFixtureChan",
     "arguments", "no attribute constant kAttributeNone"),
    ("channelCreation.tsv", CHANNEL % ("-", "minVal:f64"), 2, "VyrCreateAIFixtureChan", "listLine", "not a number"),
    ("channelCreation.tsv", CHANNEL % ("7", "minVal:f64 minVal:f64"), 2, "VyrCreateAIFixtureChan", "arguments",
     "given twice"),
    ("channelCreation.tsv", CHANNEL % ("7", "sourceTerminal:terminal:0x143"), 2, "VyrCreateAIFixtureChan",
     "arguments", "named constant"),
    ("taskCreation.tsv", TASK % ("-", "name:name", "name elsewhere"), 2, "VyrCreateFixtureTask", "call",
     "'elsewhere' is neither an argument"),
    ("taskCreation.tsv", TASK % ("-", "name:name", "name registrar"), 2, "VyrCreateFixtureTask", "call",
     "a registrar needs a ref argument"),
    ("taskCreation.tsv", TASK % ("-", "name:name out:taskOut", "name none"), 2, "VyrCreateFixtureTask", "line",
     "gives the line"),
    ("triggerExports.tsv", TRIGGER % ("s:name e:i32", "oxktrigger", "76 77"), 2, "VyrCfgFixtureTrig", "memory",
     "2 lines for 1 converted arguments"),
    ("triggerExports.tsv", TRIGGER % ("s:label:colour", "oxktrigger", "-"), 2, "VyrCfgFixtureTrig", "arguments",
     "no label table 'colour'"),
    ("triggerExports.tsv", TRIGGER % ("s:name", "trigger", "-"), 2, "VyrCfgFixtureTrig", "source", "no source name"),
    ("timingExports.tsv", TIMING % "source:scale", 2, "VyrCfgFixtureTiming", "arguments", "not one of this table's"),
    ("timingExports.tsv", TIMING % "mode:i32:not-a-type", 2, "VyrCfgFixtureTiming", "arguments", "no type name"),
    ("readExports.tsv", READ % ("i16", "2"), 2, "VyrReadFixture_130", "hostType", "no named constant kHostType"),
    ("readExports.tsv", READ % ("highLowTicks", "kHostTypeU32"), 2, "VyrReadFixture_130", "element",
     "pairs are read for one channel"),
    ("typedAccessorsFixture.tsv", ACCESSOR % "getTaskBoolean", 2, "getTaskBoolean", "export", "the name is not getTaskBool"),
    ("waveformReads.tsv", "export\ttraced\tshape\tkind\nVyrReadFixtureWfm\tx\t2chan\tanalog\n", 2, "VyrReadFixtureWfm",
     "shape", "'2chan' is not one of"),
    ("hostFunctions.tsv", "name\tresult\tparameters\tbinding\n%s\tvoid\tvoid\tstub\n" % ("F" * 32), 2, "F" * 32, "name",
     "fits the descriptor"),
    ("attributeCatalogue.tsv", CATALOGUE % ("u33", "-", "-"), 2, "0x1300", "type", "'u33' is not one of"),
    ("attributeCatalogue.tsv", CATALOGUE % ("i32", "SampleMode", "-"), 2, "0x1300", "constant", "no constant name"),
    ("attributeCatalogue.tsv", CATALOGUE % ("i32", "-", "high"), 2, "0x1300", "filter", "is not a number"),
    ("configurationFiles.tsv", "export\tdirection\tformat\tlines\nVyrFixture\tsideways\t0\t1 2\n", 2,
     "VyrFixture", "direction", "'sideways' is not one of"),
    ("enumerations.tsv", "type\tenumerator\tvalue\tname\tnote\ntA\tkA\t1\t-\t-\ntA\tkA\t2\t-\t-\n", 3, "tA", "enumerator",
     "kA is given twice"),
    ("stringPacks.tsv", PACK % "", 2, "1", "french", "has no text"),
    ("triggerTimingAttributes.tsv", "first\tlast\n0x10\t0x20\n0x18\t0x30\n", 3, "0x18", "first", "overlaps"),
    ("errorReportExports.tsv", REPORT % ("VyrErrorReportAddFixture", "value", "i16"), 2, "VyrErrorReportAddFixture",
     "value", "'i16' is not one of"),
    ("errorReportExports.tsv", REPORT % ("VyrErrorReportAddFixture", "title", "u32"), 2, "VyrErrorReportAddFixture",
     "value", "a title row takes no value"),
    ("errorReportExports.tsv", REPORT % ("VyrReportFixture", "create", "-"), 2, "VyrReportFixture", "export",
     "no VyrErrorReport... export"),
    ("calibrationLabels.tsv", "table\tvalue\tlabel\ncalMode\t14724\tA\ncalSubMode\t14724\tB\ncalMode\t14724\tC\n", 4,
     "calMode", "value", "14724 is labelled in the table calMode at "),
    ("calibrationExports.tsv", CALIBRATION % "calHandle:u32 mode:ulabel:colour", 2, "VyrFixtureCal", "arguments",
     "no label table 'colour'"),
    ("calibrationExports.tsv", CALIBRATION % "calHandle:u32 ~value:f64", 2, "VyrFixtureCal", "arguments",
     "no argument follows"),
    ("nameControls.tsv", NAME_CONTROL % ("control", "-", "-", "0A806145-1bf3-3a50-0b5e-f969f56c8e2a"), 2,
     "VyrexGetFixtureGUID", "guid", "no lower-case GUID text"),
    ("nameControls.tsv", NAME_CONTROL % ("guid", "GetTaskGUID", "271", "-"), 2, "VyrexGetFixtureGUID", "framework",
     "no MAPI... function"),
    ("nameControls.tsv", NAME_CONTROL % ("names", "GetTaskNames", "-", "-"), 2, "VyrexGetFixtureGUID", "line",
     "not a number"),
]


class Refusals(unittest.TestCase):
    def test_each_writer_names_the_table_row_and_column(self):
        for table, text, line, key, column, part in CASES:
            with self.subTest(table=table, part=part):
                folder = tempfile.mkdtemp(prefix="refusal")
                self.addCleanup(shutil.rmtree, folder)
                path = os.path.join(folder, table)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                outputs = [folder] * (2 if table in ("channelCreation.tsv", "hostFunctions.tsv", "generatedAccessors.tsv",
                                                       "calibrationExports.tsv") else 1)
                run = subprocess.run([sys.executable, GENERATOR, path] + outputs, capture_output=True, text=True)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertNotIn("Traceback", run.stderr)
                self.assertIn("codegen/%s:%d (row %s), column %s: " % (table, line, key, column), run.stderr)
                self.assertIn(part, run.stderr)

    def test_a_row_of_another_length_than_the_header_is_refused_at_its_line(self):
        folder = tempfile.mkdtemp(prefix="refusal")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "waveformReads.tsv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("# comment\nexport\ttraced\tshape\tkind\nVyrReadFixtureWfm\tx\t1chan\n")
        run = subprocess.run([sys.executable, GENERATOR, path, folder], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("codegen/waveformReads.tsv:3: 3 fields where the header has 4", run.stderr)

    def test_a_writer_given_other_output_directories_is_refused(self):
        run = subprocess.run([sys.executable, GENERATOR, "waveformReads.tsv", "a", "b"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("codegen/waveformReads.tsv: the writer takes 1 output directory, not 2", run.stderr)


if __name__ == "__main__":
    GENERATOR = sys.argv.pop(1)
    unittest.main()
