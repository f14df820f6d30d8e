' ON KEY in a real window (driven by window_keys_test.sh): F1 and a user key (KEY 15 as
' the plain A key) run their handlers and reach neither INKEY$; KEY(1) STOP keeps one
' press for KEY(1) ON; after KEY(1) OFF the key reaches INKEY$ again.
_TITLE "tarn keys"
ON KEY(1) GOSUB f1
KEY 15, CHR$(0) + CHR$(30)
ON KEY(15) GOSUB akey
KEY(1) ON
KEY(15) ON
CALL mark("ready")
start# = TIMER(.001)
DO WHILE (f1count% < 2 OR acount% < 1) AND TIMER(.001) - start# < 20
LOOP
result$ = STR$(f1count%) + STR$(acount%) + STR$(LEN(INKEY$))
KEY(1) STOP
CALL mark("stopped")
start# = TIMER(.001)
DO WHILE TIMER(.001) - start# < 3
LOOP
result$ = result$ + STR$(f1count%)
KEY(1) ON
result$ = result$ + STR$(f1count%)
KEY(1) OFF
CALL mark("off")
start# = TIMER(.001)
DO
  k$ = INKEY$
LOOP UNTIL k$ <> "" OR TIMER(.001) - start# > 20
IF LEN(k$) = 2 THEN code% = ASC(RIGHT$(k$, 1))
result$ = result$ + STR$(LEN(k$)) + STR$(code%)
CALL mark(result$)
SYSTEM

f1:
f1count% = f1count% + 1
RETURN
akey:
acount% = acount% + 1
RETURN

SUB mark (text$)
OPEN "phase.txt" FOR OUTPUT AS #1
PRINT #1, text$
CLOSE #1
END SUB
