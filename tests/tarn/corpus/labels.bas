' Jumps to labels and line numbers: RETURN label, RESUME label / line / 0 / NEXT,
' RESTORE label / line, and a main-module error handler reached from SUBs.
GOSUB sub1
PRINT "not reached: RETURN went elsewhere"
back:
PRINT "RETURN back"

READ a$, b$
RESTORE second
READ c$
RESTORE 500
READ d$
PRINT a$; b$; c$; d$

ON ERROR GOTO handler
mode% = 1
ERROR 5
PRINT "skipped by RESUME label"
after1:
PRINT "resumed at after1"
mode% = 2
DIM a%(1 TO 3)
a%(2) = 42
x% = 0
y% = a%(x%)
PRINT "RESUME 0 ran the statement again:"; y%
mode% = 3
ERROR 7
PRINT "skipped by RESUME to a line number"
700 PRINT "resumed at line 700"

' An error in a SUB goes to the handler; RESUME NEXT goes on inside the SUB.
mode% = 4
CALL fails
' RESUME label from an error in a SUB leaves the SUB.
mode% = 5
CALL fails
PRINT "not reached"
after5:
PRINT "resumed at after5, out of the SUB"
' A FUNCTION's error, and ON ERROR set inside a SUB.
mode% = 4
PRINT "f ="; f%(3)
' The handler's statements leave the interrupted statement's strings alone.
PRINT "kept: " + STR$(12) + g$
' The handler calls a SUB whose RESUME NEXT ends the handling.
mode% = 6
ERROR 62
PRINT "after RESUME NEXT from a SUB"
CALL localgosub
CALL setshandler
ERROR 9
PRINT "done"
END

sub1:
RETURN back

handler:
PRINT "handler: error"; ERR; "mode"; mode%
SELECT CASE mode%
CASE 1: RESUME after1
CASE 2: x% = 2: RESUME
CASE 3: RESUME 700
CASE 4: RESUME NEXT
CASE 5: RESUME after5
CASE 6: CALL resumer: PRINT "not reached"
END SELECT

other:
PRINT "other handler: error"; ERR
RESUME NEXT

DATA one, two
second:
DATA three
500 DATA four

SUB fails
ERROR 52
PRINT "inside the SUB after the error"
END SUB

FUNCTION f% (n%)
ERROR 6
f% = n% * 2
END FUNCTION

SUB setshandler
ON ERROR GOTO other
END SUB

SUB resumer
PRINT "resuming from a SUB"
RESUME NEXT
END SUB

' RETURN label inside a SUB goes to the SUB's own label.
SUB localgosub
GOSUB inner
PRINT "not reached"
there:
PRINT "RETURN there, in the SUB"
EXIT SUB
inner:
RETURN there
END SUB

FUNCTION g$
ERROR 5
g$ = "!"
END FUNCTION
