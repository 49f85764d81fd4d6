#!/usr/bin/env python3
"""Runs every GoogleTest program of a build whole, each in one process, as a
developer runs it by hand: a case that passes only in a process of its own
(because an earlier case left a file, a setting or a single instance behind)
fails here. Each program gets the environment CTest gives its cases (taken
from `ctest --show-only=json-v1`) with a fresh home of its own below
<build>/testhome/<program>/whole. A case skipped here must be listed in
tools/expected-skips.txt as for CTest.

Usage: tools/run-whole-programs.py <build folder> [-j N] [-R program regex]
                                   [-L label regex] [-E label regex]"""

import argparse
import concurrent.futures
import importlib.util
import json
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


def properties_of(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def programs_in(tests, names, include, exclude):
    """{program path: (environment list, environment modifications, working folder)}
    from the first CTest test that runs the program for a filter."""
    found = {}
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
    return found


def environment(build, program, env_list, modifications):
    """The case's environment with its home replaced by a fresh one for the whole program."""
    given = dict(item.split("=", 1) for item in env_list)
    old_home = given.get("HOME")
    home = os.path.join(build, "testhome", os.path.basename(program), "whole")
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


def run(build, program, setup):
    env_list, modifications, workdir = setup
    env, home = environment(build, program, env_list, modifications)
    try:
        done = subprocess.run([program], env=env, cwd=workdir or home, stdout=subprocess.PIPE,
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


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=4)
    parser.add_argument("-R", dest="names", default="")
    parser.add_argument("-L", dest="include", default="")
    parser.add_argument("-E", dest="exclude", default="")
    args = parser.parse_args(argv)
    build = os.path.abspath(args.build)
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             stdout=subprocess.PIPE).stdout
    programs = programs_in(json.loads(listing)["tests"], args.names, args.include, args.exclude)
    if not programs:
        print("run-whole-programs: no GoogleTest program found in %s" % build, file=sys.stderr)
        return 2
    expected = check_skips.read_expected(os.path.join(TOOLS, "expected-skips.txt"))
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.j, 1)) as pool:
        futures = {pool.submit(run, build, p, s): p for p, s in sorted(programs.items())}
        for future in concurrent.futures.as_completed(futures):
            program = os.path.basename(futures[future])
            code, output, skipped, ran = future.result()
            unexpected = [name for name in skipped if name not in expected]
            if code == 0 and ran > 0 and not unexpected:
                print("passed  %s" % program)
                continue
            failed.append(program)
            print("FAILED  %s (exit %d)" % (program, code))
            for line in output.splitlines():
                if line.startswith("[  FAILED  ]") or ": Failure" in line or "(killed after" in line:
                    print("    " + line)
            for name in unexpected:
                print("    skipped, not in tools/expected-skips.txt: " + name)
            if ran == 0:
                print("    no test ran")
    print("%d of %d programs passed whole" % (len(programs) - len(failed), len(programs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
