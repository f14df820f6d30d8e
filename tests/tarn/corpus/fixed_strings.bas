' STRING * n variables outside a TYPE: an assignment pads with spaces or cuts to n, LEN is
' n, PRINT shows the padding and comparisons include it; arrays of one and two dimensions;
' DIM SHARED, SHARED, STATIC and a SUB's own; passed to a string parameter (the text goes,
' the change comes back fitted to n); GET and PUT of their bytes; LINE INPUT # and READ.
DIM code AS STRING * 5
PRINT "fresh:"; ASC(code); LEN(code)
code = "ab"
PRINT "["; code; "]"; LEN(code)
code = "abcdefgh"
PRINT "["; code; "]"; LEN(code)
code = "ab"
PRINT code = "ab"; code = "ab   "; RTRIM$(code) = "ab"; code > "ab"
DIM short AS STRING * 3
short = "ab"
PRINT code = short; LEN(code + short); "["; code + short; "]"
MID$(code, 2, 1) = "X"
PRINT "["; code; "]"
RSET code = "z"
PRINT "["; code; "]"
c$ = code
PRINT LEN(c$)

' Arrays: one dimension, two, ERASE of a static one (every byte 0 again), a dynamic one.
DIM names(1 TO 3) AS STRING * 4
names(1) = "Al": names(2) = "Barbara": names(3) = ""
FOR i = 1 TO 3: PRINT "["; names(i); "]"; : NEXT: PRINT
PRINT LEN(names(2)); UBOUND(names); names(1) = "Al  "
DIM grid(1, 2) AS STRING * 2
FOR r = 0 TO 1: FOR c = 0 TO 2: grid(r, c) = CHR$(65 + r) + CHR$(48 + c) + "zz": NEXT: NEXT
PRINT grid(1, 2); grid(0, 0); grid(1, 0)
ERASE grid
PRINT ASC(grid(1, 1)); LEN(grid(1, 1))
REDIM words(2) AS STRING * 3
words(2) = "hello"
REDIM PRESERVE words(3)
words(3) = "no"
PRINT "["; words(2); words(3); "]"; LEN(words(0))

' Passed to a string parameter: the routine sees its text (with the padding) as a string
' of its own; what it leaves comes back padded or cut. In parentheses it goes by value.
code = "hi"
Change code
PRINT "back: ["; code; "]"
code = "hello"
Change code
PRINT "back: ["; code; "]"
Change names(2)
PRINT "back: ["; names(2); "]"
Change (code)
PRINT "by value: ["; code; "]"
code = Mark$(code)
PRINT "function: ["; code; "]"

' Shared and STATIC ones.
DIM SHARED title AS STRING * 6
DIM other AS STRING * 3
title = "Report card"
other = "xyzw"
CALL Tally: CALL Tally: CALL Tally

' GET and PUT move the n bytes, with no length before them.
OPEN "tarn_fixed.dat" FOR RANDOM AS #1 LEN = 5
code = "one": PUT #1, 1, code
code = "three!": PUT #1, 2, code
PRINT "bytes:"; LOF(1)
GET #1, 1, code
PRINT "["; code; "]"
GET #1, 2, names(1)
PRINT "["; names(1); "]"
CLOSE #1
OPEN "tarn_fixed.dat" FOR BINARY AS #1
all$ = SPACE$(10)
GET #1, 1, all$
PRINT "["; all$; "]"
CLOSE #1
KILL "tarn_fixed.dat"

' LINE INPUT # and READ store as an assignment does.
OPEN "tarn_fixed.txt" FOR OUTPUT AS #1
PRINT #1, "abcdefgh": PRINT #1, "x"
CLOSE #1
OPEN "tarn_fixed.txt" FOR INPUT AS #1
LINE INPUT #1, code: PRINT "["; code; "]";
LINE INPUT #1, code: PRINT "["; code; "]"
CLOSE #1
KILL "tarn_fixed.txt"
READ code, names(3)
PRINT "["; code; "]["; names(3); "]"
DATA "q", "longer"

SUB Change (t$)
  PRINT "in:"; LEN(t$); "["; t$; "]";
  t$ = "<" + RTRIM$(t$) + ">"
  PRINT " out:"; LEN(t$); "["; t$; "]"
END SUB

FUNCTION Mark$ (t$)
  t$ = "x"
  Mark$ = "result"
END FUNCTION

SUB Tally
  SHARED other AS STRING * 3
  STATIC marks AS STRING * 4
  DIM here AS STRING * 2
  IF ASC(marks) = 0 THEN marks = ""
  marks = "#" + marks
  here = title
  PRINT "["; marks; "]["; here; "]["; other; "]"
END SUB
