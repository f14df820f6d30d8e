#!/usr/bin/env python3
"""Tests of check_layers.py on a small tree (fixtures/tree) with planted violations, one of
each kind, beside includes the order allows. Run: python3 tools/layers/test_check_layers.py"""
import contextlib
import io
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_layers  # noqa: E402

TREE = os.path.join(HERE, "fixtures", "tree")

# file:line -> a phrase of the rule its message must name.
PLANTED = {
    "runtime/values/strings.cpp:3": "may not include runtime/screen (layer 4, above it)",
    "runtime/values/strings.cpp:5": "may not include runtime/conductor (layer 5, above it)",
    "runtime/errors/errors.cpp:2": "runtime/values stands to its right",
    "runtime/screen/draw.cpp:2": "a private header of runtime/values",
    "runtime/screen/draw.cpp:3": "runtime/files stands to its right",
    "runtime/conductor/main.cpp:3": "in no folder of the layer order",
    "runtime/conductor/main.cpp:4": "may not include runtime/umbrella.h",
    "runtime/stray/stray.cpp:1": "the file is in no folder of the layer order",
    "game/game.cpp:2": "game sits above the runtime and includes only its public headers",
}


class PlantedTree(unittest.TestCase):
    def setUp(self):
        self.problems = check_layers.check_tree(TREE)

    def test_every_planted_violation_is_found_with_its_rule(self):
        by_place = {p.split(": ", 1)[0]: p for p in self.problems}
        for place, rule in PLANTED.items():
            self.assertIn(place, by_place, f"{place} not reported")
            self.assertIn(rule, by_place[place])

    def test_nothing_else_is_reported(self):
        # Own private headers, lower layers, folders to the left, the umbrella from game/,
        # system headers and an include spelled with blanks after '#' are all allowed.
        places = sorted(p.split(": ", 1)[0] for p in self.problems)
        self.assertEqual(places, sorted(PLANTED))

    def test_message_names_the_header(self):
        message = [p for p in self.problems if p.startswith("runtime/values/strings.cpp:3")][0]
        self.assertIn("includes runtime/screen/screen.h", message)


class ExitStatus(unittest.TestCase):
    def run_main(self, top):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check_layers.main(["check_layers.py", top])
        return status, out.getvalue()

    def test_planted_tree_fails(self):
        status, out = self.run_main(TREE)
        self.assertEqual(status, 1)
        self.assertIn(f"{len(PLANTED)} include(s) break the layer order", out)

    def test_a_name_twice_in_the_order_is_refused(self):
        import tempfile
        with tempfile.TemporaryDirectory() as top:
            os.makedirs(os.path.join(top, "runtime"))
            with open(os.path.join(top, "runtime", "layers.txt"), "w") as order:
                order.write("runtime/a\nruntime/b runtime/a\n")
            with self.assertRaises(SystemExit) as stop:
                check_layers.check_tree(top)
            self.assertIn("runtime/a is named twice", str(stop.exception))


if __name__ == "__main__":
    unittest.main()
