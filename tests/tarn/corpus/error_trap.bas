' ON ERROR GOTO, RESUME NEXT, RESUME (the statement again), ERR and ERL.
ON ERROR GOTO handler
DIM a(5)
10 x% = 32767
20 x% = x% + 1
30 PRINT "after overflow"; x%
40 i = 7
50 a(i) = 1
60 PRINT "retried"; i; a(2)
70 ERROR 57
80 PRINT "end"
END
handler:
PRINT "error"; ERR; "at"; ERL
IF ERR = 9 THEN i = 2: RESUME
RESUME NEXT
