#!/usr/bin/env python3
"""Checks that the translated game names its BASIC source correctly.

Every translated statement in game/*.cpp records the line of game/hallway.bas it stands
for and, mostly, that line's text. This tool reads those records and fails when a line
number or a text does not match the BASIC program. What it reads:

  STATEMENT(n, "text", ...)  IF_TAKEN(n, "text", ...)  LOOP_AGAIN(n, "text", ...)
  DO_HEAD(n, "text")         LOOP_END(n, "text")
      "text" (C escapes undone; "(N spaces)" stands for N spaces inside a string) must be
      one clause of line n, or several neighbouring ones. A line's clauses are its
      statements split at ':' and a one-line IF split after THEN and before ELSE:
      IF a THEN PRINT "x" ELSE PRINT has the clauses `IF a THEN`, `PRINT "x"`, `ELSE PRINT`.
  KEY_WAIT(n), DISCARD_LOOP(n), ROOM_GOSUB(n, room, point)
      line n must be the whole loop or IF these macros stand for.
  label_line(n);  // label:
      line n must be a label (and the comment, when there is one, that label).
  statement_end(n)
      line n must hold a statement.
  code;  // n text          (a comment behind code)
  // n: text                (a comment on a line of its own, with a colon)
      text must be a clause run of line n, as above. A comment of its own line without the
      colon is prose ("// 74 spaces: ...") and is not read.
  // n-m ...                (a range anywhere in a comment)
      both lines must exist, n before m.

Whitespace outside string literals is compared loosely (any run counts as one space).

Usage, from the repository root (the defaults are the game's own files):
  python3 tools/game_lines/check_game_lines.py [--bas game/hallway.bas] [file.cpp ...]
Exit status 0 when every record matches, 1 when any does not (each mismatch is listed).
"""
import argparse
import glob
import os
import re
import sys

TEXT_MACROS = ("STATEMENT", "IF_TAKEN", "DO_HEAD", "LOOP_AGAIN", "LOOP_END")
TEXT_MACRO = re.compile(
    r'\b(' + "|".join(TEXT_MACROS) + r')\(\s*(\d+)\s*,\s*((?:"(?:[^"\\\n]|\\.)*"\s*)+)[,)]')
LINE_MACRO = re.compile(r'\b(KEY_WAIT|DISCARD_LOOP|label_line|statement_end)\(\s*(\d+)\s*\)')
ROOM_GOSUB = re.compile(r'\bROOM_GOSUB\(\s*(\d+)\s*,\s*(\d+)\s*,\s*\d+\s*\)')
STRING_LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')
SPACES = re.compile(r'\((\d+) spaces\)')
LABEL = re.compile(r'^[A-Za-z_][A-Za-z0-9_]*:$')

# The whole BASIC line each of the line-only macros stands for.
KEY_WAIT_TEXT = 'DO: LOOP UNTIL INKEY$ <> ""'
DISCARD_LOOP_TEXT = 'DO: LOOP UNTIL INKEY$ = ""'


def c_unescape(body):
    """The characters of a C string literal's body."""
    simple = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "?": "?"}
    return re.sub(r'\\(.)', lambda m: simple.get(m.group(1), m.group(1)), body)


def literal_text(literals):
    """The text of one or more adjacent C string literals."""
    return "".join(c_unescape(m.group(0)[1:-1]) for m in STRING_LITERAL.finditer(literals))


def expand_spaces(text):
    """Writes "(N spaces)" out: N spaces inside the neighbouring string literal, so that
    PRINT (30 spaces) "Title" (28 spaces) becomes PRINT "<30 spaces>Title<28 spaces>"."""
    if not SPACES.search(text):
        return text
    out = []
    string = None  # the contents of the literal being put together
    position = 0
    for m in re.finditer(r'"[^"]*"|\((\d+) spaces\)', text):
        between = text[position:m.start()]
        piece = " " * int(m.group(1)) if m.group(1) else m.group(0)[1:-1]
        if string is not None and between.strip() == "":
            string += piece  # neighbours separated by blanks only: one literal
        else:
            if string is not None:
                out.append('"' + string + '"')
            out.append(between)
            string = piece
        position = m.end()
    if string is not None:
        out.append('"' + string + '"')
    out.append(text[position:])
    return "".join(out)


def normalise(text):
    """Collapses whitespace runs outside string literals to one space, and strips."""
    out = []
    in_string = False
    for ch in text.strip():
        if ch == '"':
            in_string = not in_string
        if not in_string and ch.isspace():
            if out and out[-1] == " ":
                continue
            ch = " "
        out.append(ch)
    return "".join(out)


def is_name_char(ch):
    return ch.isalnum() or ch == "_"


def clauses(line):
    """Splits a BASIC line into (start, end) spans of its clauses: statements separated by
    ':', and a one-line IF cut after THEN and before ELSE."""
    spans = []
    start = 0
    in_string = False
    i = 0
    upper = line.upper()
    while i < len(line):
        ch = line[i]
        if ch == '"':
            in_string = not in_string
        elif not in_string:
            if ch == "'":  # a remark runs to the end of the line
                break
            if ch == ":":
                spans.append((start, i))
                start = i + 1
            elif re.match(r'THEN\s+\S', upper[i:]) and (i == 0 or not is_name_char(upper[i - 1])):
                spans.append((start, i + 4))
                start = i + 4
                i += 4
                continue
            elif re.match(r'ELSE\b', upper[i:]) and i > 0 and upper[i - 1].isspace():
                spans.append((start, i))
                start = i
        i += 1
    spans.append((start, i))
    return [(a, b) for a, b in spans if line[a:b].strip()]


def clause_runs(line):
    """Every text made of one clause of the line or several neighbouring ones."""
    spans = clauses(line)
    runs = set()
    for first in range(len(spans)):
        for last in range(first, len(spans)):
            runs.add(normalise(line[spans[first][0]:spans[last][1]]))
    return runs


class Checker:
    def __init__(self, bas_path):
        with open(bas_path, encoding="latin-1") as f:
            self.lines = f.read().split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.bas_path = bas_path
        self.problems = []
        self.records = 0
        self.seen = {}  # (kind, line, text) -> where it was first recorded

    def basic(self, n):
        return self.lines[n - 1] if 1 <= n <= len(self.lines) else None

    def problem(self, where, message):
        self.problems.append(f"{where}: {message}")

    def once(self, where, kind, n, text=""):
        """Each statement is translated once: the same record twice means one of the two
        names the wrong line (a neighbour with the same text, such as a second PRINT)."""
        key = (kind, n, normalise(text))
        if key in self.seen:
            self.problem(where, f"line {n} is recorded twice (also at {self.seen[key]})")
        else:
            self.seen[key] = where

    def line_exists(self, where, n):
        if self.basic(n) is None:
            self.problem(where, f"line {n} is past the end of {self.bas_path} "
                                f"({len(self.lines)} lines)")
            return False
        return True

    def expect_run(self, where, n, text):
        """text must be one clause of line n or several neighbouring ones."""
        self.records += 1
        if not self.line_exists(where, n):
            return
        wanted = normalise(expand_spaces(text))
        line = self.basic(n)
        if wanted not in clause_runs(line):
            self.problem(where, f"line {n} is `{line.strip()}`, which has no `{wanted}`")

    def expect_whole(self, where, n, text):
        self.records += 1
        if not self.line_exists(where, n):
            return
        line = self.basic(n)
        if normalise(line) != normalise(text):
            self.problem(where, f"line {n} is `{line.strip()}`, not `{text}`")

    def expect_label(self, where, n, comment):
        self.records += 1
        if not self.line_exists(where, n):
            return
        line = self.basic(n).strip()
        if not LABEL.match(line):
            self.problem(where, f"line {n} is `{line}`, not a label")
        elif comment is not None and comment != line:
            self.problem(where, f"line {n} is the label `{line}`, not `{comment}`")

    def expect_statement(self, where, n):
        self.records += 1
        if not self.line_exists(where, n):
            return
        line = self.basic(n).strip()
        if not line or line.startswith("'"):
            self.problem(where, f"line {n} holds no statement (`{line}`)")

    def expect_range(self, where, first, last):
        self.records += 1
        if self.line_exists(where, first) and self.line_exists(where, last) and first >= last:
            self.problem(where, f"the range {first}-{last} runs backwards")

    def check_file(self, path):
        with open(path, encoding="utf-8") as f:
            source = f.read()
        name = os.path.relpath(path)

        def where(offset):
            return f"{name}:{source.count(chr(10), 0, offset) + 1}"

        for m in TEXT_MACRO.finditer(source):
            text = literal_text(m.group(3))
            self.expect_run(where(m.start()), int(m.group(2)), text)
            self.once(where(m.start()), m.group(1), int(m.group(2)), text)
        for m in ROOM_GOSUB.finditer(source):
            room = m.group(2)
            self.expect_whole(where(m.start()), int(m.group(1)),
                              f"IF room = {room} THEN GOSUB room_{room}")
            self.once(where(m.start()), "ROOM_GOSUB", int(m.group(1)))

        for number, code_line in enumerate(source.split("\n"), 1):
            here = f"{name}:{number}"
            code, comment = split_comment(code_line)
            for m in LINE_MACRO.finditer(code):
                macro, n = m.group(1), int(m.group(2))
                if macro == "KEY_WAIT":
                    self.expect_whole(here, n, KEY_WAIT_TEXT)
                elif macro == "DISCARD_LOOP":
                    self.expect_whole(here, n, DISCARD_LOOP_TEXT)
                elif macro == "label_line":
                    label = comment if comment and LABEL.match(comment) else None
                    self.expect_label(here, n, label)
                else:
                    self.expect_statement(here, n)
                self.once(here, macro, n)
            if comment is None:
                continue
            for m in re.finditer(r'(?<![\w.-])(\d+)-(\d+)\b', comment):
                self.expect_range(here, int(m.group(1)), int(m.group(2)))
            behind_code = code.strip() != ""
            m = re.match(r'(\d+)(:?)\s+(\S.*)$', comment)
            if m and (behind_code or m.group(2) == ":"):
                self.expect_run(here, int(m.group(1)), m.group(3))
                self.once(here, "comment", int(m.group(1)), m.group(3))


def split_comment(code_line):
    """(code, comment text or None) of one C++ line; string literals are skipped over."""
    blanked = STRING_LITERAL.sub(lambda m: '"' + " " * (len(m.group(0)) - 2) + '"', code_line)
    at = blanked.find("//")
    if at < 0:
        return code_line, None
    return code_line[:at], code_line[at + 2:].strip()


def main(argv):
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bas", default=os.path.join(root, "game", "hallway.bas"))
    parser.add_argument("files", nargs="*")
    args = parser.parse_args(argv)
    files = args.files or sorted(glob.glob(os.path.join(root, "game", "*.cpp")))
    checker = Checker(args.bas)
    for path in files:
        checker.check_file(path)
    def position(problem):  # file, then line number
        name, line, _ = problem.split(":", 2)
        return name, int(line)
    for p in sorted(checker.problems, key=position):
        print(p)
    if checker.records == 0:
        print("no line records found: nothing was checked")
        return 1
    if checker.problems:
        print(f"{len(checker.problems)} of {checker.records} line records do not match "
              f"{os.path.relpath(args.bas)}")
        return 1
    print(f"{checker.records} line records in {len(files)} files match {os.path.relpath(args.bas)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
