"""CI's own guards: the skip check against JUnit text as ctest writes it, the
whole-program runner's environment, its check that CTest runs every case a
program lists, the registration of GoogleTest and python tests in a CMake
project of the test's own, the source check (banned functions, numbers where
a name is due, boxes and file dialogs but the plain ones, cases that assert
nothing), and the CI script running the README's test command with every step
able to fail it."""
import contextlib
import importlib.util
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import unittest.mock

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TOOLS)


def load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(TOOLS, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


check_skips = load("check_skips", "check-skips.py")
whole = load("run_whole_programs", "run-whole-programs.py")


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def junit(*cases):
    body = "".join('<testcase name="%s" status="%s">%s</testcase>' % case for case in cases)
    return '<?xml version="1.0"?><testsuite tests="%d">%s</testsuite>' % (len(cases), body)


class CheckSkips(unittest.TestCase):
    def test_only_tests_listed_with_a_condition_that_holds_here_may_stay_unrun(self):
        skipped = '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
        text = junit(("p.A.Runs", "run", ""), ("p.A.Fails", "fail", "<failure/>"), ("p.A.Listed", "notrun", skipped),
                     ("p.A.Unlisted", "notrun", skipped), ("p.A.Off", "disabled", '<skipped message="Disabled"/>'),
                     ("p.A.NeedsSh", "notrun", skipped), ("p.A.NeedsNone", "notrun", skipped))
        with tempfile.TemporaryDirectory() as folder:
            listing = os.path.join(folder, "skips.txt")
            write(listing, "# comment\n\np.A.Listed  always  a child's body  # here\n"
                  "p.A.NeedsSh without:sh sh is there\np.A.NeedsNone without:no-such-tool-here it is not\n")
            expected = check_skips.read_expected(listing)
            self.assertEqual(expected["p.A.Listed"], ("always", "a child's body", True))
            found = check_skips.problems(text, expected)
            self.assertEqual([line.split(":")[0] for line in found], ["p.A.Unlisted", "p.A.Off", "p.A.NeedsSh"])
            self.assertIn("lets it skip only without:sh, which does not hold here", found[2])
            for bad in ("p.A.C\n", "p.A.C always\n", "p.A.C sometimes why\n"):
                write(listing, bad)
                self.assertRaises(ValueError, check_skips.read_expected, listing)
        self.assertEqual(check_skips.problems(junit(), {}), ["no test ran"])
        self.assertTrue(check_skips.read_expected(os.path.join(TOOLS, "expected-skips.txt")))

        # A mount the test may not make, whoever runs it: as the stand-in unshare says.
        with tempfile.TemporaryDirectory() as folder, unittest.mock.patch.dict(
                os.environ, PATH=folder + os.pathsep + os.environ["PATH"]):
            for says, holds in (("exit 1", True), ("exit 0", False)):
                write(os.path.join(folder, "unshare"), "#!/bin/sh\n%s\n" % says)
                os.chmod(os.path.join(folder, "unshare"), 0o755)
                self.assertEqual(check_skips.condition_holds("cannot-mount"), holds, says)


class WholePrograms(unittest.TestCase):
    def test_a_program_gets_its_cases_environment_with_a_home_of_its_own(self):
        with tempfile.TemporaryDirectory() as build:
            env, home = whole.environment(build, "/b/tests/prog", [
                "HOME=/b/testhome/prog/A.B", "TARSEL_REGISTRY_DIR=/b/testhome/prog/A.B/registry", "LC_ALL=C.UTF-8"
            ], ["PATH=path_list_prepend:/b/testpath", "TARSEL_PYTHON=set:/usr/bin/python3"])
            self.assertEqual(home, os.path.join(build, "testhome", "prog", "whole"))
            self.assertTrue(os.path.isdir(home))
            self.assertEqual((env["HOME"], env["TARSEL_REGISTRY_DIR"], env["LC_ALL"]),
                             (home, home + "/registry", "C.UTF-8"))
            self.assertTrue(env["PATH"].startswith("/b/testpath" + os.pathsep))
            self.assertEqual(env["TARSEL_PYTHON"], "/usr/bin/python3")

    def test_a_program_is_read_for_its_skips_and_the_number_of_tests_it_ran(self):
        with tempfile.TemporaryDirectory() as build:
            program = os.path.join(build, "prog")
            for summary, ran in (("2 tests from 1 test suite ran.", 2), ("0 tests from 0 test suites ran.", 0)):
                with open(program, "w", encoding="utf-8") as script:
                    script.write("#!/bin/sh\necho '[  SKIPPED ] A.B (0 ms)'\necho '[==========] %s (1 ms total)'\n"
                                 % summary)
                os.chmod(program, 0o755)
                code, _, skipped, count = whole.run(build, program, ([], [], None))
                self.assertEqual((code, skipped, count), (0, ["prog.A.B"], ran))


    def test_every_case_a_program_lists_must_be_run_by_one_of_its_ctest_tests(self):
        listing = ("Dial.\n  Turns\n  DISABLED_Sticks\nRig/Lens.\n  Focuses/0  # GetParam() = 1\n"
                   "  Focuses/wide  # GetParam() = 2\nSheet/Link.  # TypeParam = Link\n  Opens\n"
                   "Sheet/Usb.  # TypeParam = Usb\n  Opens\nQuick.\n  One\n  Two\n")
        cases = whole.listed_cases(listing)
        self.assertEqual(cases, ["Dial.Turns", "Dial.DISABLED_Sticks", "Rig/Lens.Focuses/0", "Rig/Lens.Focuses/wide",
                                 "Sheet/Link.Opens", "Sheet/Usb.Opens", "Quick.One", "Quick.Two"])
        filters = ["Dial.Turns", "Dial.DISABLED_Sticks", "Rig/Lens.Focuses/*", "Sheet/Link.Opens", "Quick.*-Quick.Two"]
        self.assertEqual(whole.unregistered(cases, filters), ["Sheet/Usb.Opens", "Quick.Two"])
        with tempfile.TemporaryDirectory() as build:
            program = os.path.join(build, "prog")
            write(program + ".list", listing)
            with open(program, "w", encoding="utf-8") as script:
                script.write("#!/bin/sh\n[ \"$1\" = --gtest_list_tests ] && exec cat \"$0.list\"\n"
                             "echo \"args: $*\"\necho '[==========] 8 tests from 3 test suites ran. (1 ms total)'\n")
            os.chmod(program, 0o755)
            runs, listed, missing = whole.check(build, program, ([], [], None), filters, 57)
            self.assertEqual((listed, missing), (cases, ["Sheet/Usb.Opens", "Quick.Two"]))
            self.assertEqual([(what, code, ran) for what, code, _, _, ran in runs],
                             [("whole", 0, 8), ("shuffled with seed 57", 0, 8)])
            self.assertIn("args: \n", runs[0][2])
            self.assertIn("args: --gtest_shuffle --gtest_random_seed=57\n", runs[1][2])

            # A GoogleTest program that CTest does not run fails the run, in
            # whichever folder of the tree it is built; a benchmark that links
            # GoogleTest's library, a library and a link to the program do not.
            os.makedirs(os.path.join(build, "tests"))
            os.makedirs(os.path.join(build, "app", "deep"))
            write(os.path.join(build, "CTestTestfile.cmake"), "add_test(prog.Dial.Turns %s --gtest_filter=Dial.*)\n"
                  % program)
            unrun = os.path.join(build, "app", "deep", "unrun_tests")
            for name, symbol in ((unrun, b"_ZN15Dial_Turns_Test8TestBodyEv"), ("bench", b"gtest_list_tests"),
                                 ("libcases.so", b"_ZN15Dial_Turns_Test8TestBodyEv")):
                with open(os.path.join(build, "tests", name), "wb") as binary:
                    binary.write(b"\x7fELF\0" + symbol + b"\0")
                os.chmod(os.path.join(build, "tests", name), 0o755)
            os.symlink(unrun, os.path.join(build, "tests", "linked_tests"))
            with contextlib.redirect_stdout(io.StringIO()) as out:
                self.assertEqual(whole.main([build]), 1)
            self.assertIn("FAILED  %s: no CTest test runs it" % unrun, out.getvalue())
            self.assertEqual(whole.built_test_programs(build), [unrun])
            self.assertIn("1 GoogleTest programs are built that no CTest test runs", out.getvalue())


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ctest"), "needs cmake and ctest")
class Registration(unittest.TestCase):
    """The registration functions of cmake/TarselTargets.cmake in a project of the test's own."""

    def ctest(self, folder, cmake_lines, *ctest_args):
        write(os.path.join(folder, "CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.25)\nproject(regcheck NONE)\nenable_testing()\n"
              "include(%s/cmake/TarselTargets.cmake)\n%s\n" % (ROOT, cmake_lines))
        build = os.path.join(folder, "build")
        configured = subprocess.run(["cmake", "-S", folder, "-B", build], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
        self.assertEqual(configured.returncode, 0, configured.stdout)
        return subprocess.run(["ctest", "--test-dir", build, *ctest_args], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True), build

    def test_every_googletest_case_form_is_registered_however_it_is_spaced(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "cases.cpp"),
                  "TEST (Dial, Turns) {}\nTEST_F(Dial,\n       Clicks) {}\nTEST_P (Lens, Focuses) {}\n"
                  "INSTANTIATE_TEST_SUITE_P(Wide, Lens, ::testing::Values(1));\n"
                  "INSTANTIATE_TEST_SUITE_P (Tele, Lens, ::testing::Values(2));\n"
                  "TYPED_TEST (Sheet, Opens) {}\nTYPED_TEST_P(Rig, Mounts) {}\n"
                  "INSTANTIATE_TYPED_TEST_SUITE_P(Pods, Rig, Kinds);\n")
            # The program stands in as an imported executable, so that CTest finds its command.
            done, _ = self.ctest(folder, "add_executable(prog IMPORTED)\n"
                                 "set_target_properties(prog PROPERTIES IMPORTED_LOCATION %s)\n"
                                 "tarsel_test_cases(prog SOURCES cases.cpp TYPED_SUITES Sheet:Link,Usb)"
                                 % shutil.which("true"), "--show-only=json-v1")
            listed = json.loads(done.stdout)["tests"]
            tests = {t["name"]: t["command"][1] for t in listed}
            failing = {t["name"]: [p["value"] for p in t["properties"] if p["name"] == "FAIL_REGULAR_EXPRESSION"][0]
                       for t in listed}
            self.assertEqual(tests, {
                "prog.Dial.Turns": "--gtest_filter=Dial.Turns",
                "prog.Dial.Clicks": "--gtest_filter=Dial.Clicks",
                "prog.Wide/Lens.Focuses": "--gtest_filter=Wide/Lens.Focuses/*",
                "prog.Tele/Lens.Focuses": "--gtest_filter=Tele/Lens.Focuses/*",
                "prog.Sheet/Link.Opens": "--gtest_filter=Sheet/Link.Opens",
                "prog.Sheet/Usb.Opens": "--gtest_filter=Sheet/Usb.Opens",
                "prog.Pods/Rig.Mounts": "--gtest_filter=Pods/Rig/*.Mounts",
            })
            # A run of several parameters fails on a skip, which would hide the others' results.
            self.assertIn("\\[  SKIPPED \\]", failing["prog.Wide/Lens.Focuses"])
            self.assertIn("\\[  SKIPPED \\]", failing["prog.Pods/Rig.Mounts"])
            self.assertNotIn("\\[  SKIPPED \\]", failing["prog.Dial.Turns"])
            # A parameterised suite nothing instantiates would leave its cases unrun.
            write(os.path.join(folder, "cases.cpp"), "TEST_P(Lens, Focuses) {}\n")
            with self.assertRaises(AssertionError) as refused:
                self.ctest(folder, "tarsel_test_cases(prog SOURCES cases.cpp)")
            self.assertIn("TEST_P(Lens, Focuses) is never instantiated", str(refused.exception))

    def test_a_python_test_that_skips_is_unrun_for_the_skip_check_and_a_failure_beside_it_still_fails(self):
        with tempfile.TemporaryDirectory() as folder:
            write(os.path.join(folder, "test_rig.py"),
                  "import unittest\n\nclass Passes(unittest.TestCase):\n    def test_a(self): pass\n"
                  "    @unittest.skip('no lens')\n    def test_b(self): pass\n\n"
                  "class Fails(unittest.TestCase):\n    def test_a(self): self.fail('bent')\n"
                  "    @unittest.skip('no lens')\n    def test_b(self): pass\n\n"
                  "class Clean(unittest.TestCase):\n    def test_a(self): pass\n")
            lines = "".join("add_test(NAME rig.%s COMMAND %s -m unittest -v test_rig.%s WORKING_DIRECTORY %s)\n"
                            "tarsel_unittest_properties(rig.%s)\n" % (c, sys.executable, c, folder, c)
                            for c in ("Passes", "Fails", "Clean"))
            done, build = self.ctest(folder, lines, "--output-junit", "results.xml")
            self.assertNotEqual(done.returncode, 0)
            with open(os.path.join(build, "results.xml"), encoding="utf-8") as results:
                text = results.read()
            statuses = {case.get("name"): case.get("status")
                        for case in check_skips.ElementTree.fromstring(text).findall("testcase")}
            self.assertEqual(statuses, {"rig.Passes": "notrun", "rig.Fails": "fail", "rig.Clean": "run"})
            self.assertEqual([line.split(":")[0] for line in check_skips.problems(text, {})], ["rig.Passes"])
            self.assertEqual(check_skips.problems(text, {"rig.Passes": ("always", "no lens here", True)}), [])


class CheckSource(unittest.TestCase):
    # The lines of part.cpp (allowed, then banned) that check-source.sh refuses, in a scratch
    # repository that also holds `others` (path: text); returns what the check printed.
    def refused(self, allowed, banned, others=None, fails=None):
        with tempfile.TemporaryDirectory() as repo:
            os.makedirs(os.path.join(repo, "tools"))
            for tool in ("check-source.sh", "check-assertions.py"):
                shutil.copy(os.path.join(TOOLS, tool), os.path.join(repo, "tools"))
            write(os.path.join(repo, "tools", "check-includes.py"), "")
            write(os.path.join(repo, "part.cpp"), "\n".join(allowed + banned) + "\n")
            for path, text in (others or {}).items():
                os.makedirs(os.path.join(repo, os.path.dirname(path)), exist_ok=True)
                write(os.path.join(repo, path), text)
            subprocess.run(["git", "init", "-q", repo], check=True)
            subprocess.run(["git", "-C", repo, "add", "."], check=True)
            done = subprocess.run(["bash", os.path.join(repo, "tools", "check-source.sh")], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            self.assertEqual(done.returncode, 1 if banned or fails else 0, done.stdout)
            hits = [line.split(":", 2)[1] for line in done.stdout.splitlines() if line.startswith("part.cpp:")]
            self.assertEqual(hits, [str(n) for n in range(len(allowed) + 1, len(allowed) + len(banned) + 1)])
            return done.stdout

    def test_banned_functions_numbers_where_a_name_is_due_and_a_case_that_asserts_nothing_are_refused(self):
        out = self.refused(
            ["std::snprintf(out, 4, \"x\");", "QString::sprintf(x);", "parts.atoi(x);", "mystd::atoi(x);",
             "// the camera gets (once) a name", "SetPane(StatusPane::Battery, text);", "mySetPane(3);"],
            ["int a = std::atoi(text);", "std::sprintf(out, \"%d\", 1);", "::strcpy(a, b);", "long b = atol(text);",
             "int c = ::std::atoi(text);", "using std :: sprintf;", "f(&atof);", "SetPane(3, QString());",
             "sink->OnStatus( 3, 100);", "info->SetNamingMode(3);"],
            {"part/tests/PartTest.cpp": "void check(int v) { EXPECT_EQ(v, 1); }\nTEST(Part, Checks) { check(1); }\n"
                                        "TEST(Part, RunsOnly) { run(); /* EXPECT_TRUE(run()) */ }\n"
                                        "struct Rig : ::testing::Test { void SetUp() override { ASSERT_TRUE(up()); } };\n"
                                        "TEST_F(Rig, SetUpChecks) { run(); }\nTEST(Rig, NoFixture) { run(); }\n"
                                        "TEST(Part, NeverCalled) { auto verify = [&](int v) { EXPECT_EQ(v, 1); }; run(); }\n"
                                        "TEST(Part, Stands) { [&] { EXPECT_TRUE(run()); };\n}\n"
                                        "TEST(Part, Called) { auto look = [&] { EXPECT_TRUE(run()); }; look(); }\n"
                                        "TEST(Part, Passed) { drive([&](Box& b) { EXPECT_TRUE(b.ok()); }); }\n"
                                        "TEST(Part, AtOnce) { [&] { ASSERT_TRUE(run()); }(); }\n"})
        cases = [line.split(": ", 2)[1] for line in out.splitlines() if "/PartTest.cpp:" in line]
        nothing = " asserts nothing (no EXPECT_, ASSERT_, FAIL or ADD_FAILURE, nor a helper that has one)"
        self.assertEqual(cases, ["Part.RunsOnly" + nothing, "Rig.NoFixture" + nothing, "Part.NeverCalled" + nothing,
                                 "Part.Stands" + nothing])

    def test_only_the_plain_boxes_and_file_dialogs_may_show_names(self):
        plain = {"plainui/PlainMessageBox.cpp": "QMessageBox box(icon, title, text);\nQMessageBox::about(p, t, x);\n"}
        self.refused(["plainui::PlainMessageBox::ask(this, QMessageBox::Warning, t, x, QMessageBox::Ok);",
                      "dialog.setOption(QFileDialog::ReadOnly);", "void choose(QFileDialog& dialog);",
                      "AnswerDialog<QMessageBox>([](QMessageBox& box) {});", "QMessageBox::StandardButton b = no;",
                      "std::unique_ptr<QFileDialog> held;", "auto chosen = plainui::PlainFileDialog::chooseFile(p);",
                      "auto* made = new plainui::PlainSaveDialog(owner);"],
                     ["QMessageBox::warning(this, caption, text);", "if (QMessageBox::question(this, c, t) == 1)",
                      "QString f = QFileDialog::getOpenFileName(this);", "QFileDialog dialog(owner);",
                      "auto* box = new QMessageBox(this);", "auto box = std::make_unique<QMessageBox>(this);",
                      "QMessageBox Box;", "auto* d = new ::QFileDialog{this};", "QString t = QInputDialog::getText(p, c, l);",
                      "plainui::PlainSaveDialog dialog(owner);"], plain)
        self.refused(["int x = 0;"], [], plain)


class CiScript(unittest.TestCase):
    def test_ci_runs_the_readme_test_command_and_every_step_can_fail_it(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
            text = readme.read()
        block = text.split("Install what is missing, build, and run every test:\n\n", 1)[1]
        command = []
        for line in block.splitlines():
            if not line.startswith("    "):
                break
            command.append(line.strip())
        with open(os.path.join(ROOT, ".ci", "run"), encoding="utf-8") as ci:
            steps = [line.split("#", 1)[0].strip() for line in ci]
        steps = [step for step in steps if step]
        self.assertIn("set -euo pipefail", steps)
        at = steps.index(command[0])
        self.assertEqual(steps[at:at + len(command)], command)
        for step in steps:
            self.assertNotIn("&&", step)
            self.assertNotIn("||", step)
        # The GUI tests run under AddressSanitizer too.
        with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as presets:
            asan = [preset for preset in json.load(presets)["testPresets"] if preset["name"] == "asan"][0]
        self.assertIsNone(re.search(asan.get("filter", {}).get("exclude", {}).get("label", "^$"), "gui"))
