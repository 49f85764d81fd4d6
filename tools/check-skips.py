#!/usr/bin/env python3
"""Fails when a CTest run left a test unrun (skipped, disabled, or not run
for any other reason) that tools/expected-skips.txt does not list. CTest
counts a skipped test as no failure, so without this a missing tool or
package would quietly turn tests into passes.

Usage: tools/check-skips.py <JUnit file written by ctest --output-junit> ..."""

import os
import sys
import xml.etree.ElementTree as ElementTree

TOOLS = os.path.dirname(os.path.abspath(__file__))


def read_expected(path):
    """{test name: reason} from the list: one test a line, its name, then
    the reason it must skip; '#' starts a comment."""
    expected = {}
    with open(path, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, reason = line.partition(" ")
            if not reason.strip():
                raise ValueError("%s:%d: %s has no reason" % (path, number, name))
            expected[name] = reason.strip()
    return expected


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
    return ["%s: %s, and tools/expected-skips.txt does not list it" % (name, why)
            for name, why in unrun if name not in expected]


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
