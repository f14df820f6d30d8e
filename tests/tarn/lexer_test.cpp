// The lexer: the dialect's lexical details, and junk that gives errors, never a failure.
#include <gtest/gtest.h>

#include "tests/tarn/tarn_test_util.h"

namespace {

// The tokens of one line as "kind:text" words (end-of-line and end tokens left out).
std::string tokens_of(const std::string &text, tarn::Diagnostics *d = nullptr) {
  tarn::SourceFile f{"t.bas", text, {}, {}, {}};
  tarn::source_index_lines(f);
  tarn::Diagnostics local;
  std::string out;
  for (const tarn::Token &t : tarn::lex(f, d ? *d : local)) {
    const char *k = nullptr;
    switch (t.kind) {
      case tarn::Tok::Number: k = "num"; break;
      case tarn::Tok::String: k = "str"; break;
      case tarn::Tok::Name: k = "name"; break;
      case tarn::Tok::LineNumber: k = "line"; break;
      case tarn::Tok::Op: k = "op"; break;
      case tarn::Tok::Colon: k = "colon"; break;
      default: break;
    }
    if (!k) continue;
    if (!out.empty()) out += ' ';
    out += std::string(k) + ":" + t.text;
  }
  return out;
}

struct LexCase {
  const char *source;
  const char *tokens;
};

TEST(TarnLexer, DialectDetails) {
  const LexCase cases[] = {
      {"x = .25", "name:X op:= num:.25"},
      {"a$ = b% + c& - d! * e#", "name:A$ op:= name:B% op:+ name:C& op:- name:D! op:* name:E#"},
      {"? 1", "name:PRINT num:1"},
      {"PRINT 1 ' the rest is a comment", "name:PRINT num:1"},
      {"REM all of this : PRINT 2", ""},
      {"x: REM x is a label", "name:X colon::"},
      {"IF a <= b OR a >= c OR a <> d THEN",
       "name:IF name:A op:<= name:B name:OR name:A op:>= name:C name:OR name:A op:<> name:D "
       "name:THEN"},
      {"y = &HFF + &O17 + &B101", "name:Y op:= num:&HFF op:+ num:&O17 op:+ num:&B101"},
      {"10 GOTO 20", "line:10 name:GOTO num:20"},
      {"x = 1.5E+3 + 2D-2 + 7#", "name:X op:= num:1.5E+3 op:+ num:2D-2 op:+ num:7#"},
      {"PRINT \"unclosed", "name:PRINT str:unclosed"},
      {"print Mixed_Case", "name:PRINT name:MIXED_CASE"},
      {"_LIMIT 30", "name:_LIMIT num:30"},
      {"a = b \\ c ^ 2", "name:A op:= name:B op:\\ name:C op:^ num:2"},
  };
  for (const LexCase &c : cases) EXPECT_EQ(tokens_of(c.source), c.tokens) << c.source;
}

// Keywords glued to names are split only in an old listing (every line numbered), only
// where a keyword is expected, and never in a name the program also uses whole.
TEST(TarnLexer, GluedKeywordsInOldListings) {
  const LexCase cases[] = {
      {"10 FORI=1TO10:PRINTI;:NEXTI",
       "line:10 name:FOR name:I op:= num:1 name:TO num:10 colon:: name:PRINT name:I op:; "
       "colon:: name:NEXT name:I"},
      {"20 IFX>5THENPRINT\"BIG\"ELSEGOTO40",
       "line:20 name:IF name:X op:> num:5 name:THEN name:PRINT str:BIG name:ELSE name:GOTO "
       "num:40"},
      {"30 GOTO100:GOSUB200:RETURN",
       "line:30 name:GOTO num:100 colon:: name:GOSUB num:200 "
       "colon:: name:RETURN"},
      {"40 FORJ=10TO1STEP-3",
       "line:40 name:FOR name:J op:= num:10 name:TO num:1 name:STEP op:- "
       "num:3"},
      {"50 IFA=1ANDB(2)MOD3THEN9",
       "line:50 name:IF name:A op:= num:1 name:AND name:B op:( num:2 "
       "op:) name:MOD num:3 name:THEN num:9"},
      // Names used whole elsewhere stay whole where a keyword would fit.
      {"10 TOTAL=1:PRINTER=2:ORDER=3:TOTO=4\n20 PRINT\"T\"TOTAL;PRINTER;ORDER;TOTO",
       "line:10 name:TOTAL op:= num:1 colon:: name:PRINTER op:= num:2 colon:: name:ORDER op:= "
       "num:3 colon:: name:TOTO op:= num:4 line:20 name:PRINT str:T name:TOTAL op:; "
       "name:PRINTER op:; name:ORDER op:; name:TOTO"},
      // FOR needs a TO after it, IF a THEN or GOTO, a jump digits.
      {"10 IFFY=2:FORMAT$=\"#\":GOTOX=1",
       "line:10 name:IFFY op:= num:2 colon:: name:FORMAT$ op:= "
       "str:# colon:: name:GOTOX op:= num:1"},
      // A name seen nowhere else splits as GW-BASIC splits it.
      {"10 PRINTER=5", "line:10 name:PRINT name:ER op:= num:5"},
      // A program with an unnumbered line keeps every name whole.
      {"10 FORI=1TO3\nPRINTI", "line:10 name:FORI op:= num:1 name:TO3 name:PRINTI"},
      {"FORMAT$ = \"x\": TOTAL = 1: IFFY = 2\nPRINT \"a\"TOTAL; PRINTER; ORDER; TOTO",
       "name:FORMAT$ op:= str:x colon:: name:TOTAL op:= num:1 colon:: name:IFFY op:= num:2 "
       "name:PRINT str:a name:TOTAL op:; name:PRINTER op:; name:ORDER op:; name:TOTO"},
  };
  for (const LexCase &c : cases) EXPECT_EQ(tokens_of(c.source), c.tokens) << c.source;
}

TEST(TarnLexer, JunkBytesAreErrorsAndLexingGoesOn) {
  tarn::Diagnostics d;
  std::string junk = "PRINT 1 @ 2\n\x01\xff x = 3";
  EXPECT_EQ(tokens_of(junk, &d), "name:PRINT num:1 num:2 name:X op:= num:3");
  ASSERT_EQ(d.list.size(), 3u);
  EXPECT_EQ(d.list[0].message, "unexpected character '@'");
  EXPECT_EQ(d.list[0].line, 1);
  EXPECT_EQ(d.list[0].column, 9);
  EXPECT_EQ(d.list[2].message, "unexpected character '\\xFF'");
  EXPECT_EQ(d.list[2].line, 2);
}

TEST(TarnLexer, AFloodOfErrorsIsCutShort) {
  tarn::Diagnostics d;
  tokens_of(std::string(100000, '@') + "\n" + std::string(100000, '~'), &d);
  EXPECT_EQ(d.list.size(), 1001u);
  EXPECT_EQ(d.list.back().message, "too many errors; the rest are not shown");
}

}  // namespace
