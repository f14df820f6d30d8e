#!/usr/bin/env python3
"""Writes docs/keywords.md: for every BASIC keyword the runtime implements, the runtime
function that carries it out, the file that defines it, the BASIC errors that function
raises itself, and the test files that call it.

Usage: tools/keyword_index/keyword_index.py            print the index
       tools/keyword_index/keyword_index.py --check    fail when docs/keywords.md differs

Run from anywhere; paths are taken from the repository root. The keyword is derived from
the function name (rt_on_timer -> ON TIMER; a function returning a string gets "$");
KEYWORD_NAMES overrides the few names that do not follow that rule.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
OUTPUT = ROOT / "docs" / "keywords.md"

# Functions whose BASIC form is not their name upper-cased.
KEYWORD_NAMES = {
    "rt_asc_at": "ASC(text, position)",
    "rt_cvdmbf": "CVDMBF", "rt_cvsmbf": "CVSMBF", "rt_mkdmbf": "MKDMBF$", "rt_mksmbf": "MKSMBF$",
    "rt_mid_set": "MID$ (statement)",
    "rt_key_define": "KEY n, text", "rt_key_switch": "KEY(n) ON/OFF/STOP", "rt_key_list": "KEY LIST",
    "rt_key_on": "KEY ON", "rt_key_off": "KEY OFF",
    "rt_timer_switch": "TIMER(n) ON/OFF/STOP/FREE", "rt_free_timer": "_FREETIMER",
    "rt_string_fill": "STRING$", "rt_screen_read": "SCREEN (function)",
    "rt_view_print": "VIEW PRINT", "rt_print_fit": "PRINT (fitted text)",
    "rt_exp_double": "EXP (DOUBLE)", "rt_exp_single": "EXP (SINGLE)",
    "rt_fix_double": "FIX (DOUBLE)", "rt_fix_float": "FIX (_FLOAT)",
    "rt_round_double": "CINT/CLNG rounding (DOUBLE)", "rt_round_float": "CINT/CLNG rounding (_FLOAT)",
    "rt_round_single": "CINT/CLNG rounding (SINGLE)",
    "rt_hex_float": "HEX$ (_FLOAT)", "rt_oct_float": "OCT$ (_FLOAT)",
    "rt_display_now": "_DISPLAY", "rt_autodisplay": "_AUTODISPLAY",
    "rt_exit_query": "_EXIT", "rt_title": "_TITLE",
    "rt_screen_show": "_SCREENSHOW", "rt_screen_hide": "_SCREENHIDE",
    "rt_fullscreen": "_FULLSCREEN", "rt_fullscreen_query": "_FULLSCREEN (function)",
    "rt_resize_mode": "$RESIZE", "rt_resize_query": "_RESIZE",
    "rt_resize_width": "_RESIZEWIDTH", "rt_resize_height": "_RESIZEHEIGHT",
    "rt_keyhit": "_KEYHIT", "rt_keydown": "_KEYDOWN", "rt_limit": "_LIMIT", "rt_delay": "_DELAY",
    "rt_codepage_get": "_MAPUNICODE (function)", "rt_codepage_set": "_MAPUNICODE",
    "rt_blend": "_BLEND", "rt_blending": "_BLEND (function)", "rt_dont_blend": "_DONTBLEND",
    "rt_clear_color": "_CLEARCOLOR (function)", "rt_set_clear_color": "_CLEARCOLOR",
    "rt_set_alpha": "_SETALPHA", "rt_control_chars": "_CONTROLCHR",
    "rt_print_using_begin": "PRINT USING (start)", "rt_print_using_end": "PRINT USING (end)",
    "rt_error": "ERROR", "rt_error_line": "_ERRORLINE", "rt_main_prologue": "(program start)",
    "rt_error_dispatch": "ON ERROR (dispatch)", "rt_event_check": "(event check after a statement)",
    "rt_set_event_routine": "(ON KEY / ON TIMER handlers)",
    "rt_check_index": "(subscript check)", "rt_array_element": "(array element)",
    "rt_string_element": "(string array element)", "rt_var_alloc": "(variable storage)",
    "rt_var_release": "(variable storage)", "rt_routine_enter": "SUB/FUNCTION (entry)",
    "rt_routine_exit": "SUB/FUNCTION (exit)", "rt_guard_open": "(guard record)",
    "rt_guard_close": "(guard record)", "rt_return_stack_grow": "(return stack)",
    # operating-system services
    "rt_shell_wait": "SHELL (function)", "rt_shell_hidden_wait": "SHELL, hidden (function)",
    "rt_shell_hidden": "SHELL, hidden", "rt_shell_nowait": "SHELL, no wait",
    "rt_shell_nowait_hidden": "SHELL, no wait and hidden",
    "rt_environ_name": "ENVIRON$(name)", "rt_environ_index": "ENVIRON$(n)",
    "rt_environ_set": "ENVIRON", "rt_clipboard_set": "clipboard text (set)",
    "rt_clipboard_get": "clipboard text$", "rt_chain_resume": "(CHAIN resume at program start)",
    "rt_unwind_begin": "(a translated program leaving a statement: start)",
    "rt_unwind_end": "(a translated program leaving a statement: landed)",
    "rt_common_put": "(COMMON values handed on by CHAIN)",
    "rt_common_put_string": "(COMMON strings handed on by CHAIN)",
    "rt_common_take": "(COMMON values taken after CHAIN)",
    "rt_common_take_string": "(COMMON strings taken after CHAIN)",
    "rt_screen_image": "desktop capture", "rt_screen_click": "desktop click",
    "rt_screen_print": "desktop typing",
    # sound
    "rt_play_function": "PLAY (function)", "rt_play_switch": "PLAY ON/OFF/STOP",
    "rt_varptr_string": "VARPTR$ (string variable, for PLAY's X)",
}
CHILD_SUFFIXES = ("_double", "_single", "_float", "_int64", "_uint64", "_integer", "_long",
                  "_byte", "_ubyte", "_uinteger", "_ulong", "_integer64", "_bit", "_ubit")


def keyword_of(name, returns_string):
    if name in KEYWORD_NAMES:
        return KEYWORD_NAMES[name]
    base, kind = name[3:], ""
    for suffix in CHILD_SUFFIXES:
        if base.endswith(suffix) and base != suffix[1:]:
            base, kind = base[: -len(suffix)], suffix[1:].upper()
            break
    word = base.replace("_", " ").upper()
    if base.startswith(("cv_", "mk_")):
        word = "_" + base[:2].upper()
    if returns_string or base.startswith("mk_") or base == "str":
        word += "$"
    return f"{word} ({kind})" if kind else word


def declarations():
    """(name, returns_string) for every rt_ function declared in a runtime header."""
    found = {}
    pattern = re.compile(r"^\s*(?:\[\[noreturn\]\]\s*)?([A-Za-z_][\w:<>]*\s*\**)\s*(rt_\w+)\(", re.M)
    for header in sorted((ROOT / "runtime").rglob("*.h")):
        for match in pattern.finditer(header.read_text()):
            found.setdefault(match.group(2), "BasicString" in match.group(1))
    return found


def function_bodies(text):
    """name -> body of every function defined at the start of a line in one source file."""
    bodies = {}
    start = re.compile(r"^[A-Za-z\[][^;{}()\n]*?\b(\w+)\([^;{}]*?\)\s*(?:const\s*)?\{", re.M)
    for match in start.finditer(text):
        depth, i = 0, match.end() - 1
        while i < len(text):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            if depth == 0:
                break
            i += 1
        bodies.setdefault(match.group(1), text[match.end():i])
    return bodies


def errors_raised(name, bodies, seen):
    """ERR_ names used by a function and by the functions of its own file that it calls."""
    if name in seen or name not in bodies:
        return set()
    seen.add(name)
    body = bodies[name]
    found = set(re.findall(r"\bERR_\w+", body))
    for callee in set(re.findall(r"\b(\w+)\(", body)):
        if callee != name and callee in bodies and not callee.startswith("rt_"):
            found |= errors_raised(callee, bodies, seen)
    return found


def definitions():
    """name -> (file, ERR_ names) for every rt_ function defined in runtime/."""
    found = {}
    for source in sorted((ROOT / "runtime").rglob("*.cpp")):
        bodies = function_bodies(source.read_text())
        for name in bodies:
            if name.startswith("rt_") and name not in found:
                found[name] = (source.relative_to(ROOT).as_posix(),
                               errors_raised(name, bodies, set()))
    return found


def error_names():
    header = (ROOT / "runtime" / "errors" / "errors.h").read_text()
    return {m.group(1): m.group(2) for m in re.finditer(r"\b(ERR_\w+)\s*=\s*(\d+)", header)}


def test_files():
    return {p.relative_to(ROOT).as_posix(): p.read_text()
            for p in sorted((ROOT / "tests").rglob("*")) if p.suffix in (".cpp", ".h")}


def index():
    decls, defs, numbers, tests = declarations(), definitions(), error_names(), test_files()
    rows = []
    for name, returns_string in decls.items():
        where, used = defs.get(name, ("", set()))
        raised = sorted({int(numbers[e]) for e in used if e in numbers})
        users = [path for path, text in tests.items() if re.search(rf"\b{name}\b", text)]
        rows.append((keyword_of(name, returns_string), name, where, raised, users))
    rows.sort(key=lambda r: (r[0].lstrip("_$(").upper(), r[1]))
    out = ["# BASIC keywords: code, errors and tests", "",
           "Generated by `tools/keyword_index/keyword_index.py` from the runtime's headers and",
           "sources; CI fails when it is out of date (run the tool and commit its output).",
           "Errors are the numbers the function raises (`rt_error`), itself or through the",
           "helpers of its own file; other runtime functions it calls may raise more. Tests are",
           "the test files that call the function.", "",
           "| keyword | function | defined in | raises | tests |", "|---|---|---|---|---|"]
    for keyword, name, where, raised, users in rows:
        out.append(f"| {keyword} | `{name}` | {where or '-'} | "
                   f"{', '.join(map(str, raised)) or '-'} | {'<br>'.join(users) or '-'} |")
    return "\n".join(out) + "\n"


def main():
    text = index()
    if "--check" in sys.argv[1:]:
        if not OUTPUT.exists() or OUTPUT.read_text() != text:
            print("docs/keywords.md is out of date: run tools/keyword_index/keyword_index.py "
                  "> docs/keywords.md")
            return 1
        print("docs/keywords.md matches the runtime")
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
