#!/usr/bin/env python3
"""Runs every GoogleTest program of a build whole, each in one process, as a
developer runs it by hand: a case that passes only in a process of its own
(because an earlier case left a file, a setting or a single instance behind)
fails here. Each program gets the environment CTest gives its cases (taken
from `ctest --show-only=json-v1`) with a fresh home of its own below
<build>/testhome/<program>/whole. A case skipped here must be listed in
tools/expected-skips.txt with a condition that holds here, as for CTest.

Every case a program lists (--gtest_list_tests) must be run by one of the
program's CTest tests: a case CMake did not register would otherwise never
run under the sanitizers. Likewise every GoogleTest program built anywhere
in the build tree (an executable that defines a case's body) must be run by
a CTest test (checked unless -L or -E leaves programs out). With
--shuffle SEED each program runs a second time with its cases in a shuffled
order (--gtest_shuffle, that seed), so that no case passes only after the
cases written before it.

Usage: tools/run-whole-programs.py <build folder> [-j N] [-R program regex]
                                   [-L label regex] [-E label regex] [--shuffle SEED]"""

import argparse
import concurrent.futures
import fnmatch
import importlib.util
import json
import mmap
import os
import re
import shutil
import subprocess
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_skips", os.path.join(TOOLS, "check-skips.py"))
check_skips = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_skips)

SKIPPED = re.compile(r"^\[  SKIPPED \] (\S+) \(")
# GoogleTest's summary; a program that ran no case (or printed no summary)
# has not passed, as CTest fails a case that runs nothing.
RAN = re.compile(r"^\[==========\] (\d+) tests? from .* ran\.", re.MULTILINE)
PROGRAM_TIMEOUT = 900
# The symbol of a case's body (TEST, TEST_F, TEST_P, TYPED_TEST: a class
# Suite_Case_Test, maybe a template), which GoogleTest's own library has none of.
CASE_BODY = re.compile(rb"_Test\w*8TestBodyEv")


def properties_of(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def programs_in(tests, names, include, exclude):
    """{program path: (environment list, environment modifications, working folder)}
    from the first CTest test that runs the program for a filter, and
    {program path: [the filter of each of its CTest tests]}."""
    found = {}
    filters = {}
    for test in tests:
        command = test.get("command") or []
        if len(command) != 2 or not command[1].startswith("--gtest_filter="):
            continue
        if names and not re.search(names, os.path.basename(command[0])):
            continue
        props = properties_of(test)
        labels = ";".join(props.get("LABELS", []))
        if include and not re.search(include, labels):
            continue
        if exclude and re.search(exclude, labels):
            continue
        found.setdefault(command[0], (props.get("ENVIRONMENT", []), props.get("ENVIRONMENT_MODIFICATION", []),
                                      props.get("WORKING_DIRECTORY")))
        filters.setdefault(command[0], []).append(command[1][len("--gtest_filter="):])
    return found, filters


def listed_cases(listing):
    """The full names of the cases in a program's --gtest_list_tests output:
    a suite line ("Suite.", "Prefix/Suite/0.  # TypeParam = ...") then its
    cases indented ("  Case", "  Case/1  # GetParam() = ...")."""
    cases = []
    suite = None
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            word = line.split()[0]
            suite = word[:-1] if word.endswith(".") else None
        elif suite:
            cases.append(suite + "." + line.split()[0])
    return cases


def built_test_programs(build):
    """The GoogleTest programs anywhere in the build tree: executables (not
    libraries, no link followed) whose symbols hold a case's body."""
    found = []
    for folder, _, names in os.walk(build):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path) or not os.access(path, os.X_OK) or ".so" in name:
                continue
            with open(path, "rb") as binary:
                if os.fstat(binary.fileno()).st_size < 4:
                    continue
                with mmap.mmap(binary.fileno(), 0, access=mmap.ACCESS_READ) as data:
                    if data[:4] == b"\x7fELF" and CASE_BODY.search(data):
                        found.append(path)
    return sorted(found)


def filter_matches(gtest_filter, case):
    """Whether a --gtest_filter value selects the case: ':' separates
    patterns, '-' starts the excluded ones, '*' and '?' are wildcards."""
    positive, _, negative = gtest_filter.partition("-")

    def any_of(patterns):
        return any(fnmatch.fnmatchcase(case, p) for p in patterns.split(":") if p)

    return any_of(positive or "*") and not any_of(negative)


def unregistered(cases, filters):
    """The cases no CTest test runs."""
    return [case for case in cases if not any(filter_matches(f, case) for f in filters)]


def environment(build, program, env_list, modifications, home_name="whole"):
    """The case's environment with its home replaced by a fresh one for the whole program."""
    given = dict(item.split("=", 1) for item in env_list)
    old_home = given.get("HOME")
    home = os.path.join(build, "testhome", os.path.basename(program), home_name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    env = dict(os.environ)
    for key, value in given.items():
        env[key] = value.replace(old_home, home) if old_home else value
    for item in modifications:
        key, rest = item.split("=", 1)
        op, _, value = rest.partition(":")
        if op == "set":
            env[key] = value
        elif op == "path_list_prepend":
            env[key] = value + (os.pathsep + env[key] if env.get(key) else "")
        elif op == "path_list_append":
            env[key] = (env[key] + os.pathsep if env.get(key) else "") + value
        else:
            raise ValueError("%s: environment modification %r not understood" % (program, item))
    return env, home


def run(build, program, setup, arguments=(), home_name="whole"):
    """(exit code, output, [skipped cases], number of cases run) of one run
    of the whole program, with a fresh home (<program>/<home name>)."""
    env_list, modifications, workdir = setup
    env, home = environment(build, program, env_list, modifications, home_name)
    try:
        done = subprocess.run([program, *arguments], env=env, cwd=workdir or home, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=PROGRAM_TIMEOUT)
        output = done.stdout.decode("utf-8", "replace")
        code = done.returncode
    except subprocess.TimeoutExpired as exc:
        output = (exc.stdout or b"").decode("utf-8", "replace") + "\n(killed after %d s)\n" % PROGRAM_TIMEOUT
        code = -1
    with open(os.path.join(home, "output.txt"), "w", encoding="utf-8") as log:
        log.write(output)
    skipped = []
    for line in output.splitlines():
        match = SKIPPED.match(line)
        if match:
            skipped.append("%s.%s" % (os.path.basename(program), match.group(1)))
    ran = RAN.search(output)
    return code, output, skipped, int(ran.group(1)) if ran else 0


def check(build, program, setup, filters, shuffle_seed):
    """[(what, exit code, output, [skipped], number run)] of the program's
    runs, the listing of its cases first, and the cases no CTest test runs."""
    code, listing, _, _ = run(build, program, setup, ["--gtest_list_tests"], "list")
    cases = listed_cases(listing) if code == 0 else []
    runs = [("whole", *run(build, program, setup))]
    if shuffle_seed is not None:
        runs.append(("shuffled with seed %d" % shuffle_seed,
                     *run(build, program, setup, ["--gtest_shuffle", "--gtest_random_seed=%d" % shuffle_seed],
                          "shuffled")))
    if code != 0:
        runs.append(("listing its cases", code, listing, [], 1))
    return runs, cases, unregistered(cases, filters)


def report(program, runs, missing, expected):
    """Prints the program's result; whether it passed."""
    passed = not missing
    for what, code, output, skipped, ran in runs:
        unexpected = [name for name in skipped if not check_skips.may_skip(name, expected)]
        if code == 0 and ran > 0 and not unexpected:
            continue
        passed = False
        print("FAILED  %s %s (exit %d)" % (program, what, code))
        for line in output.splitlines():
            if line.startswith("[  FAILED  ]") or ": Failure" in line or "(killed after" in line:
                print("    " + line)
        for name in unexpected:
            print("    skipped, not allowed here by tools/expected-skips.txt: " + name)
        if ran == 0:
            print("    no test ran")
    if missing:
        print("FAILED  %s: %d cases no CTest test runs (see cmake/TarselTargets.cmake)" % (program, len(missing)))
        for case in missing:
            print("    " + case)
    if passed:
        print("passed  %s" % program)
    return passed


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=4)
    parser.add_argument("-R", dest="names", default="")
    parser.add_argument("-L", dest="include", default="")
    parser.add_argument("-E", dest="exclude", default="")
    parser.add_argument("--shuffle", dest="seed", type=int, default=None)
    args = parser.parse_args(argv)
    build = os.path.abspath(args.build)
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             stdout=subprocess.PIPE).stdout
    tests = json.loads(listing)["tests"]
    programs, filters = programs_in(tests, args.names, args.include, args.exclude)
    if not programs:
        print("run-whole-programs: no GoogleTest program found in %s" % build, file=sys.stderr)
        return 2
    expected = check_skips.read_expected(os.path.join(TOOLS, "expected-skips.txt"))
    failed = []
    unrun = []
    if not args.include and not args.exclude:
        run_by_ctest = {(test.get("command") or [""])[0] for test in tests}
        unrun = [program for program in built_test_programs(build)
                 if program not in run_by_ctest and re.search(args.names, os.path.basename(program))]
    for program in unrun:
        print("FAILED  %s: no CTest test runs it (see tarsel_test in cmake/TarselTargets.cmake)" % program)
    listed = missing = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.j, 1)) as pool:
        futures = {pool.submit(check, build, p, s, filters[p], args.seed): p for p, s in sorted(programs.items())}
        for future in concurrent.futures.as_completed(futures):
            program = os.path.basename(futures[future])
            runs, cases, not_registered = future.result()
            listed += len(cases)
            missing += len(not_registered)
            if not report(program, runs, not_registered, expected):
                failed.append(program)
    print("%d of the %d cases the programs list are registered with CTest" % (listed - missing, listed))
    print("%d of %d programs passed whole" % (len(programs) - len(failed), len(programs)))
    if unrun:
        print("%d GoogleTest programs are built that no CTest test runs" % len(unrun))
    return 1 if failed or unrun else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
