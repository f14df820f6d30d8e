' An error in a FUNCTION resumed at a label by the main module's handler: the rest of the
' statement that called the FUNCTION does nothing (no more printing, no assignment), and
' the program goes on at the label. A string assignment whose value raised an error keeps
' the old value when the handler resumes with the next statement.
ON ERROR GOTO handler
PRINT "a"; half(0); "b"
PRINT "not reached"
first:
x = 1
x = half(0) + 100
PRINT "not reached either"
second:
PRINT "x"; x
t$ = "kept"
t$ = word$(0) + "!"
PRINT "not reached at all"
third:
PRINT "t$ "; t$
u$ = "old"
u$ = CHR$(300)
PRINT "u$ "; u$
END

handler:
PRINT "[error"; ERR; "]"
target = target + 1
IF target = 1 THEN RESUME first
IF target = 2 THEN RESUME second
IF target = 3 THEN RESUME third
RESUME NEXT

FUNCTION half (n)
  IF n = 0 THEN ERROR 5
  half = n / 2
END FUNCTION

FUNCTION word$ (n)
  IF n = 0 THEN ERROR 6
  word$ = "w"
END FUNCTION
