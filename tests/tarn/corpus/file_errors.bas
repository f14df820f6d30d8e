' File errors: trapped ones give their numbers to ERR; the last one, a file that does not
' exist, is not trapped and ends the program.
ON ERROR GOTO trap
OPEN "tarn_no_such_file.txt" FOR INPUT AS #1
PRINT #5, "no file open as 5"
OPEN "tarn_errors.txt" FOR OUTPUT AS #1
OPEN "tarn_errors.txt" FOR OUTPUT AS #1
PRINT #1, "one"
CLOSE #1
OPEN "tarn_errors.txt" FOR INPUT AS #1
PRINT #1, "read only"
LINE INPUT #1, a$
PRINT "read: "; a$
LINE INPUT #1, a$
GET #1, 1, a$
CLOSE #1
OPEN "Z", #2, "tarn_errors.txt"
KILL "tarn_errors.txt"
KILL "tarn_errors.txt"
ON ERROR GOTO 0
PRINT "last"
OPEN "tarn_no_such_file.txt" FOR INPUT AS #1
PRINT "not reached"
END
trap:
PRINT "error"; ERR
RESUME NEXT
