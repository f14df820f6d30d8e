' INPUT and LINE INPUT read standard input; a line that does not fit is asked again.
INPUT "name"; n$
INPUT "two numbers", a, b%
PRINT n$; a + b%
LINE INPUT "line: "; l$
PRINT "["; l$; "]"
INPUT q$, r
PRINT q$; r
