#!/usr/bin/env python3
"""Checks scripts/plant-faults.py against a real ctest: a small CMake project
of its own whose tests pass, fail, crash, time out and skip themselves, and
whose names look like the gtest programs' tests and the Xvfb ones.

    python3 scripts/plant-faults-test.py
"""

import importlib.util
import os
import subprocess
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("plant_faults", os.path.join(HERE, "plant-faults.py"))
pf = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pf)

PROJECT = textwrap.dedent("""\
    cmake_minimum_required(VERSION 3.20)
    project(fake NONE)
    enable_testing()
    add_test(NAME Rows.Passes COMMAND sh -c "exit 0")
    add_test(NAME Rows.Fails COMMAND sh -c "exit 1")
    add_test(NAME Appearances/Rows.Drawn/Light COMMAND sh -c "exit 0")
    add_test(NAME Typed/3.Counts COMMAND sh -c "exit 0")
    add_test(NAME RowsMore.NotThisSuite COMMAND sh -c "exit 0")
    add_test(NAME Crashes.Here COMMAND sh -c "kill -SEGV $$")
    add_test(NAME Hangs.Here COMMAND sh -c "sleep 30")
    set_tests_properties(Hangs.Here PROPERTIES TIMEOUT 1)
    add_test(NAME Skips.Here COMMAND sh -c "exit 77")
    set_tests_properties(Skips.Here PROPERTIES SKIP_RETURN_CODE 77)
    add_test(NAME RowScreenshots COMMAND sh -c "exit 1" prog --gtest_filter=Appearances/Rows.*:Other.*)
    add_test(NAME UnderACompositor COMMAND sh -c "exit 0" prog Typed/*.Counts)
    add_test(NAME Rows/Prefixed.Case COMMAND sh -c "exit 0" prog --gtest_filter=Rows/Prefixed.Case)
    """)


class FakeProject(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = cls.tmp.name
        os.makedirs(os.path.join(root, "src"))
        with open(os.path.join(root, "src", "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        os.makedirs(os.path.join(root, "tests", "app", "rows"))
        with open(os.path.join(root, "tests", "app", "rows", "RowsTest.cpp"), "w") as f:
            f.write("TEST(Rows, Passes) {}\nTEST_P(Rows, Drawn) {}\n  TYPED_TEST(Typed, Counts) {}\n")
        os.makedirs(os.path.join(root, "tests", "sync"))
        with open(os.path.join(root, "tests", "sync", "SyncTest.cpp"), "w") as f:
            f.write("TEST(Crashes, Here) {}\n")
        os.makedirs(os.path.join(root, "tests", "app", "empty"))
        subprocess.run(["cmake", "-S", os.path.join(root, "src"), "-B", os.path.join(root, "build")],
                       check=True, stdout=subprocess.DEVNULL)
        cls.root = root
        cls.tests = pf.every_test(root)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def selected(self, group):
        regex = pf.group_regex(self.root, group, self.tests)
        return sorted(pf.listed(self.root, regex)) if regex else []

    def test_a_folder_selects_its_suites_and_the_tests_that_run_them_elsewhere(self):
        self.assertEqual(self.selected("rows"), sorted([
            "Rows.Passes", "Rows.Fails", "Appearances/Rows.Drawn/Light", "Typed/3.Counts",
            "RowScreenshots", "UnderACompositor"]))
        self.assertEqual(self.selected("app/rows"), self.selected("rows"))
        self.assertEqual(self.selected("core/sync"), ["Crashes.Here"])
        self.assertEqual(self.selected("sync"), ["Crashes.Here"])

    def test_a_name_that_selects_nothing_is_empty(self):
        self.assertEqual(self.selected("empty"), [])
        self.assertEqual(self.selected("nosuchfolder"), [])
        self.assertEqual(self.selected("ctest:^NoSuchTest$"), [])
        self.assertEqual(self.selected("ctest:^Skips"), ["Skips.Here"])

    def test_each_answer_is_read_from_ctest(self):
        statuses = pf.run_tests(self.root, ["."], None, timeout=120)
        self.assertEqual(statuses, {
            "Rows.Passes": pf.PASSED, "Rows.Fails": pf.FAILED, "Appearances/Rows.Drawn/Light": pf.PASSED,
            "Typed/3.Counts": pf.PASSED, "RowsMore.NotThisSuite": pf.PASSED, "Crashes.Here": pf.CRASHED,
            "Hangs.Here": pf.TIMEOUT, "Skips.Here": pf.SKIPPED, "RowScreenshots": pf.FAILED,
            "UnderACompositor": pf.PASSED, "Rows/Prefixed.Case": pf.PASSED})

    def test_exact_names_run_only_themselves(self):
        statuses = pf.run_tests(self.root, [pf.exact_regex(["Appearances/Rows.Drawn/Light", "Typed/3.Counts"])],
                                None, timeout=120)
        self.assertEqual(sorted(statuses), ["Appearances/Rows.Drawn/Light", "Typed/3.Counts"])


class Classify(unittest.TestCase):
    def test_answers(self):
        P, F, T, C, S, M = pf.PASSED, pf.FAILED, pf.TIMEOUT, pf.CRASHED, pf.SKIPPED, pf.MISSING
        cases = [
            # unchanged, with the fault, the second run, answer, deciding tests
            ({"a": P, "b": P}, {"a": P, "b": P}, {}, pf.SURVIVED, []),
            ({"a": P, "b": P}, {"a": F, "b": P}, {"a": F}, pf.CAUGHT, ["a"]),
            ({"a": P}, {"a": C}, {"a": C}, pf.CAUGHT, ["a"]),
            ({"a": P}, {"a": T}, {"a": T}, pf.CAUGHT, ["a"]),
            ({"a": P}, {}, {"a": M}, pf.CAUGHT, ["a"]),
            ({"a": P}, {"a": F}, {"a": P}, pf.FLAKY, ["a (passed again)"]),
            ({"a": F, "b": P}, {"a": F, "b": P}, {}, pf.FLAKY, ["a (failed unchanged)"]),
            ({"a": T, "b": P}, {"a": T, "b": P}, {}, pf.FLAKY, ["a (timeout unchanged)"]),
            ({"a": C, "b": P}, {"a": P, "b": P}, {}, pf.SURVIVED, []),
            # Nothing that works ran with the fault: not tried, never survived.
            ({"a": S}, {"a": S}, {}, pf.NOT_TRIED, ["a (skipped unchanged)"]),
            ({"a": S, "b": S}, {"a": S, "b": S}, {}, pf.NOT_TRIED, ["a (skipped unchanged)", "b (skipped unchanged)"]),
            ({"a": P}, {"a": S}, {}, pf.NOT_TRIED, ["a (skipped with the fault)"]),
            ({"a": C}, {"a": P}, {}, pf.NOT_TRIED, ["a (crashed unchanged)"]),
            ({"a": S, "b": P}, {"a": S, "b": P}, {}, pf.SURVIVED, []),
            ({"a": F, "b": P}, {"a": F, "b": F}, {"b": F}, pf.CAUGHT, ["b"]),
        ]
        for unchanged, first, again, answer, why in cases:
            with self.subTest(unchanged=unchanged, first=first, again=again):
                self.assertEqual(pf.classify(unchanged, first, again), (answer, why))


    def test_a_fault_whose_every_test_skips_unchanged_is_not_planted(self):
        planted = []
        original = pf.try_fault
        pf.try_fault = lambda *args: planted.append(args) or (pf.SURVIVED, "", 1.0)
        try:
            skipped = pf.judge("slot", None, ["^Soak\\."], {"Soak.Seeds": pf.SKIPPED, "Soak.More": pf.SKIPPED})
            ran = pf.judge("slot", None, ["^Soak\\."], {"Soak.Seeds": pf.SKIPPED, "Rows.Passes": pf.PASSED})
        finally:
            pf.try_fault = original
        self.assertEqual(skipped, (pf.NOT_TRIED, "Soak.More (skipped unchanged) Soak.Seeds (skipped unchanged)", 0.0))
        self.assertEqual(ran, (pf.SURVIVED, "", 1.0))
        self.assertEqual(len(planted), 1)


class Lists(unittest.TestCase):
    def read(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            return pf.read_lists([f.name])
        finally:
            os.unlink(f.name)

    def test_a_tests_line_that_names_nothing_is_refused(self):
        block = "# faults\nid: one\nfolder: rows\nfile: App/rows/X.cpp\nfind: a\nreplace: b\n"
        self.assertEqual(self.read(block)[0].tests, ["rows"], "no line: the folder")
        for line in ("tests:", "tests: ", "tests:  , ,"):
            with self.subTest(line=line):
                with self.assertRaises(SystemExit) as refused:
                    self.read(block + line + "\n")
                self.assertRegex(str(refused.exception), r":2: one: `tests:` names no test")


    def test_a_block_keeps_its_spaces_and_its_tests(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# a comment\nid: one\nfolder: rows\nfile: App/rows/X.cpp\nfind:   a  b\nreplace: \n"
                    "\nid: two\nfolder: core/sync\nfile: WendrilCore/sync/Y.cpp\nfind: x\nreplace: y\n"
                    "tests: sync, ctest:^Acceptance\\.\n")
        try:
            one, two = pf.read_lists([f.name])
        finally:
            os.unlink(f.name)
        self.assertEqual((one.find, one.replace, one.tests), ("  a  b", "", ["rows"]))
        self.assertEqual(two.tests, ["sync", "ctest:^Acceptance\\."])

    def test_two_faults_with_no_blank_line_between_are_refused(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("id: one\nfolder: rows\nfile: App/rows/X.cpp\nfind: a\nreplace: b\ntests: rows\n"
                    "id: two\nfolder: sync\nfile: WendrilCore/sync/Y.cpp\nfind: x\nreplace: y\n")
        try:
            with self.assertRaises(SystemExit) as refused:
                pf.read_lists([f.name])
        finally:
            os.unlink(f.name)
        self.assertIn(":7: `id` twice in one fault", str(refused.exception))


if __name__ == "__main__":
    unittest.main()
