#!/usr/bin/env python3
"""Fails when a CTest run left a test unrun (skipped, disabled, or not run
for any other reason) unless tools/expected-skips.txt lists it with a
condition that holds here. CTest counts a skipped test as no failure, so
without this a missing tool or package would quietly turn tests into passes.

The conditions a listed test may skip under:
  always          wherever it runs (the body of a child process, say)
  without:NAME    when the program NAME is not on the PATH
  not-root        when the check does not run as root
  cannot-mount    when the check may not mount a file system in a mount
                  namespace of its own (a container's root may not)
  cannot-unshare-pid  when the check may not start a process as the first
                  of a process-id namespace of its own with its own /proc

Usage: tools/check-skips.py <JUnit file written by ctest --output-junit> ..."""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

TOOLS = os.path.dirname(os.path.abspath(__file__))


def may_mount():
    """Whether this process may mount a small tmpfs in a mount namespace of
    its own, as the tests that need it try before they run."""
    if shutil.which("unshare") is None:
        return False
    with tempfile.TemporaryDirectory() as probe:
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-ec",
                               'mount -t tmpfs tarsel-probe "$1"', "sh", probe], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0


def may_unshare_pids():
    """Whether this process may run one in a process-id namespace of its own
    with its own /proc, as the tests that need it try before they run."""
    if shutil.which("unshare") is None:
        return False
    command = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM"]
    if os.geteuid() != 0:
        command.append("--map-root-user")
    return subprocess.run(command + ["true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def condition_holds(condition):
    """Whether a listed test may skip here; None for a condition not known."""
    if condition == "always":
        return True
    if condition == "not-root":
        return os.geteuid() != 0
    if condition == "cannot-mount":
        return not may_mount()
    if condition == "cannot-unshare-pid":
        return not may_unshare_pids()
    if condition.startswith("without:") and len(condition) > len("without:"):
        return shutil.which(condition[len("without:"):]) is None
    return None


def read_expected(path, holds=condition_holds):
    """{test name: (condition, reason, whether the condition holds here)}
    from the list: one test a line, its name, the condition it may skip
    under, then why; '#' starts a comment."""
    expected = {}
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            parts = line.split("#", 1)[0].split(None, 2)
            if not parts:
                continue
            if len(parts) < 3:
                raise ValueError("%s:%d: %s needs a condition and a reason" % (path, number, parts[0]))
            name, condition, reason = parts
            held = holds(condition)
            if held is None:
                raise ValueError("%s:%d: %s: the condition %s is not known" % (path, number, name, condition))
            expected[name] = (condition, reason.strip(), held)
    return expected


def may_skip(name, expected):
    """Whether the list lets the test skip here."""
    return name in expected and expected[name][2]


def unrun_in(junit_text):
    """(number of tests, [(name, why)] of the tests that did not run)."""
    suite = ElementTree.fromstring(junit_text)
    cases = suite.findall("testcase")
    unrun = []
    for case in cases:
        status = case.get("status", "run")
        skipped = case.find("skipped")
        if status == "run" or status == "fail":
            continue
        why = skipped.get("message", status) if skipped is not None else status
        unrun.append((case.get("name"), why))
    return len(cases), unrun


def problems(junit_text, expected):
    """What makes the run fail the check, one line each."""
    count, unrun = unrun_in(junit_text)
    if count == 0:
        return ["no test ran"]
    return ["%s: %s, and tools/expected-skips.txt %s" % (
        name, why, "lets it skip only %s, which does not hold here" % expected[name][0]
        if name in expected else "does not list it") for name, why in unrun if not may_skip(name, expected)]


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    expected = read_expected(os.path.join(TOOLS, "expected-skips.txt"))
    found = []
    for path in argv:
        with open(path, encoding="utf-8") as junit:
            found += ["%s: %s" % (path, line) for line in problems(junit.read(), expected)]
    for line in found:
        print("check-skips: " + line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
