// The emitter: the contract of the translated program as text (each statement with its
// line and BASIC text, GOSUB through the return stack), literal bytes, determinism.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

bool has(const std::string &cpp, const std::string &piece) {
  return cpp.find(piece) != std::string::npos;
}

TEST(TarnEmitter, EveryStatementCarriesItsLineAndText) {
  auto t = translate_text("CLS\nPRINT \"hi\"; 1\nx% = x% + 1\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "STATEMENT(1, \"CLS\", rt_cls(0, 0, 0));"));
  EXPECT_TRUE(has(cpp,
                  "STATEMENT(2, \"PRINT \\\"hi\\\"; 1\", print_item(LIT(\"hi\")); "
                  "print_number(rt_str_integer(int16_t(1))); print_end_line());"));
  // A statement without strings needs no temporaries freed; integer sums are checked.
  EXPECT_TRUE(has(cpp,
                  "NUMERIC_STATEMENT(3, \"x% = x% + 1\", tarn_store((*v_x_int), "
                  "tarn_add16((*v_x_int), int16_t(1))));"));
}

TEST(TarnEmitter, GosubGoesThroughTheReturnStack) {
  auto t = translate_text("GOSUB s\nGOSUB s\nEND\ns: RETURN\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "rt_gosub(1);"));
  EXPECT_TRUE(has(cpp, "rt_gosub(2);"));
  EXPECT_TRUE(has(cpp, "#define TARN_RETURN_POINTS 2"));
  EXPECT_TRUE(has(cpp, "if ((point = rt_return(TARN_RETURN_POINTS))) goto tarn_resume"));
  EXPECT_TRUE(has(cpp, "case 2: goto tarn_return_2;"));
  EXPECT_FALSE(has(cpp, "setjmp"));
}

// Event traps: each statement reaches its runtime call; each handler label is a number
// of the event routine, which runs it as a GOSUB in an invocation of the main module.
TEST(TarnEmitter, EventStatementsCallTheRuntime) {
  auto t = translate_text(
      "ON KEY(15) GOSUB k\nKEY 15, CHR$(4) + CHR$(30)\nKEY(15) ON\nKEY(15) STOP\nKEY(0) OFF\n"
      "KEY LIST\nKEY ON\nON TIMER(2, .5) GOSUB k\nTIMER(2) FREE\nTIMER STOP\n"
      "ON PLAY(3) GOSUB p\nPLAY ON\nEND\nk: RETURN\np: RETURN\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  const char *const pieces[] = {
      "rt_on_key(int32_t(int16_t(15)), 1, 0)",
      "rt_key_define(int32_t(int16_t(15)), bstr_add(rt_chr(int16_t(4)), rt_chr(int16_t(30))))",
      "rt_key_switch(int32_t(int16_t(15)), 1)",
      "rt_key_switch(int32_t(int16_t(15)), 3)",
      "rt_key_switch(int32_t(int16_t(0)), 2)",
      "rt_key_list()",
      "rt_key_on()",
      "tarn_on_timer(int32_t(int16_t(2)), double(0.5f), 1)",
      "rt_timer_switch(int32_t(int16_t(2)), 4, 1)",
      "rt_timer_switch(0, 3, 0)",
      "rt_on_play(int32_t(int16_t(3)), 2, 0)",
      "rt_play_switch(1)",
      "rt_set_event_routine(tarn_event_routine);",
      "case 1: rt_gosub(TARN_EVENT_POINT); goto L_k;",
      "case 2: rt_gosub(TARN_EVENT_POINT); goto L_p;",
      "case TARN_EVENT_POINT: return;",
      "#define TARN_RETURN_POINTS 1",
  };
  for (const char *piece : pieces) EXPECT_TRUE(has(cpp, piece)) << piece;
  // A program without handlers installs no event routine.
  auto plain = translate_text("TIMER ON\n");
  ASSERT_TRUE(plain->program) << plain->errors();
  EXPECT_FALSE(has(plain->cpp(), "rt_set_event_routine"));
}

// Jumps out of the running code: RETURN label from an event handler's GOSUB and RESUME
// label unwind to the main module, which lands on the label; RESUME in a SUB hands the
// resume to the handler's invocation.
TEST(TarnEmitter, JumpsToLabelsUnwindToTheMainModule) {
  auto t = translate_text(
      "ON ERROR GOTO h\nON TIMER(1) GOSUB e\nCALL s\nx: PRINT\ny: PRINT\nEND\n"
      "e: RETURN x\nh: RESUME y\nSUB s\nRESUME NEXT\nEND SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  const char *const pieces[] = {
      "if (point == TARN_EVENT_POINT) { tarn_unwind_begin(1); return; } goto L_x; }",
      "else { in_handler = 0; tarn_unwind_begin(2); return; }",
      "tarn_unwind_begin(TARN_RESUME_NEXT)",
      "case 1: goto L_x;",
      "case 2: goto L_y;",
      "if (tarn_unwind_target) return;",
      "tarn_unwind:\ntarn_exit:",
  };
  for (const char *piece : pieces) EXPECT_TRUE(has(cpp, piece)) << piece;
  EXPECT_FALSE(has(cpp, "setjmp"));
  EXPECT_FALSE(has(cpp, "longjmp"));
}

TEST(TarnEmitter, LiteralsKeepEveryByte) {
  auto t = translate_text(std::string("PRINT \"q\\") + "\x01\xe9" + "?\"\n");
  ASSERT_TRUE(t->program) << t->errors();
  EXPECT_TRUE(has(t->cpp(), "LIT(\"q\\\\\\001\\351?\")"));
}

TEST(TarnEmitter, EachRoutineIsOneFunction) {
  auto t = translate_text(
      "PRINT f$(\"a\")\nFUNCTION f$ (s$)\nf$ = s$ + s$\nEND FUNCTION\n"
      "SUB p (n%)\nn% = 1\nEND SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "static BasicString *fn_f(BasicString *p_s_str) {"));
  EXPECT_TRUE(has(cpp, "static void sub_p(int16_t *p_n_int) {"));
  EXPECT_TRUE(has(cpp, "return bstr_make_temporary(result);"));
  // A string argument that is no variable goes in as a permanent copy.
  EXPECT_TRUE(has(cpp, "fn_f(TarnStringArgument(LIT(\"a\")).text)"));
}

// Each graphics form reaches its runtime call with the operands in place and the passed
// bits the runtime's header gives for it.
TEST(TarnEmitter, GraphicsStatementsCallTheRuntime) {
  struct Case {
    const char *source;
    const char *call;
  };
  const Case cases[] = {
      {"PSET STEP(1, 2), 3",
       "rt_pset(float(int16_t(1)), float(int16_t(2)), uint32_t(int32_t(int16_t(3))), 3)"},
      {"PRESET (x, y)", "rt_preset((*v_x_sng), (*v_y_sng), 0, 0)"},
      {"LINE -(3, 4)", "rt_line(0, 0, float(int16_t(3)), float(int16_t(4)), 0, 0, 0, 0)"},
      {"LINE (1, 2)-STEP(3, 4), , BF",
       "rt_line(float(int16_t(1)), float(int16_t(2)), float(int16_t(3)), float(int16_t(4)), 0, "
       "2, 0, 3)"},
      {"LINE STEP(1, 2)-(3, 4), 5, B, &HFF00",
       "rt_line(float(int16_t(1)), float(int16_t(2)), float(int16_t(3)), float(int16_t(4)), "
       "uint32_t(int32_t(int16_t(5))), 1, int16_t(-256), 29)"},
      {"CIRCLE STEP(1, 2), 3, , , 4",
       "rt_circle(double(int16_t(1)), double(int16_t(2)), double(int16_t(3)), 0, 0, "
       "double(int16_t(4)), 0, 9)"},
      {"CIRCLE (1, 2), 3, 4, 0, 1.5, .5",
       "rt_circle(double(int16_t(1)), double(int16_t(2)), double(int16_t(3)), "
       "uint32_t(int32_t(int16_t(4))), double(int16_t(0)), double(1.5f), double(0.5f), 30)"},
      {"PAINT (1, 2), , 4",
       "rt_paint(float(int16_t(1)), float(int16_t(2)), 0, uint32_t(int32_t(int16_t(4))), 0, 4)"},
      {"PAINT (1, 2), t$, 4, b$",
       "rt_paint_tile(float(int16_t(1)), float(int16_t(2)), v_t_str, "
       "uint32_t(int32_t(int16_t(4))), v_b_str, 14)"},
      // A background after a colour keeps its bit: the runtime refuses it with error 5.
      {"PAINT (1, 2), 1, 4, b$",
       "rt_paint(float(int16_t(1)), float(int16_t(2)), uint32_t(int32_t(int16_t(1))), "
       "uint32_t(int32_t(int16_t(4))), 0, 14)"},
      {"VIEW", "rt_view(0, 0, 0, 0, 0, 0, 0)"},
      {"VIEW SCREEN (1, 2)-(3, 4), , 5",
       "rt_view(int16_t(1), int16_t(2), int16_t(3), int16_t(4), 0, "
       "uint32_t(int32_t(int16_t(5))), 11)"},
      {"WINDOW SCREEN (0, 0)-(1, 1)",
       "rt_window(float(int16_t(0)), float(int16_t(0)), float(int16_t(1)), float(int16_t(1)), "
       "3)"},
      {"WINDOW", "rt_window(0, 0, 0, 0, 0)"},
      {"VIEW PRINT 2 TO 9", "rt_view_print(int16_t(2), int16_t(9), 1)"},
      {"PALETTE", "rt_palette(0, 0, 0)"},
      {"PALETTE 1, c&", "rt_palette(int16_t(1), (*v_c_lng), 1)"},
      {"DIM a%(20): PALETTE USING a%(3)",
       "tarn_palette_using(&a_a_int, &tarn_element<int16_t>(&a_a_int, int32_t(int16_t(3))), "
       "16)"},
      {"DIM a&(20): PALETTE USING a&", "tarn_palette_using(&a_a_lng, nullptr, 32)"},
      {"DRAW \"R4\"", "rt_draw(LIT(\"R4\"))"},
      {"PRINT POINT(0); PMAP(1, 2)", "rt_point(float(int16_t(0)), 0, 0)"},
      {"PRINT PMAP(1, 2)", "rt_pmap(float(int16_t(1)), int16_t(2))"},
  };
  for (const Case &c : cases) {
    auto t = translate_text(std::string(c.source) + "\n");
    ASSERT_TRUE(t->program) << c.source << ": " << t->errors();
    EXPECT_TRUE(has(t->cpp(), c.call)) << c.source << "\n" << t->cpp();
  }
}

// Devices: LPRINT onto the printer page (TAB and SPC counted there), the memory, ports,
// SHELL's four forms, the environment, CHAIN, and graphics GET and PUT with an element.
TEST(TarnEmitter, DeviceStatementsCallTheRuntime) {
  struct Case {
    const char *source;
    const char *call;
  };
  const Case cases[] = {
      {"LPRINT \"a\"; 1, TAB(5); SPC(2)",
       "lprint_item(LIT(\"a\")); lprint_number(rt_str_integer(int16_t(1))); "
       "rt_lprint_next_zone(); lprint_item(rt_lprint_tab(int32_t(int16_t(5)))); "
       "lprint_item(rt_lprint_spc(int32_t(int16_t(2)))); lprint_end_line()"},
      {"LPRINT", "STATEMENT(1, \"LPRINT\", lprint_end_line());"},
      {"LPRINT \"x\";", "STATEMENT(1, \"LPRINT \\\"x\\\";\", lprint_item(LIT(\"x\")));"},
      {"LPRINT USING \"##\"; 5;", "tarn_lprint_using_end(&u, 0)"},
      {"LPRINT USING \"##\"; 5", "tarn_lprint_using_end(&u, 1)"},
      {"PRINT LPOS(0)", "int16_t(rt_lpos(int16_t(0)))"},
      {"DEF SEG = &HA000", "rt_def_seg(int16_t(-24576), 1)"},
      {"DEF SEG", "rt_def_seg(0, 0)"},
      {"POKE 5, 7", "rt_poke(int16_t(5), int16_t(7))"},
      {"x = PEEK(5)", "int16_t(rt_peek(int16_t(5)))"},
      {"OUT &H3C8, 1", "rt_out(int16_t(968), int16_t(1))"},
      {"x = INP(&H3DA)", "tarn_store((*v_x_sng), float(int16_t(rt_inp(int16_t(986)))))"},
      {"WAIT &H3DA, 8", "rt_wait(int16_t(986), int16_t(8), 0, 0)"},
      {"WAIT &H3DA, 8, 8", "rt_wait(int16_t(986), int16_t(8), int16_t(8), 1)"},
      {"BSAVE \"f\", 0, 64000",
       "rt_bsave(LIT(\"f\"), tarn_position(double(int16_t(0))), "
       "tarn_position(double(int32_t(64000))))"},
      {"BLOAD \"f\"", "rt_bload(LIT(\"f\"), tarn_position(0), 0)"},
      {"BLOAD \"f\", 16", "rt_bload(LIT(\"f\"), tarn_position(double(int16_t(16))), 1)"},
      {"SHELL", "rt_shell(blank_string, 0)"},
      {"SHELL \"ls\"", "rt_shell(LIT(\"ls\"), 1)"},
      {"SHELL _HIDE \"ls\"", "rt_shell_hidden(LIT(\"ls\"), SHELL_COMMAND_GIVEN)"},
      {"SHELL _DONTWAIT", "rt_shell_nowait(blank_string, 0)"},
      {"SHELL _DONTWAIT _HIDE c$", "rt_shell_nowait_hidden(v_c_str, SHELL_COMMAND_GIVEN)"},
      {"SHELL _HIDE _DONTWAIT c$", "rt_shell_nowait_hidden(v_c_str, SHELL_COMMAND_GIVEN)"},
      {"x& = SHELL(\"true\")", "int32_t(rt_shell_wait(LIT(\"true\")))"},
      {"x& = _SHELLHIDE(\"true\")", "int32_t(rt_shell_hidden_wait(LIT(\"true\")))"},
      {"ENVIRON \"A=1\"", "rt_environ_set(LIT(\"A=1\"))"},
      {"PRINT ENVIRON$(\"A\")", "rt_environ_name(LIT(\"A\"))"},
      {"PRINT ENVIRON$(2)", "rt_environ_index(int16_t(2))"},
      {"CHAIN \"next\"", "tarn_chain(LIT(\"next\"))"},
      {"SYSTEM", "rt_system()"},
      {"STOP", "rt_end()"},
      {"DIM a%(9): GET (0, 1)-STEP(2, 3), a%",
       "tarn_get_image(float(int16_t(0)), float(int16_t(1)), float(int16_t(2)), "
       "float(int16_t(3)), &a_a_int, nullptr, 2)"},
      {"DIM a&(2, 9): PUT STEP(1, 2), a&(0, 4), PSET",
       "tarn_put_image(float(int16_t(1)), float(int16_t(2)), &a_a_lng, "
       "&tarn_element<int32_t>(&a_a_lng, int32_t(int16_t(0)), int32_t(int16_t(4))), 1, 1)"},
      {"DIM a(9): PUT (1, 2), a", "&a_a_sng, nullptr, 0, 0)"},
      {"DIM a(9): PUT (1, 2), a, OR", "&a_a_sng, nullptr, 4, 0)"},
  };
  for (const Case &c : cases) {
    auto t = translate_text(std::string(c.source) + "\n");
    ASSERT_TRUE(t->program) << c.source << ": " << t->errors();
    EXPECT_TRUE(has(t->cpp(), c.call)) << c.source << "\n" << t->cpp();
  }
}

// The mouse: each function and statement is one runtime call on the event _MOUSEINPUT
// moved to; the functions' results keep their types (the pointer's place is SINGLE).
TEST(TarnEmitter, MouseFunctionsCallTheRuntime) {
  struct Case {
    const char *source;
    const char *call;
  };
  const Case cases[] = {
      {"DO WHILE _MOUSEINPUT: LOOP", "IF_TAKEN(1, \"DO WHILE _MOUSEINPUT\", rt_mouse_input())"},
      {"x = _MOUSEX + _MOUSEY", "tarn_single((double(rt_mouse_x()) + double(rt_mouse_y())))"},
      {"IF _MOUSEBUTTON(2) THEN PRINT", "rt_mouse_button(int16_t(2))"},
      {"w& = _MOUSEWHEEL", "tarn_store((*v_w_lng), rt_mouse_wheel())"},
      {"m! = _MOUSEMOVEMENTX - _MOUSEMOVEMENTY",
       "double(rt_mouse_movement_x()) - double(rt_mouse_movement_y())"},
      {"_MOUSEMOVE 10, 20", "rt_mouse_move(float(int16_t(10)), float(int16_t(20)))"},
      {"_MOUSEHIDE", "STATEMENT(1, \"_MOUSEHIDE\", rt_mouse_hide());"},
      {"_MOUSESHOW", "STATEMENT(1, \"_MOUSESHOW\", rt_mouse_show());"},
  };
  for (const Case &c : cases) {
    auto t = translate_text(std::string(c.source) + "\n");
    ASSERT_TRUE(t->program) << c.source << ": " << t->errors();
    EXPECT_TRUE(has(t->cpp(), c.call)) << c.source << "\n" << t->cpp();
  }
}

// COMMON is a declaration: COMMON SHARED makes the variable the SUBs' too, and an array
// named in it is dimensioned by a later DIM.
TEST(TarnEmitter, CommonDeclaresTheMainModulesVariables) {
  auto t = translate_text(
      "COMMON SHARED n AS INTEGER, a()\nCOMMON /blk/ m$\nDIM a(3)\ns\nSUB s\nn = 2: a(1) = n\n"
      "END SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "tarn_store((*v_n_int), int16_t(2))")) << cpp;
  EXPECT_TRUE(has(cpp, "tarn_element<float>(&a_a_sng, int32_t(int16_t(1)))")) << cpp;
  EXPECT_TRUE(has(cpp, "tarn_dim(&a_a_sng")) << cpp;
}

// Arrays: every subscript of an element goes to the glue, bounds in (lower, upper) pairs
// with OPTION BASE's lower bound where DIM gives none; parameters pass the caller's array.
TEST(TarnEmitter, ArraysGoThroughTheGlue) {
  auto t = translate_text(
      "OPTION BASE 1\nDIM g(2, -1 TO 3)\ng(1, 2) = 5\nREDIM PRESERVE d$(4)\nERASE g, d$\n"
      "s g()\nSUB s (a())\nSTATIC n\nPRINT LBOUND(a, 2)\nDIM w(2)\nEND SUB\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  const char *pieces[] = {
      "static TarnArray a_g_sng = tarn_array(0);",
      "static TarnArray a_d_str = tarn_array(TARN_ARRAY_STRINGS | TARN_ARRAY_DYNAMIC);",
      "tarn_dim(&a_g_sng, sizeof(float), TARN_DIM, 1, int32_t(int16_t(2)), "
      "int32_t(tarn_neg16(int16_t(1))), int32_t(int16_t(3)))",
      "tarn_store(tarn_element<float>(&a_g_sng, int32_t(int16_t(1)), int32_t(int16_t(2))), "
      "float(int16_t(5)))",
      "tarn_dim(&a_d_str, 8, TARN_REDIM_PRESERVE, 1, int32_t(int16_t(4)))",
      "tarn_erase(&a_g_sng); tarn_erase(&a_d_str)",
      "sub_s(&a_g_sng)",
      "static void sub_s(TarnArray *p_a) {",
      "tarn_bound(p_a, int32_t(int16_t(2)), false)",
      "static float *st1_v_n_sng = nullptr;",  // the STATIC n lives for the whole run
      "TarnArray a_w_sng = tarn_array(0);",    // a local array, given back on the way out
      "tarn_array_release(&a_w_sng);",
  };
  for (const char *piece : pieces) EXPECT_TRUE(has(cpp, piece)) << piece << "\n" << cpp;
}

// TYPEs are packed with their size checked at compile time; a packed field goes by
// reference through a cell that the call's statement expression writes back.
TEST(TarnEmitter, RecordsArePackedAndFieldsGoThroughCells) {
  auto t = translate_text(
      "TYPE P\n a AS INTEGER\n b AS LONG\n c AS DOUBLE\n s AS STRING * 3\nEND TYPE\n"
      "TYPE Q\n f AS SINGLE\n p AS P\n n AS INTEGER\nEND TYPE\n"
      "DIM q AS Q, w AS STRING * 5\nx% = Inc%(q.p.a)\nq.n = 2\nSWAP q.n, q.p.a\n"
      "FUNCTION Inc% (v AS INTEGER)\nInc% = v\nEND FUNCTION\n");
  ASSERT_TRUE(t->program) << t->errors();
  std::string cpp = t->cpp();
  EXPECT_TRUE(has(cpp, "struct [[gnu::packed]] T_p {"));
  EXPECT_TRUE(has(cpp, "static_assert(sizeof(T_p) == 17);"));
  EXPECT_TRUE(has(cpp, "static_assert(sizeof(T_q) == 23);"));
  EXPECT_TRUE(has(cpp,
                  "({ TarnFieldCell<int16_t> tarn_cell1(static_cast<void *>(&(*v_q).f_p.f_a)); "
                  "auto tarn_value = fn_inc(tarn_cell1.cell()); tarn_value; })"));
  EXPECT_TRUE(has(cpp, "tarn_store_field<int16_t>(static_cast<void *>(&(*v_q).f_n), int16_t(2))"));
  EXPECT_TRUE(has(cpp, "tarn_swap_bytes("));
  EXPECT_TRUE(has(cpp, "v_w_str = tarn_fixed_string(5);"));
}

TEST(TarnEmitter, OutputIsDeterministic) {
  const char *source = "DIM b(3)\nz = 1: y$ = \"a\": a = 2\nFOR i = 1 TO 3: b(i) = i: NEXT\n";
  auto one = translate_text(source);
  auto two = translate_text(source);
  ASSERT_TRUE(one->program);
  EXPECT_EQ(one->cpp(), two->cpp());
}

}  // namespace
