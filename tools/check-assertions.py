#!/usr/bin/env python3
"""Fails on a GoogleTest case that cannot fail: one whose body holds no
assertion (EXPECT_..., ASSERT_..., FAIL(), ADD_FAILURE..., GTEST_FAIL) and
calls no helper that holds one. A helper is any function, method, named
lambda or macro whose body holds an assertion or calls such a helper; the
SetUp and TearDown, constructor and destructor of a case's fixture count as
called by the case. An assertion in a lambda of the case counts only when the
case calls the lambda or passes it on: a named one whose name the case uses
again, an unnamed one that is an argument, a value or called where it stands.
A case sees the helpers of the
files in its own folder and in the folders those files include from,
transitively. Helpers are known by name only, so a name shared with a
helper there is taken for it: the check may miss a case, but never refuses
one that asserts. Only test code asserts, so only the files in a tests/ or
testsupport/ folder are read; comments and string literals are read as
blanks.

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
    """[(name, body)] of the functions, methods, named lambdas and macros."""
    found = []
    for brace in (m.start() for m in re.finditer(r"\{", text)):
        before = text[max(0, brace - 600):brace]
        match = FUNCTION.search(before) or CONSTRUCTOR.search(before) or LAMBDA.search(before)
        if match and match.group(1) not in KEYWORDS:
            found.append((match.group(1), text[brace:body_end(text, brace)]))
    for match in DEFINE.finditer(text):
        found.append((match.group(1), match.group(2)))
    return found


def live_body(body):
    """The case's body without the lambdas it never calls nor passes on:
    a named one whose name it does not use again, an unnamed one that
    stands as a statement of its own and is not called there."""
    dead = []
    for head in LAMBDA_HEAD.finditer(body):
        start = head.start()
        if any(begin <= start < end for begin, end in dead) or re.search(r"[\w\])]\s*$", body[:start]):
            continue  # inside a lambda already left out, or an index
        end = body_end(body, head.end() - 1)
        named = re.search(r"([A-Za-z_]\w*)\s*=\s*$", body[:start])
        if named:
            rest = body[:named.start()] + body[end:]
            if not re.search(r"\b%s\b" % named.group(1), rest):
                dead.append((named.start(), end))
        elif re.search(r"(?:^\{|[;}])\s*$", body[:start]) and not re.match(r"\s*\(", body[end:]):
            dead.append((start, end))
    for begin, end in reversed(dead):
        body = body[:begin] + body[end:]
    return body


def asserting_names(bodies):
    """The names whose body asserts, directly or through another such name."""
    names = {name for name, body in bodies if ASSERTION.search(body)}
    calls = [(name, set(IDENTIFIER.findall(body))) for name, body in bodies]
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
    asserting = {scope: asserting_names([body for folder in scope for body in in_folder[folder]])
                 for scope in set(scope_of.values())}
    found = []
    for path, text in sorted(blanked.items()):
        helpers = asserting[scope_of[os.path.dirname(path)]]
        for case in CASE.finditer(text):
            body = live_body(text[case.end() - 1:body_end(text, case.end() - 1)])
            fixture = case.group(2)
            called = set(IDENTIFIER.findall(body))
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
