#!/usr/bin/env python3
"""Fails on a GoogleTest case that cannot fail: one whose body holds no
assertion (EXPECT_..., ASSERT_..., FAIL(), ADD_FAILURE..., GTEST_FAIL) and
calls no helper that holds one. A helper is any function, method, named
lambda or macro whose body holds an assertion or calls such a helper; the
SetUp and TearDown, constructor and destructor of a case's fixture count as
called by the case. An assertion in a lambda of the case counts only when the
case runs the lambda: calls it (by its name or where it stands) or hands it,
by name or as it stands, to a call known to run it: a function, method or
class of the test code, std::invoke and its kin, a standard algorithm, a
thread, or Qt's connect, singleShot and invokeMethod. A lambda only stored
(in a container, a table, a variable never called) counts for nothing.
A case sees the helpers of the
files in its own folder and in the folders those files include from,
transitively. Helpers are known by name only, so a name shared with a
helper there is taken for it, except where the name is the standard
library's (std::fill) or Qt's (QTest::qWait), or a member reached through
an object (image.fill()) while the helper of that name is no method. Only
test code asserts, so only the files in a tests/ or testsupport/ folder
are read; comments and string literals are read as blanks.

Usage: tools/check-assertions.py [file ...]
       (default: the C++ files git tracks in tests/ and testsupport/ folders)"""

import os
import re
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ASSERTION = re.compile(r"\b(?:EXPECT_\w+|ASSERT_\w+|ADD_FAILURE\w*|GTEST_FAIL\w*|FAIL\s*\()")
CASE = re.compile(r"\b(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)\s*\{")
IDENTIFIER = re.compile(r"~?\b[A-Za-z_]\w*")
# What may stand between a function's parameter list and its body.
QUALIFIERS = r"(?:\s|const\b|override\b|final\b|mutable\b|noexcept\b|->\s*[\w:<>,*& ]+)*"
PARAMETERS = r"\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)"
FUNCTION = re.compile(r"(~?\b[A-Za-z_]\w*)\s*" + PARAMETERS + QUALIFIERS + r"$")
# A constructor's member initialisers end in ")" or "}" before its body.
CONSTRUCTOR = re.compile(r"(\b[A-Za-z_]\w*)\s*" + PARAMETERS + r"\s*(?:noexcept\s*)?:[^;{}]*(?:\{[^{}]*\}[^;{}]*)*[)}]\s*$")
LAMBDA = re.compile(r"\b([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]\s*(?:" + PARAMETERS + r")?" + QUALIFIERS + r"$")
# A lambda's introducer, parameters and qualifiers up to its body.
LAMBDA_HEAD = re.compile(r"\[[^\[\]]*\]\s*(?:" + PARAMETERS + r")?" + QUALIFIERS + r"\{")
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+(\w+)((?:\\\n|.)*)", re.MULTILINE)
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "noexcept", "TEST",
            "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def blank_comments_and_strings(text):
    """The text with comments, string and character literals made blanks
    (line ends kept, so positions keep their line numbers)."""
    out = []
    i = 0
    n = len(text)

    def blank(part):
        out.append(re.sub(r"[^\n]", " ", part))

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(text[i:end])
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(text[i:end])
            i = end
        elif c == '"' or c == "'":
            raw = re.search(r"(?:\bu8|\b[uUL])?R$", text[max(0, i - 3):i])
            if c == '"' and raw:
                delimiter = text[i + 1:text.find("(", i)]
                end = text.find(")" + delimiter + '"', i)
                end = n if end < 0 else end + len(delimiter) + 2
            elif c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                out.append(c)  # a digit separator (1'000)
                i += 1
                continue
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            out.append(c)
            blank(text[i + 1:end - 1])
            out.append(c)
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def body_end(text, start):
    """The index after the brace that closes the one at `start`."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def definitions(text):
    """[(name, body, is a method, is local)] of the functions, methods, named
    lambdas and macros; a method is defined inside a class or as Class::name,
    a local lambda inside a function's body (it is known there only)."""
    found = []
    outer_scopes = set()  # the braces of namespaces and classes
    classes = set()
    open_braces = []
    for brace in re.finditer(r"[{}]", text):
        if brace.group() == "}":
            if open_braces:
                open_braces.pop()
            continue
        brace = brace.start()
        before = text[max(0, brace - 600):brace]
        if re.search(r"\b(?:class|struct)\s+\w+[^;{}()]*$", before):
            classes.add(brace)
        if brace in classes or re.search(r"(?:\bnamespace\b[\w:\s]*|\bextern\s*\"\s*\")$", before):
            outer_scopes.add(brace)
        match = FUNCTION.search(before) or CONSTRUCTOR.search(before) or LAMBDA.search(before)
        if match and match.group(1) not in KEYWORDS:
            method = bool(open_braces and open_braces[-1] in classes) or before[:match.start()].rstrip().endswith("::")
            local = match.re is LAMBDA and not all(outer in outer_scopes for outer in open_braces)
            found.append((match.group(1), text[brace:body_end(text, brace)], method, local))
        open_braces.append(brace)
    for match in DEFINE.finditer(text):
        found.append((match.group(1), match.group(2), False, False))
    return found


# Library calls that run a lambda handed to them, by their last name after a
# library's qualifier (std::invoke, QTimer::singleShot); unqualified, only
# QObject's connect, which its own subclasses call so.
RUNNERS = {"invoke", "invoke_r", "apply", "visit", "call_once", "thread", "jthread", "async", "for_each", "for_each_n",
           "all_of", "any_of", "none_of", "count_if", "find_if", "find_if_not", "transform", "generate", "generate_n",
           "remove_if", "erase_if", "copy_if", "replace_if", "partition", "stable_partition", "sort", "stable_sort",
           "accumulate", "reduce", "transform_reduce", "adjacent_find", "mismatch", "equal", "max_element",
           "min_element", "singleShot", "connect", "invokeMethod", "run"}
UNQUALIFIED_RUNNERS = {"connect"}
LIBRARY = re.compile(r"(?:::\s*)?\b(?:std|Qt\w*|Q[A-Z]\w*)\s*::\s*(?:\w+\s*::\s*)*(\w+)")
# The name a call or an initialiser ending at an opening bracket is of:
# `f(`, `a.f(`, `ns::f<T>(`, `Type name(`, `Type name{`, `Type{`.
CALLEE = re.compile(r"((?:::\s*)?(?:\w+\s*::\s*)*~?\w+)\s*(?:<[^;(){}]*>)?(\s+\w+)?\s*$")


def opening(text, at):
    """The index of the bracket left open before `at`, or -1."""
    depth = 0
    for i in range(at - 1, -1, -1):
        if text[i] in ")]}":
            depth += 1
        elif text[i] in "([{":
            if depth == 0:
                return i
            depth -= 1
    return -1


def runs_what_it_is_handed(body, at, runners, methods):
    """Whether what stands at `at` is an argument (maybe inside braced
    lists) of a call or an initialiser of a type that runs it."""
    bracket = opening(body, at)
    while bracket >= 0:
        before = body[:bracket]
        if re.search(r"[({,]\s*$", before) and body[bracket] == "{":
            bracket = opening(body, bracket)  # a braced list among arguments
            continue
        callee = CALLEE.search(before)
        if not callee or re.search(r"\b(?:return|co_return|co_yield)\s*$", before):
            return False
        name = callee.group(1)
        if callee.group(2) and name in ("return", "new", "throw", "else", "co_return", "co_yield", "co_await"):
            name = callee.group(2).strip()  # else `Type variable(`: the type's constructor gets it
        last = re.split(r"\W+", name)[-1]
        if LIBRARY.match(name):
            return last in RUNNERS
        member = re.search(r"(?:\.|->)\s*$", before[:callee.start()])
        return last in UNQUALIFIED_RUNNERS or last in (methods if member else runners)
    return False


def live_body(body, runners, methods):
    """The case's body without the lambdas it never runs: a named one it
    neither calls nor hands to a call in `runners` (or a library call known to
    run it), an unnamed one not called where it stands nor handed so."""
    while True:
        dead = []
        for head in LAMBDA_HEAD.finditer(body):
            start = head.start()
            if any(begin <= start < end for begin, end in dead) or re.search(r"[\w\])]\s*$", body[:start]):
                continue  # inside a lambda already left out, or an index
            end = body_end(body, head.end() - 1)
            named = re.search(r"([A-Za-z_]\w*)\s*=\s*$", body[:start])
            if named:
                rest = body[:named.start()] + body[end:]
                uses = re.finditer(r"(?<![\w.>:])%s\b(?!\s*=[^=])" % named.group(1), rest)
                if not any(re.match(r"\s*\(", rest[use.end():])
                           or runs_what_it_is_handed(rest, use.start(), runners, methods) for use in uses):
                    dead.append((named.start(), end))
            elif not re.match(r"\s*\(", body[end:]) and not runs_what_it_is_handed(body, start, runners, methods):
                dead.append((start, end))
        if not dead:
            return body
        for begin, end in reversed(dead):
            body = body[:begin] + body[end:]


def called_names(body, methods):
    """The names a body uses that may be of the test code's helpers: not a
    library's (std::fill, QTest::qWait), nor a member reached through an
    object (image.fill) unless the test code has a method of that name."""
    body = LIBRARY.sub(lambda match: " " * len(match.group()), body)
    return {use.group(2) for use in re.finditer(r"(\.|->)?\s*(~?\b[A-Za-z_]\w*)", body)
            if not use.group(1) or use.group(2) in methods}


def asserting_names(bodies, methods):
    """The names whose body asserts, directly or through another such name."""
    bodies = [(name, body) for name, body, _, local in bodies if not local]
    names = {name for name, body in bodies if ASSERTION.search(body)}
    calls = [(name, called_names(body, methods)) for name, body in bodies]
    grown = True
    while grown:
        grown = False
        for name, used in calls:
            if name not in names and used & names:
                names.add(name)
                grown = True
    return names


def scopes(texts):
    """{folder: the folders whose helpers its cases see}: the folder itself
    and those its files include from, transitively (includes name a path
    from the top of the tree or from the including file's folder)."""
    uses = {}
    for path, text in texts.items():
        folder = os.path.dirname(path)
        for name in INCLUDE.findall(text):
            for candidate in (os.path.normpath(os.path.join(folder, name)), os.path.normpath(name)):
                if candidate in texts:
                    uses.setdefault(folder, set()).add(os.path.dirname(candidate))
                    break
    found = {}
    for folder in {os.path.dirname(path) for path in texts}:
        seen = {folder}
        todo = [folder]
        while todo:
            for used in uses.get(todo.pop(), ()):
                if used not in seen:
                    seen.add(used)
                    todo.append(used)
        found[folder] = frozenset(seen)
    return found


def problems(texts):
    """'file:line: Suite.Case ...' for each case that asserts nothing, of
    {path: source text}."""
    blanked = {path: blank_comments_and_strings(text) for path, text in texts.items()}
    in_folder = {}
    for path, text in blanked.items():
        in_folder.setdefault(os.path.dirname(path), []).extend(definitions(text))
    scope_of = scopes(texts)
    known = {}
    for scope in set(scope_of.values()):
        bodies = [definition for folder in scope for definition in in_folder.get(folder, ())]
        methods = {name for name, _, method, _ in bodies if method}
        # (what asserts, what may run a lambda handed to it, the methods)
        known[scope] = (asserting_names(bodies, methods), {name for name, _, _, _ in bodies}, methods)
    found = []
    for path, text in sorted(blanked.items()):
        helpers, runners, methods = known[scope_of[os.path.dirname(path)]]
        for case in CASE.finditer(text):
            whole = text[case.end() - 1:body_end(text, case.end() - 1)]
            body = live_body(whole, runners, methods)
            fixture = case.group(2)
            # A lambda of the case hides a helper of its name.
            called = called_names(body, methods) - set(re.findall(r"(\w+)\s*=\s*" + LAMBDA_HEAD.pattern, whole))
            # A fixture's set-up and tear-down run around its cases; a plain
            # TEST has no fixture.
            if case.group(1) != "TEST":
                called |= {"SetUp", "TearDown", fixture, "~" + fixture}
            if ASSERTION.search(body) or called & helpers:
                continue
            line = text.count("\n", 0, case.start()) + 1
            found.append("%s:%d: %s.%s asserts nothing (no EXPECT_, ASSERT_, FAIL or ADD_FAILURE, nor a helper "
                         "that has one)" % (path, line, case.group(2), case.group(3)))
    return found


def main(argv):
    paths = argv or subprocess.run(["git", "-C", TOP, "ls-files", "*/tests/*.cpp", "*/tests/*.h",
                                    "*/testsupport/*.cpp", "*/testsupport/*.h"], check=True,
                                   stdout=subprocess.PIPE, text=True).stdout.split()
    texts = {}
    for path in paths:
        with open(os.path.join(TOP, path), encoding="utf-8", errors="replace") as source:
            texts[path] = source.read()
    found = problems(texts)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
