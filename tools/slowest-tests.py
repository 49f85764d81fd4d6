#!/usr/bin/env python3
"""Prints the slowest tests of a CTest run, slowest first, from the JUnit file
a test preset writes (ctest-results.xml in its build folder): CI prints the
ten slowest of each preset, so a case that creeps towards its time limit is
seen before it fails. With --costs it prints the slowest in the form of
cmake/test-costs.txt, the costs by which CTest starts the longest cases
first (write it from a run of the test preset).

Usage: tools/slowest-tests.py <JUnit file> [--top N] [--costs]"""

import argparse
import sys
import xml.etree.ElementTree as ElementTree


def times_in(junit_text):
    """[(seconds, test name)] of the run's tests, slowest first."""
    suite = ElementTree.fromstring(junit_text)
    return sorted(((float(case.get("time", "0")), case.get("name")) for case in suite.findall("testcase")),
                  key=lambda item: (-item[0], item[1]))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("junit")
    parser.add_argument("--top", type=int, default=10)
    parser.add_argument("--costs", action="store_true")
    args = parser.parse_args(argv)
    with open(args.junit, encoding="utf-8") as junit:
        times = times_in(junit.read())
    if not args.costs:
        print("The %d slowest of %d tests (%.1f s in all):" % (min(args.top, len(times)), len(times),
                                                                sum(seconds for seconds, _ in times)))
    for seconds, name in times[:args.top]:
        print("%.1f %s" % (seconds, name) if args.costs else "%8.2f s  %s" % (seconds, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
