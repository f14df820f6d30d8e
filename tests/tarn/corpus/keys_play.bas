' KEY n, text and KEY LIST; ON KEY and KEY(n) switches (no keys reach a console program)
' with their range errors; ON PLAY runs its handler as background music runs low.
KEY 1, "HELLO"
KEY 2, "RUN" + CHR$(13)
KEY LIST
ON KEY(15) GOSUB k
KEY 15, CHR$(0) + CHR$(30)
KEY(15) ON
KEY(15) STOP
KEY(15) OFF
ON ERROR GOTO trap
ON KEY(32) GOSUB k
KEY(32) ON
KEY 1, STRING$(16, "x")
KEY 11, "x"
played% = 0
ON PLAY(2) GOSUB p
PLAY ON
PLAY "MB T255 L64 C D E F G"
start# = TIMER(.001)
DO WHILE played% = 0 AND TIMER(.001) - start# < 5: LOOP
PRINT "ON PLAY ran:"; played%
PLAY OFF
ON PLAY(0) GOSUB p
END
k: RETURN
p: played% = played% + 1: RETURN
trap: PRINT "error"; ERR: RESUME NEXT
