"""CI's own guards: the skip check against JUnit text as ctest writes it, the
whole-program runner's environment, and the CI script running the README's
test command with every step able to fail it."""
import importlib.util
import os
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(TOOLS)


def load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(TOOLS, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


check_skips = load("check_skips", "check-skips.py")
whole = load("run_whole_programs", "run-whole-programs.py")


def junit(*cases):
    body = "".join('<testcase name="%s" status="%s">%s</testcase>' % case for case in cases)
    return '<?xml version="1.0"?><testsuite tests="%d">%s</testsuite>' % (len(cases), body)


class CheckSkips(unittest.TestCase):
    def test_only_listed_tests_may_stay_unrun(self):
        text = junit(("p.A.Runs", "run", ""), ("p.A.Fails", "fail", "<failure/>"),
                     ("p.A.Listed", "notrun", '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'),
                     ("p.A.Unlisted", "notrun", '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'),
                     ("p.A.Off", "disabled", '<skipped message="Disabled"/>'))
        found = check_skips.problems(text, {"p.A.Listed": "why"})
        self.assertEqual([line.split(":")[0] for line in found], ["p.A.Unlisted", "p.A.Off"])
        self.assertEqual(check_skips.problems(junit(), {}), ["no test ran"])

    def test_every_listed_skip_gives_its_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            listing = os.path.join(folder, "skips.txt")
            with open(listing, "w", encoding="utf-8") as out:
                out.write("# comment\n\np.A.B  needs a display  # here\n")
            self.assertEqual(check_skips.read_expected(listing), {"p.A.B": "needs a display"})
            with open(listing, "a", encoding="utf-8") as out:
                out.write("p.A.C\n")
            self.assertRaises(ValueError, check_skips.read_expected, listing)
        self.assertTrue(check_skips.read_expected(os.path.join(TOOLS, "expected-skips.txt")))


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
