#!/usr/bin/env python3
"""Tests of scripts/mutate: each kind of fault on a small source text, the
places it must leave alone, and one whole run on a tiny sample change."""

import importlib.machinery
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import json
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "mutate")


def load():
    loader = importlib.machinery.SourceFileLoader("mutate", SCRIPT)
    found = importlib.util.spec_from_loader("mutate", loader)
    mod = importlib.util.module_from_spec(found)
    loader.exec_module(mod)
    return mod


mutate = load()

# Bounds the script's runs against a hang only: ctest's limit comes first.
HANG_SECONDS = 3600


def faults_of(src, line=None):
    """{(kind, after)} of the given 1-based line (default: every line)."""
    src = textwrap.dedent(src)
    n = src.count("\n") + 1
    lines = [line] if line else range(1, n + 1)
    return {(f.kind, f.after) for f in mutate.find_faults("x.cpp", src, lines)}


def body(stmt, ret="void"):
    """stmt as the second line of a function returning ret."""
    return f"{ret} F(int a, int b) {{\n  {stmt}\n}}\n"


class MutatorTest(unittest.TestCase):
    def test_each_kind(self):
        cases = [
            ("x = a < b;", "comparison", "x = a <= b;"),
            ("x = a <= b;", "comparison", "x = a < b;"),
            ("x = a > b;", "comparison", "x = a >= b;"),
            ("x = a >= b;", "comparison", "x = a > b;"),
            ("x = a == b;", "comparison", "x = a != b;"),
            ("x = a != b;", "comparison", "x = a == b;"),
            ("x = a && b;", "logical", "x = a || b;"),
            ("x = a || b;", "logical", "x = a && b;"),
            ("if (a) Go();", "negate", "if (!(a)) Go();"),
            ("while (Next(a)) ++b;", "negate", "while (!(Next(a))) ++b;"),
            ("x = 41;", "constant", "x = 42;"),
            ("x = 41;", "constant", "x = 40;"),
            ("x = 0x1F;", "constant", "x = 0x20;"),
            ("x = 8u;", "constant", "x = 9u;"),
            ("x = true;", "bool", "x = false;"),
            ("x = false;", "bool", "x = true;"),
            ("x = a + b;", "arith", "x = a - b;"),
            ("x = a - b;", "arith", "x = a + b;"),
            ("x = a * b;", "arith", "x = a / b;"),
            ("x = a / b;", "arith", "x = a * b;"),
            ("x += a;", "arith", "x -= a;"),
            ("x = a;", "remove", "{}"),
            ("p->n = a;", "remove", "{}"),
            ("Reset(a);", "remove", "{}"),
            ("m_Mgr->Restart();", "remove", "{}"),
            ("++x;", "remove", "{}"),
            ("x = a;", "return", "return; x = a;"),
            ("Blend(a, b);", "swap-args", "Blend(b, a);"),
            ("x = Pick(a + 1, b);", "swap-args", "x = Pick(b, a + 1);"),
        ]
        for stmt, kind, after in cases:
            with self.subTest(stmt=stmt, kind=kind):
                self.assertIn((kind, after), faults_of(body(stmt), 2))

    def test_zero_only_grows(self):
        self.assertEqual({a for k, a in faults_of(body("x = 0;"), 2) if k == "constant"}, {"x = 1;"})

    def test_early_return_only_where_the_type_is_known(self):
        self.assertIn(("return", "return false; x = a;"), faults_of(body("x = a;", "bool"), 2))
        self.assertIn(("return", "return false; x = a;"), faults_of(body("x = a;", "static bool"), 2))
        self.assertIn(("return", "return; x = a;"), faults_of("void Foo::F() {\n  x = a;\n}\n", 2))
        ctor = "Foo::Foo(int a) : a_(a) {\n  Start(a);\n}\n"
        self.assertIn(("return", "return; Start(a);"), faults_of(ctor, 2))
        for ret in ("int", "std::string", "auto", "Foo*"):
            with self.subTest(ret=ret):
                self.assertNotIn("return", {k for k, _ in faults_of(body("x = a;", ret), 2)})
        lam = "void F() {\n  auto f = [&] {\n    x = 1;\n  };\n}\n"
        self.assertNotIn("return", {k for k, _ in faults_of(lam, 3)})
        self.assertIn(("remove", "{}"), faults_of(lam, 3))

    def test_statements_not_removed(self):
        for stmt in ("int x = a;", "const auto& r = Get(a);", "Foo f(a, b);", "return a;",
                     "break;", "x = Get(a,", "delete p;"):
            with self.subTest(stmt=stmt):
                kinds = {k for k, _ in faults_of(body(stmt), 2)}
                self.assertNotIn("remove", kinds)
        # The second line of a statement is not a statement of its own.
        src = "void F() {\n  x = a +\n      Get(b);\n}\n"
        self.assertNotIn("remove", {k for k, _ in faults_of(src, 3)})
        self.assertNotIn("return", {k for k, _ in faults_of(src, 3)})
        # Declarations in a class body are not statements.
        cls = "struct S {\n  S(int a);\n  void Go(int a, int b);\n};\n"
        self.assertEqual(faults_of(cls, 2) | faults_of(cls, 3), set())

    def test_leaves_alone(self):
        cases = [
            body('Log("a < b && c == 1 + 2");'),
            body("Log('<');"),
            body('Log(R"(a < b || 3)");'),
            "// if (a < b) x = 1 + 2;\n",
            "/* x = a < b;\n   if (true) y = 2; */\n",
            "#include <vector>\n",
            "#define LIMIT (3 + 4)\n",
            "#if A > 1\n",
            body("std::vector<int> v;"),
            body("std::map<int, Foo> m;"),
            body("auto p = static_cast<const Foo*>(q);"),
            body("x = p->y;"),
            body("x = a << b;"),
            body("x = a >> b;"),
            body("x = a<b>(c);"),
            body("void G(T&& x);"),
            body("auto&& r = G();"),
            body("int* p = &x;"),
            body("x = -y;"),
            body("x = *p;"),
            body("++x;"),
            body("x = a++;"),
            body("x = std::max(a, b);"),
            body("if constexpr (kOn) G();"),
            body("if (auto* q = Find(a)) G();"),
            body("template <typename T> using V = std::vector<T>;"),
        ]
        bad = {"comparison", "logical", "arith", "constant", "bool", "negate", "swap-args"}
        for src in cases:
            with self.subTest(src=src):
                n = 2 if src.startswith(("void", "int")) else None
                kinds = {k for k, _ in faults_of(src, n)}
                if src.startswith(("void", "int")):
                    kinds -= {"remove", "return"}
                self.assertEqual(kinds & bad, set(), faults_of(src, n))

    def test_only_the_given_lines(self):
        src = "void F() {\n  x = 1;\n  y = 2;\n}\n"
        self.assertEqual({f.line for f in mutate.find_faults("x.cpp", src, [3])}, {3})

    def test_apply_keeps_indent_and_the_rest(self):
        src = "void F() {\n    x = a + b;\n}\n"
        f = next(f for f in mutate.find_faults("x.cpp", src, [2]) if f.kind == "arith")
        self.assertEqual(mutate.apply_fault(src, f), "void F() {\n    x = a - b;\n}\n")

    def test_added_lines_of_a_diff(self):
        with tempfile.TemporaryDirectory() as d:
            repo = make_repo(d)
            with open(os.path.join(repo, "game", "calc.cpp"), "a") as f:
                f.write("int Three() { return 3; }\n")
            git(repo, "commit", "-qam", "three")
            lines = mutate.added_lines("HEAD~1", "HEAD", ["game"], repo)
            self.assertEqual(list(lines), ["game/calc.cpp"])
            self.assertEqual(len(lines["game/calc.cpp"]), 1)
            self.assertEqual(mutate.added_lines("HEAD~1", "HEAD", ["tests"], repo), {})


BASE_CPP = "int One() { return 1; }\n"
CHANGE_CPP = """\
int One() { return 1; }

bool InRange(int v, int lo, int hi) { return v >= lo && v < hi; }

int Twice(int x) { return x * 2; }

void Reset(int* n) {
  *n = 5;
}
"""
TEST_CPP = """\
#include <cstdio>
int One();
bool InRange(int v, int lo, int hi);
int Twice(int x);
void Reset(int* n);
int main() {
  int n = 0;
  Reset(&n);
  bool ok = One() == 1 && InRange(0, 0, 10) && !InRange(10, 0, 10) && n == 5;
  if (!ok) std::puts("failed");
  return ok ? 0 : 1;
}
"""


RERUN_TABLE = """\
# scripts/mutate abc..def (seed 1, 3 of 9 faults)

Caught 1 of 3 (33 %): 1 caught, 0 timeouts, 2 survived; 0 did not compile, 0 built the same code.

| # | where | kind | before | after | result | test |
|---|---|---|---|---|---|---|
| 1 | game/calc.cpp:3 | logical | `bool InRange(int v, int lo, int hi) { return v >= lo && v < hi; }` | \
`bool InRange(int v, int lo, int hi) { return v >= lo \\|\\| v < hi; }` | survived |  |
| 2 | game/calc.cpp:5 | arith | `int Twice(int x) { return x * 2; }` | `int Twice(int x) { return x / 2; }` | survived |  |
| 3 | game/calc.cpp:8 | remove | `*n = 5;` | `{}` | caught | test command |
"""


def git(repo, *args, extra=None):
    env = dict(os.environ, **(extra or {}), GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@t", GIT_COMMITTER_NAME="t",
               GIT_COMMITTER_EMAIL="t@t")
    return subprocess.run(["git", *args], cwd=repo, check=True, capture_output=True, text=True, env=env).stdout


def make_repo(d):
    repo = os.path.join(d, "repo")
    os.makedirs(os.path.join(repo, "game"))
    os.makedirs(os.path.join(repo, "tests"))
    git(repo, "init", "-q")
    with open(os.path.join(repo, "game", "calc.cpp"), "w") as f:
        f.write(BASE_CPP)
    with open(os.path.join(repo, "tests", "calc_test.cpp"), "w") as f:
        f.write(TEST_CPP)
    git(repo, "add", ".")
    git(repo, "commit", "-qm", "base")
    return repo


@unittest.skipUnless(shutil.which("git") and shutil.which("c++"), "needs git and a C++ compiler")
class SampleRunTest(unittest.TestCase):
    def test_run_on_a_tiny_change(self):
        with tempfile.TemporaryDirectory() as d:
            repo = make_repo(d)
            with open(os.path.join(repo, "game", "calc.cpp"), "w") as f:
                f.write(CHANGE_CPP)
            git(repo, "commit", "-qam", "change")
            # An uncommitted edit the run must neither see nor lose.
            with open(os.path.join(repo, "game", "calc.cpp"), "a") as f:
                f.write("// mine\n")
            table = os.path.join(d, "table.md")
            env = dict(os.environ,
                       MUTATE_BUILD_CMD='mkdir -p "$MUTATE_BUILD" && c++ -O0 -o "$MUTATE_BUILD/t" '
                                        'game/calc.cpp tests/calc_test.cpp',
                       MUTATE_TEST_CMD='"$MUTATE_BUILD/t"', MUTATE_PATHS="game")
            r = subprocess.run([sys.executable, SCRIPT, "HEAD~1", "--seed", "3", "--table", table,
                                "--dir", os.path.join(d, "mut"), "--jobs", "2"],
                               cwd=repo, env=env, capture_output=True, text=True, timeout=HANG_SECONDS)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            out = r.stdout
            # InRange's faults are caught; Twice is never tested.
            self.assertRegex(out, r"calc\.cpp:3 comparison: caught by test command")
            self.assertRegex(out, r"calc\.cpp:3 logical: caught by test command")
            self.assertRegex(out, r"calc\.cpp:5 arith: survived")
            self.assertRegex(out, r"calc\.cpp:8 remove: caught by test command")
            self.assertRegex(out, r"calc\.cpp:8 return: caught by test command")
            self.assertRegex(out, r"survivors:\n  game/calc\.cpp:5 ")
            self.assertRegex(out, r"rate: \d+/\d+ = \d+ %")
            with open(table) as f:
                rows = [l for l in f if l.startswith("| ") and not l.startswith("| #")]
            planted = int(__import__("re").search(r"planting (\d+)", out).group(1))
            self.assertEqual(len(rows), planted)
            # The working tree keeps its edit, and each copy is back at the commit.
            with open(os.path.join(repo, "game", "calc.cpp")) as f:
                self.assertEqual(f.read(), CHANGE_CPP + "// mine\n")
            for w in ("w0", "w1"):
                with open(os.path.join(d, "mut", w, "src", "game", "calc.cpp")) as f:
                    self.assertEqual(f.read(), CHANGE_CPP)

            # A cap samples the same faults for the same seed.
            def sampled(seed):
                r = subprocess.run([sys.executable, SCRIPT, "HEAD~1", "--list", "--max", "3", "--seed", str(seed)],
                                   cwd=repo, env=env, capture_output=True, text=True, check=True)
                return [l for l in r.stdout.splitlines() if l.startswith(("[", "    "))]
            self.assertEqual(sampled(7), sampled(7))
            self.assertEqual(len([l for l in sampled(7) if l.startswith("[")]), 3)

    def test_rerun_of_a_table_on_moved_code(self):
        with tempfile.TemporaryDirectory() as d:
            repo = make_repo(d)
            # The code has moved on since the table: two lines above, Twice
            # deleted, and a copy of InRange's line further down.
            with open(os.path.join(repo, "game", "calc.cpp"), "w") as f:
                f.write("// calc\n\n" + CHANGE_CPP.replace("int Twice(int x) { return x * 2; }\n", "")
                        + "namespace spare {\nbool InRange(int v, int lo, int hi) { return v >= lo && v < hi; }\n}\n")
            git(repo, "commit", "-qam", "moved on")
            table = os.path.join(d, "before.md")
            with open(table, "w") as f:
                f.write(RERUN_TABLE)
            out_table = os.path.join(d, "after.md")
            env = dict(os.environ,
                       MUTATE_BUILD_CMD='mkdir -p "$MUTATE_BUILD" && c++ -O0 -o "$MUTATE_BUILD/t" '
                                        'game/calc.cpp tests/calc_test.cpp',
                       MUTATE_TEST_CMD='"$MUTATE_BUILD/t"', MUTATE_PATHS="game")
            r = subprocess.run([sys.executable, SCRIPT, "--rerun", table, "--only", "survived", "--table", out_table,
                                "--dir", os.path.join(d, "mut")],
                               cwd=repo, env=env, capture_output=True, text=True, timeout=HANG_SECONDS)
            out = r.stdout
            self.assertEqual(r.returncode, 0, out + r.stderr)
            self.assertIn("2 faults in the table (survived); planting 1, 1 gone", out)
            # The nearest copy of the line takes the fault, not the spare one.
            self.assertRegex(out, r"\[1/1\] game/calc\.cpp:5 logical: caught by test command \(was #1 at line 3\) +\[\d+ s\]\n"
                                  r"    - bool InRange\(int v, int lo, int hi\) \{ return v >= lo && v < hi; \}\n"
                                  r"    \+ bool InRange\(int v, int lo, int hi\) \{ return v >= lo \|\| v < hi; \}")
            self.assertRegex(out, r"gone: game/calc\.cpp:5 arith")
            self.assertNotIn("remove", out)  # caught before: not asked for
            with open(out_table) as f:
                text = f.read()
            self.assertIn("Caught 1 of 1 (100 %)", text)
            self.assertIn("1 gone", text)
            rows = [l for l in text.splitlines() if l.startswith("| ") and not l.startswith("| #")]
            self.assertEqual([l.split(" | ")[1:3] + [l.split(" | ")[5]] for l in rows],
                             [["game/calc.cpp:5", "logical", "caught"], ["game/calc.cpp:5", "arith", "gone"]])
            # The table it writes reads back as the same faults.
            again = mutate.read_table(out_table)
            self.assertEqual([(f.where, f.kind, f.after, f.result) for f in again][0],
                             ("game/calc.cpp:5", "logical",
                              "bool InRange(int v, int lo, int hi) { return v >= lo || v < hi; }", "caught"))

    def test_an_interrupt_leaves_the_copy_as_the_commit(self):
        with tempfile.TemporaryDirectory() as d:
            repo = make_repo(d)
            with open(os.path.join(repo, "game", "calc.cpp"), "w") as f:
                f.write(CHANGE_CPP)
            git(repo, "commit", "-qam", "change")
            env = dict(os.environ, MUTATE_BUILD_CMD="true", MUTATE_PATHS="game",
                       MUTATE_TEST_CMD="if [ -e \"$MUTATE_BUILD/../busy\" ]; then sleep 60; fi; touch \"$MUTATE_BUILD/../busy\"")
            p = subprocess.Popen([sys.executable, SCRIPT, "HEAD~1", "--dir", os.path.join(d, "mut")],
                                 cwd=repo, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            busy = os.path.join(d, "mut", "w0", "busy")
            end = time.monotonic() + HANG_SECONDS
            while not os.path.exists(busy) and time.monotonic() < end:
                time.sleep(0.05)
            time.sleep(0.5)  # the first fault's test is asleep now
            p.send_signal(signal.SIGINT)
            out, _ = p.communicate(timeout=HANG_SECONDS)
            self.assertEqual(p.returncode, 130, out)
            self.assertIn("interrupted", out)
            with open(os.path.join(d, "mut", "w0", "src", "game", "calc.cpp")) as f:
                self.assertEqual(f.read(), CHANGE_CPP)

    def test_default_base(self):
        with tempfile.TemporaryDirectory() as d:
            repo = make_repo(d)
            git(repo, "commit", "--amend", "-qm", "base",
                extra={"GIT_COMMITTER_DATE": "%d +0000" % (time.time() - 5 * 3600)})
            first = git(repo, "rev-parse", "HEAD").strip()
            with open(os.path.join(repo, "game", "calc.cpp"), "w") as f:
                f.write(CHANGE_CPP)
            git(repo, "commit", "-qam", "change")
            base, tip, why = mutate.choose_range(None, repo)
            self.assertEqual((base, tip), (first, "HEAD"))
            self.assertIn("4 hours", why)
            # With a main to compare with, the change is what is not on it.
            git(repo, "update-ref", "refs/remotes/origin/main", first)
            base, tip, why = mutate.choose_range(None, repo)
            self.assertEqual(base, first)
            self.assertIn("origin/main", why)
            self.assertEqual(mutate.choose_range("abc..def", repo)[:2], ("abc", "def"))
            self.assertEqual(mutate.choose_range("abc", repo)[:2], ("abc", "HEAD"))


CMAKE_LISTS = """\
cmake_minimum_required(VERSION 3.20)
project(Sample CXX)
enable_testing()
add_library(calc STATIC game/calc.cpp game/unused.cpp)
add_executable(test_calc tests/calc_test.cpp)
target_link_libraries(test_calc calc)
add_test(NAME Calc.All COMMAND test_calc)
# Fails every other time it runs.
add_executable(test_flaky tests/flaky_test.cpp)
target_link_libraries(test_flaky calc)
add_test(NAME Flaky.EveryOtherRun COMMAND test_flaky)
# Links nothing of the change.
add_executable(test_other tests/other_test.cpp)
add_test(NAME Other.Never COMMAND test_other)
# A program of tools/, run by a test that links nothing of it; and one no test runs.
add_executable(check_tool tools/check.cpp)
add_executable(spare_tool tools/spare.cpp)
set_target_properties(check_tool spare_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_executable(test_runs tests/runs_test.cpp)
add_test(NAME Tool.Runs COMMAND test_runs $<TARGET_FILE:check_tool>)
set_tests_properties(Tool.Runs PROPERTIES REQUIRED_FILES $<TARGET_FILE:check_tool>)
# Each test's own limit, as the project's is set.
set(BW_TEST_TIMEOUT 45 CACHE STRING "Time limit of one test in seconds")
set_tests_properties(Calc.All Flaky.EveryOtherRun Other.Never Tool.Runs PROPERTIES LABELS unit TIMEOUT ${BW_TEST_TIMEOUT})
"""
RUNS_CPP = """\
#include <cstdlib>
#include <string>
int main(int argc, char** argv) { return argc == 2 && std::system((std::string(argv[1]) + " x").c_str()) == 0 ? 0 : 1; }
"""
CHECK_CPP = "int main(int argc, char**) { return argc == 2 ? 0 : 1; }\n"
SPARE_CPP = "int main(int argc, char**) { return argc - 1; }\n"
FLAKY_CPP = """\
#include <cstdio>
#include <unistd.h>
int One();
int main() {
  if (access("flaked", F_OK) != 0) { std::fclose(std::fopen("flaked", "w")); return 1; }
  unlink("flaked");
  return One() == 1 ? 0 : 1;
}
"""
OTHER_CPP = "int main() { return 0; }\n"


@unittest.skipUnless(shutil.which("git") and shutil.which("c++") and shutil.which("cmake") and shutil.which("ctest"),
                     "needs git, cmake and a C++ compiler")
class CtestRunTest(unittest.TestCase):
    def test_tests_whose_binaries_changed_run_and_a_lone_failure_is_run_again(self):
        with tempfile.TemporaryDirectory() as d:
            repo = make_repo(d)
            os.makedirs(os.path.join(repo, "tools"))
            for name, text in (("CMakeLists.txt", CMAKE_LISTS), ("tests/flaky_test.cpp", FLAKY_CPP),
                               ("tests/other_test.cpp", OTHER_CPP), ("game/unused.cpp", "int Unused() { return 0; }\n"),
                               ("tests/runs_test.cpp", RUNS_CPP), ("tools/check.cpp", "int main() { return 0; }\n"),
                               ("tools/spare.cpp", "int main() { return 0; }\n")):
                with open(os.path.join(repo, name), "w") as f:
                    f.write(text)
            git(repo, "add", ".")
            git(repo, "commit", "-qm", "sample project")
            with open(os.path.join(repo, "game", "calc.cpp"), "w") as f:
                f.write(CHANGE_CPP)
            with open(os.path.join(repo, "game", "unused.cpp"), "a") as f:
                f.write("int Unused2(int a) { return a + 1; }\n")
            for name, text in (("tools/check.cpp", CHECK_CPP), ("tools/spare.cpp", SPARE_CPP)):
                with open(os.path.join(repo, name), "w") as f:
                    f.write(text)
            git(repo, "commit", "-qam", "change")
            # The default folders, tools/ among them.
            env = dict(os.environ)
            env.pop("MUTATE_PATHS", None)
            env.pop("MUTATE_BUILD_CMD", None)
            env.pop("MUTATE_TEST_CMD", None)
            r = subprocess.run([sys.executable, SCRIPT, "HEAD~1", "--kinds", "comparison,arith",
                                "--dir", os.path.join(d, "mut")],
                               cwd=repo, env=env, capture_output=True, text=True, timeout=HANG_SECONDS)
            out = r.stdout
            self.assertEqual(r.returncode, 0, out + r.stderr)
            self.assertIn("failed once and passed alone: Flaky.EveryOtherRun", out)
            self.assertRegex(out, r"calc\.cpp:3 comparison: caught by Calc\.All")
            # Twice is linked into the tests but never called by them.
            self.assertRegex(out, r"calc\.cpp:5 arith: survived \(failed once, passed alone: Flaky\.EveryOtherRun\)")
            # Nothing links Unused2: no binary changes, and no test runs.
            self.assertRegex(out, r"unused\.cpp:2 arith: same-code")
            # A program of tools/ reaches the test that requires it, though
            # the test's own binary is the same; one no test runs reaches none.
            self.assertRegex(out, r"tools/check\.cpp:1 comparison: caught by Tool\.Runs")
            self.assertRegex(out, r"tools/spare\.cpp:1 arith: survived \(no selected test binary changed\)")

            # The tests ran under their own limits; --test-timeout gives them
            # one of its own, and the next run without it gives theirs back.
            def limits():
                shown = subprocess.run(["ctest", "--test-dir", os.path.join(d, "mut", "w0", "build"),
                                        "--show-only=json-v1"], capture_output=True, text=True, timeout=HANG_SECONDS)
                tests = json.loads(shown.stdout)["tests"]
                return {p["value"] for t in tests for p in t.get("properties", []) if p["name"] == "TIMEOUT"}
            self.assertEqual(limits(), {45})
            for flag, want in ((["--test-timeout", "7"], {7}), ([], {45})):
                r = subprocess.run([sys.executable, SCRIPT, "HEAD~1", "--kinds", "comparison", "--max", "1",
                                    "--dir", os.path.join(d, "mut")] + flag,
                                   cwd=repo, env=env, capture_output=True, text=True, timeout=HANG_SECONDS)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertEqual(limits(), want, flag)


if __name__ == "__main__":
    unittest.main()
