#!/usr/bin/env python3
"""Tests of check_game_lines.py on a small BASIC program and two translations of it:
fixtures/good.cpp names every line correctly, fixtures/bad.cpp has one mismatch on each
of the lines listed below. Run: python3 tools/game_lines/test_check_game_lines.py"""
import contextlib
import io
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_game_lines  # noqa: E402

BAS = os.path.join(HERE, "fixtures", "program.bas")
GOOD = os.path.join(HERE, "fixtures", "good.cpp")
BAD = os.path.join(HERE, "fixtures", "bad.cpp")

# bad.cpp line -> what is wrong there.
BAD_LINES = {
    3: "the text differs from line 1",
    4: "line 4 has no such clause (it is line 1's)",
    5: "(19 spaces) where the line has 20",
    6: "not a whole clause run (ELSE without its statement)",
    7: "a missing blank after a comma, and half a clause",
    8: "KEY_WAIT on a line that is not the key wait",
    9: "DISCARD_LOOP on the key wait (<> instead of =)",
    10: "ROOM_GOSUB for room 3 on room 2's line",
    11: "label_line on a line that is not a label",
    12: "label_line whose comment names another label",
    13: "statement_end on a remark",
    14: "statement_end on a blank line",
    15: "a line past the end of the program",
    16: "a comment behind code whose text differs",
    17: "a comment of its own (with the colon) whose text differs",
    18: "a range that runs backwards",
    19: "a range past the end of the program",
    21: "the same statement recorded twice (line 20 is the first)",
    22: "keyword case differs",
}


def run(*files):
    checker = check_game_lines.Checker(BAS)
    for f in files:
        checker.check_file(f)
    return checker


def reported_lines(problems, path):
    name = re.escape(os.path.relpath(path))
    return sorted({int(m.group(1)) for p in problems for m in [re.match(name + r":(\d+):", p)]
                   if m})


class GameLinesTest(unittest.TestCase):
    def test_a_correct_translation_passes_and_every_record_is_read(self):
        checker = run(GOOD)
        self.assertEqual(checker.problems, [])
        # 12 text macros, KEY_WAIT, ROOM_GOSUB, label_line, statement_end, 3 comment
        # records (6, 9 and 4:) and the range: nothing is skipped silently.
        self.assertEqual(checker.records, 20)

    def test_every_mismatch_is_reported_on_its_own_line(self):
        checker = run(BAD)
        self.assertEqual(reported_lines(checker.problems, BAD), sorted(BAD_LINES),
                         "\n".join(checker.problems))
        self.assertEqual(len(checker.problems), len(BAD_LINES), "\n".join(checker.problems))

    def test_exit_status(self):
        with contextlib.redirect_stdout(io.StringIO()) as out:
            self.assertEqual(check_game_lines.main(["--bas", BAS, GOOD]), 0)
            self.assertEqual(check_game_lines.main(["--bas", BAS, GOOD, BAD]), 1)
            # A file without records checks nothing: that is a failure, not a pass.
            self.assertEqual(check_game_lines.main(["--bas", BAS, BAS]), 1)
        self.assertIn("do not match", out.getvalue())

    def test_spaces_shorthand_and_clauses(self):
        expand = check_game_lines.expand_spaces
        self.assertEqual(expand('PRINT (3 spaces) "ab" (2 spaces)'), 'PRINT "   ab  "')
        self.assertEqual(expand('PRINT (2 spaces)'), 'PRINT "  "')
        self.assertEqual(expand('PRINT " + ";'), 'PRINT " + ";')
        runs = check_game_lines.clause_runs('IF a THEN PRINT "x: THEN" ELSE PRINT')
        self.assertEqual(runs, {'IF a THEN', 'PRINT "x: THEN"', 'ELSE PRINT',
                                'IF a THEN PRINT "x: THEN"', 'PRINT "x: THEN" ELSE PRINT',
                                'IF a THEN PRINT "x: THEN" ELSE PRINT'})


if __name__ == "__main__":
    unittest.main()
