' DEF FN: single-line and block forms, parameters by value, the main module's variables.
DEF FNsquare (x) = x * x
DEF FNhyp# (a#, b#) = SQR(a# * a# + b# * b#)
DEF FNtwice$ (s$) = s$ + s$
scale = 10
DEF FNscaled (v) = v * scale
DEF FNpi = 3.14159
PRINT FNsquare(7); FNhyp#(3, 4); FNtwice$("ab"); FNpi
PRINT FNscaled(2);
scale = 100
PRINT FNscaled(2)

' The block form: EXIT DEF, variables of the main module read and written.
DEF FNclamp% (n%, lo%, hi%)
  calls% = calls% + 1
  FNclamp% = n%
  IF n% < lo% THEN FNclamp% = lo%: EXIT DEF
  IF n% > hi% THEN FNclamp% = hi%
END DEF
PRINT FNclamp%(-5, 0, 9); FNclamp%(5, 0, 9); FNclamp%(50, 0, 9); "calls:"; calls%

' Parameters are values: the function's changes do not reach the caller's variable.
DEF FNbump (k)
  k = k + 1
  FNbump = k
END DEF
k = 1: m = 5
PRINT FNbump(m); m; k

' A FN calling another, recursion, and a FN used from a SUB.
DEF FNfact# (n%)
  IF n% <= 1 THEN FNfact# = 1 ELSE FNfact# = n% * FNfact#(n% - 1)
END DEF
DEF FNcube (x) = FNsquare(x) * x
PRINT FNfact#(10); FNcube(3)
CALL show
END

SUB show
PRINT "from a SUB:"; FNsquare(12)
END SUB
