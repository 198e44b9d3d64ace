#!/usr/bin/env python3
"""Tests of scripts/run: without a display it says so before anything is
installed or built; with one it installs, builds, makes the demo and starts
the game, in that order. scripts/run runs from a copy of the tree whose
deps, build, make_demo and game only write their names to a log."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "..", "..", "scripts", "run")

# Bounds a run against a hang only: ctest's limit comes first.
HANG_SECONDS = 600

STUBS = {
    "scripts/deps": "deps",
    "scripts/build": "build $*",
    "build/tools/make_demo": "make_demo $*",
    "build/demo/BrassWren": "game in ${PWD##*/}",
}


class RunScriptTest(unittest.TestCase):
    def fresh_tree(self):
        """A copy of scripts/run, with the stubs, in a folder of its own."""
        self.tree = tempfile.mkdtemp(prefix="bw_run_test_")
        self.addCleanup(shutil.rmtree, self.tree)
        self.log = os.path.join(self.tree, "log")
        os.makedirs(os.path.join(self.tree, "scripts"))
        shutil.copy(RUN, os.path.join(self.tree, "scripts", "run"))
        for rel, line in STUBS.items():
            path = os.path.join(self.tree, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(f'#!/bin/sh\necho "{line}" >>"$LOG"\n')
            os.chmod(path, 0o755)

    def path_with(self, xvfb_run):
        """A PATH of what the script itself needs, with or without xvfb-run."""
        bin_dir = os.path.join(self.tree, "bin-xvfb" if xvfb_run else "bin")
        os.makedirs(bin_dir)
        for tool in ("bash", "dirname"):
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        if xvfb_run:
            with open(os.path.join(bin_dir, "xvfb-run"), "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(os.path.join(bin_dir, "xvfb-run"), 0o755)
        return bin_dir

    def run_script(self, display_env, xvfb_run=True):
        env = {"PATH": self.path_with(xvfb_run), "LOG": self.log, "HOME": self.tree}
        env.update(display_env)
        r = subprocess.run([os.path.join(self.tree, "scripts", "run")], env=env, capture_output=True,
                           text=True, timeout=HANG_SECONDS, stdin=subprocess.DEVNULL)
        steps = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                steps = f.read().splitlines()
        return r, steps

    def test_without_a_display_it_says_so_before_it_installs_or_builds(self):
        headless = "To try it headless: xvfb-run -a scripts/run\n"
        fresh = ("To try it headless: scripts/deps (as root) installs xvfb-run with the rest, "
                 "then xvfb-run -a scripts/run\n")
        cases = [
            ("neither variable", {}, True, headless),
            ("both empty", {"DISPLAY": "", "WAYLAND_DISPLAY": ""}, True, headless),
            ("no xvfb-run yet", {}, False, fresh),
        ]
        for what, env, xvfb_run, hint in cases:
            with self.subTest(what):
                self.fresh_tree()
                r, steps = self.run_script(env, xvfb_run)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(steps, [])
                self.assertEqual(r.stdout, "")
                self.assertEqual(r.stderr, "scripts/run: no display (DISPLAY is not set); the game needs a "
                                           "graphical session.\n" + hint)

    def test_with_a_display_it_installs_builds_makes_the_demo_and_starts_the_game(self):
        for what, env in (("X", {"DISPLAY": ":0"}), ("Wayland", {"WAYLAND_DISPLAY": "wayland-0"})):
            with self.subTest(what):
                self.fresh_tree()
                r, steps = self.run_script(env)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(steps, ["deps", "build build", "make_demo build/demo", "game in demo"])
                self.assertEqual(r.stderr, "")


if __name__ == "__main__":
    unittest.main()
