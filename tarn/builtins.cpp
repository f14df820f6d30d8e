// The built-in statements and functions tarn translates, as a table the resolver and the
// emitter share. A name may have several rows (arities or argument kinds); the resolver
// takes the first row that fits. Patterns starting with '@' are written by the emitter
// itself (their result type follows the argument, as ABS and INT do).
//
// Argument letters: i INTEGER-sized integer, l LONG, u unsigned colour (LONG bits), s SINGLE,
// d DOUBLE, $ string, v a variable of any type (only for '@' patterns); an upper-case letter
// is optional and sets its bit in $P.
#include <cstring>

#include "tarn/tarn.h"

namespace tarn {

const Builtin BUILTINS[] = {
    // ---- statements ----------------------------------------------------------------------
    {"CLS", true, Type::None, "II", "rt_cls($1, $2, $P)"},
    {"COLOR", true, Type::None, "UUU", "rt_color($1, $2, $3, $P)"},
    {"LOCATE", true, Type::None, "IIIII", "rt_locate($1, $2, $3, $4, $5, $P)"},
    {"SCREEN", true, Type::None, "IIIII", "rt_screen($1, $2, $3, $4, $5, $P)"},
    {"PCOPY", true, Type::None, "ii", "rt_pcopy($1, $2)"},
    {"SLEEP", true, Type::None, "L", "rt_sleep($1, $P)"},
    {"_LIMIT", true, Type::None, "d", "rt_limit($1)"},
    {"_DELAY", true, Type::None, "d", "rt_delay($1)"},
    {"_DISPLAY", true, Type::None, "", "rt_display_now()"},
    {"_AUTODISPLAY", true, Type::None, "", "rt_autodisplay()"},
    {"WIDTH", true, Type::None, "II", "rt_width(0, $1, $2, $P)"},
    {"_TITLE", true, Type::None, "$", "rt_title($1)"},
    {"MID$", true, Type::None, "$lL$", "@MIDSET"},
    {"LSET", true, Type::None, "$$", "@LSET"},
    {"RSET", true, Type::None, "$$", "@RSET"},
    {"ERROR", true, Type::None, "i", "tarn_error($1)"},
    {"BEEP", true, Type::None, "", "rt_beep()"},
    {"SOUND", true, Type::None, "dd", "rt_sound($1, $2)"},
    {"PLAY", true, Type::None, "$", "rt_play($1)"},
    {"DRAW", true, Type::None, "$", "rt_draw($1)"},
    {"NAME", true, Type::None, "$$", "rt_name($1, $2)"},
    {"KILL", true, Type::None, "$", "rt_kill($1)"},
    {"MKDIR", true, Type::None, "$", "rt_mkdir($1)"},
    {"RMDIR", true, Type::None, "$", "rt_rmdir($1)"},
    {"CHDIR", true, Type::None, "$", "rt_chdir($1)"},
    {"FILES", true, Type::None, "", "rt_files(blank_string, 0)"},
    {"FILES", true, Type::None, "$", "rt_files($1, 1)"},
    {"RESET", true, Type::None, "", "rt_close(0, 0)"},
    {"_MOUSESHOW", true, Type::None, "", "rt_mouse_show()"},
    {"_MOUSEHIDE", true, Type::None, "", "rt_mouse_hide()"},
    {"_MOUSEMOVE", true, Type::None, "ss", "rt_mouse_move($1, $2)"},
    // ---- devices: memory, ports, other programs, the environment --------------------------
    {"DEF SEG", true, Type::None, "L", "rt_def_seg($1, $P)"},
    {"POKE", true, Type::None, "ll", "rt_poke($1, $2)"},
    {"OUT", true, Type::None, "ll", "rt_out($1, $2)"},
    {"WAIT", true, Type::None, "llL", "rt_wait($1, $2, $3, $P)"},
    {"BSAVE", true, Type::None, "$dd", "rt_bsave($1, tarn_position($2), tarn_position($3))"},
    {"BLOAD", true, Type::None, "$D", "rt_bload($1, tarn_position($2), $P)"},
    {"ENVIRON", true, Type::None, "$", "rt_environ_set($1)"},
    {"CHAIN", true, Type::None, "$", "tarn_chain($1)"},
    // SHELL [_HIDE] [_DONTWAIT] [command]: the parser sets the words in the statement's flags.
    {"SHELL", true, Type::None, "$", "@SHELL"},
    {"SHELL", true, Type::None, "", "@SHELL"},
    // ---- functions ----------------------------------------------------------------------
    {"INKEY$", false, Type::String, "", "rt_inkey()"},
    {"_KEYHIT", false, Type::Long, "", "rt_keyhit()"},
    // The mouse: _MOUSEINPUT moves to the next queued event, which the others describe.
    {"_MOUSEINPUT", false, Type::Long, "", "rt_mouse_input()"},
    {"_MOUSEX", false, Type::Single, "", "rt_mouse_x()"},
    {"_MOUSEY", false, Type::Single, "", "rt_mouse_y()"},
    {"_MOUSEBUTTON", false, Type::Long, "l", "rt_mouse_button($1)"},
    {"_MOUSEWHEEL", false, Type::Long, "", "rt_mouse_wheel()"},
    {"_MOUSEMOVEMENTX", false, Type::Single, "", "rt_mouse_movement_x()"},
    {"_MOUSEMOVEMENTY", false, Type::Single, "", "rt_mouse_movement_y()"},
    {"TIMER", false, Type::Double, "D", "rt_timer($1, $P)"},
    {"POS", false, Type::Long, "i", "rt_pos()"},
    {"CSRLIN", false, Type::Long, "", "rt_csrlin()"},
    {"INSTR", false, Type::Long, "$$", "rt_instr(0, $1, $2, 0)"},
    {"INSTR", false, Type::Long, "l$$", "rt_instr($1, $2, $3, 1)"},
    {"LEFT$", false, Type::String, "$l", "rt_left($1, $2)"},
    {"RIGHT$", false, Type::String, "$l", "rt_right($1, $2)"},
    {"MID$", false, Type::String, "$lL", "rt_mid($1, $2, $3, $P)"},
    // LBOUND(array[, dimension]), UBOUND: the array is a name alone (see the resolver).
    {"LBOUND", false, Type::Long, "vL", "@LBOUND"},
    {"UBOUND", false, Type::Long, "vL", "@UBOUND"},
    {"LEN", false, Type::Long, "$", "rt_len($1)"},
    {"LEN", false, Type::Long, "v", "@LENOF"},
    {"UCASE$", false, Type::String, "$", "rt_ucase($1)"},
    {"LCASE$", false, Type::String, "$", "rt_lcase($1)"},
    {"LTRIM$", false, Type::String, "$", "rt_ltrim($1)"},
    {"RTRIM$", false, Type::String, "$", "rt_rtrim($1)"},
    {"CHR$", false, Type::String, "l", "rt_chr($1)"},
    {"ASC", false, Type::Long, "$", "rt_asc($1)"},
    {"ASC", false, Type::Long, "$l", "rt_asc_at($1, $2)"},
    {"SPACE$", false, Type::String, "l", "rt_space($1)"},
    {"STRING$", false, Type::String, "l$", "rt_string_fill($1, rt_asc($2))"},
    {"STRING$", false, Type::String, "ll", "rt_string_fill($1, $2)"},
    {"SPC", false, Type::String, "l", "rt_spc($1)"},
    {"TAB", false, Type::String, "l", "rt_tab($1)"},
    {"STR$", false, Type::String, "d", "@STR"},
    {"VAL", false, Type::Double, "$", "double(rt_val($1))"},
    {"HEX$", false, Type::String, "d", "@HEX"},
    {"OCT$", false, Type::String, "d", "@OCT"},
    {"DATE$", false, Type::String, "", "rt_date()"},
    {"PLAY", false, Type::Long, "d", "rt_play_function($1)"},
    {"_FREETIMER", false, Type::Long, "", "rt_free_timer()"},
    {"TIME$", false, Type::String, "", "rt_time()"},
    {"COMMAND$", false, Type::String, "", "rt_command()"},
    {"ABS", false, Type::None, "d", "@ABS"},
    {"SGN", false, Type::Integer, "d", "@SGN"},
    {"INT", false, Type::None, "d", "@INT"},
    {"FIX", false, Type::None, "d", "@FIX"},
    {"CINT", false, Type::Integer, "d", "@CINT"},
    {"CLNG", false, Type::Long, "d", "@CLNG"},
    {"CSNG", false, Type::Single, "d", "@CSNG"},
    {"CDBL", false, Type::Double, "d", "@CDBL"},
    {"SQR", false, Type::None, "d", "@SQR"},
    {"SIN", false, Type::None, "d", "@SIN"},
    {"COS", false, Type::None, "d", "@COS"},
    {"TAN", false, Type::None, "d", "@TAN"},
    {"ATN", false, Type::None, "d", "@ATN"},
    {"EXP", false, Type::None, "d", "@EXP"},
    {"LOG", false, Type::None, "d", "@LOG"},
    {"RND", false, Type::Single, "S", "rt_rnd($1, $P)"},
    {"ERR", false, Type::Long, "", "rt_err()"},
    {"ERL", false, Type::Double, "", "double(rt_erl())"},
    {"POINT", false, Type::Double, "ss", "rt_point($1, $2, 1)"},
    {"POINT", false, Type::Double, "s", "rt_point($1, 0, 0)"},
    {"PMAP", false, Type::Single, "sl", "rt_pmap($1, $2)"},
    {"_RGB", false, Type::Long, "lll", "int32_t(rt_rgb($1, $2, $3, 0, 0))"},
    {"EOF", false, Type::Integer, "i", "int16_t(rt_eof($1))"},
    {"LOF", false, Type::Long, "i", "int32_t(rt_lof($1))"},
    {"LOC", false, Type::Long, "i", "int32_t(rt_loc($1))"},
    {"SEEK", false, Type::Long, "i", "int32_t(rt_seek_pos($1))"},
    {"FREEFILE", false, Type::Integer, "", "int16_t(rt_freefile())"},
    {"INPUT$", false, Type::String, "l", "rt_input_chars($1, 0, 0)"},
    {"INPUT$", false, Type::String, "li", "rt_input_chars($1, $2, 1)"},
    {"PEEK", false, Type::Integer, "l", "int16_t(rt_peek($1))"},
    {"INP", false, Type::Integer, "l", "int16_t(rt_inp($1))"},
    {"LPOS", false, Type::Integer, "l", "int16_t(rt_lpos($1))"},
    {"ENVIRON$", false, Type::String, "$", "rt_environ_name($1)"},
    {"ENVIRON$", false, Type::String, "l", "rt_environ_index($1)"},
    // The exit code, which may pass 32 bits only for a code no shell gives.
    {"SHELL", false, Type::Long, "$", "int32_t(rt_shell_wait($1))"},
    {"_SHELLHIDE", false, Type::Long, "$", "int32_t(rt_shell_hidden_wait($1))"},
};
const int32_t BUILTIN_COUNT = int32_t(sizeof BUILTINS / sizeof BUILTINS[0]);

int32_t builtin_find(const std::string &name, bool statement) {
  for (int32_t i = 0; i < BUILTIN_COUNT; ++i)
    if (BUILTINS[i].is_statement == statement && name == BUILTINS[i].name) return i;
  return -1;
}

// Keywords of the language and of the runtime that tarn does not translate yet. A program
// that uses one gets an error naming it rather than a wrong program. (ON is here for its
// use in an expression; as a statement the parser builds it.) tools/tarn_support reads
// these tables for docs/tarn_support.md.
const char *const NOT_BUILT[] = {
    "CALLS", "ABSOLUTE", "ON", "VARPTR", "VARSEG", "SADD", "VARPTR$",
};
// The event traps (ON word GOSUB) not translated yet; ON KEY, ON TIMER and ON PLAY are.
const char *const NOT_BUILT_EVENTS[] = {
    "COM",
    "PEN",
    "STRIG",
    "UEVENT",
};

bool keyword_not_built(const std::string &name) {
  for (const char *w : NOT_BUILT)
    if (name == w) return true;
  return false;
}

bool event_not_built(const std::string &name) {
  for (const char *w : NOT_BUILT_EVENTS)
    if (name == w) return true;
  return false;
}

}  // namespace tarn
