' Files: a text file written with PRINT # and WRITE # and read back with INPUT #,
' LINE INPUT # and an EOF loop; RANDOM records with GET and PUT; BINARY bytes; the old
' OPEN form; FIELD; LOCK; WRITE on the screen; file names (NAME, KILL, MKDIR, CHDIR,
' RMDIR). The files are made in the current folder and removed at the end.
TYPE Entry
  tag AS STRING * 8
  count AS LONG
  score AS INTEGER
  flag AS INTEGER
END TYPE

f = FREEFILE
PRINT "free:"; f
OPEN "tarn_files_a.txt" FOR OUTPUT AS #f
PRINT #f, "alpha"; 12; -3.5
PRINT #f, "x", "y"; : PRINT #f, "z"
PRINT #f, USING "##.## [&]"; 3.14159; "pi"
WRITE #f, "quoted, text", 42, -0.25
WRITE #f,
PRINT #f,
PRINT #f, 7; -8.5; 1E+20
PRINT #f, "last line"
CLOSE #f

OPEN "tarn_files_a.txt" FOR APPEND AS 1
PRINT #1, "appended"
CLOSE

OPEN "tarn_files_a.txt" FOR INPUT AS #1
PRINT "size:"; LOF(1)
n = 0
DO WHILE NOT EOF(1)
  LINE INPUT #1, l$
  n = n + 1
  PRINT n; "["; l$; "]"
LOOP
CLOSE #1

' INPUT # reads fields: a comma or the line's end ends one, quotes keep commas inside a
' string, and numbers may also be separated by spaces.
OPEN "I", #2, "tarn_files_a.txt"
FOR i = 1 TO 3: LINE INPUT #2, l$: NEXT
INPUT #2, q$, v&, w#
PRINT q$; "|"; v&; "|"; w#
LINE INPUT #2, l$: LINE INPUT #2, l$
INPUT #2, b%, c!, g#
PRINT b%; c!; g#
INPUT #2, l$
PRINT "["; l$; "] eof"; EOF(2)
CLOSE 2

' RANDOM: records by number, read back out of order.
DIM e AS Entry
PRINT "record bytes:"; LEN(e); LEN(e.count); LEN(e.tag)
OPEN "tarn_files_r.dat" FOR RANDOM AS #3 LEN = LEN(e)
FOR i = 1 TO 4
  e.tag = "item" + LTRIM$(STR$(i))
  e.count = i * 1000
  e.score = -i
  e.flag = i MOD 3
  PUT #3, i, e
NEXT
PRINT "records:"; LOF(3) \ 16
FOR i = 4 TO 1 STEP -2
  GET #3, i, e
  PRINT "["; e.tag; "]"; e.count; e.score; e.flag; SEEK(3)
NEXT
GET #3, 1, e
GET #3, , e
PRINT "next: "; e.tag
e.tag = "changed"
LOCK #3, 2
PUT #3, 2, e
UNLOCK #3, 2
GET #3, 2, e
PRINT "again: "; e.tag
CLOSE #3

' FIELD over the same file: the first 8 bytes of each record as a string.
OPEN "tarn_files_r.dat" FOR RANDOM AS #3 LEN = 16
FIELD #3, 8 AS tag$, 8 AS rest$
LOCK #3, 1 TO 4
GET #3, 3
UNLOCK #3, 1 TO 4
PRINT "field: ["; tag$; "]"; LEN(rest$)
CLOSE #3

' BINARY: bytes at positions, SEEK, INPUT$ and a string whose length says how much.
OPEN "tarn_files_b.bin" FOR BINARY AS #4
x% = 513
PUT #4, 1, x%
s$ = "hello"
PUT #4, , s$
d# = 2.5
PUT #4, , d#
PRINT "bytes:"; LOF(4); "seek:"; SEEK(4); "sizes:"; LEN(x%); LEN(d#)
SEEK #4, 1
GET #4, , y%
t$ = SPACE$(5)
GET #4, , t$
GET #4, , z#
PRINT y%; t$; z#
SEEK 4, 2
PRINT ASC(INPUT$(1, #4)); INPUT$(3, 4)
LOCK 4: UNLOCK 4
RESET

' Names: rename, a folder made and removed, and the files removed.
NAME "tarn_files_b.bin" AS "tarn_files_c.bin"
OPEN "tarn_files_c.bin" FOR BINARY ACCESS READ SHARED AS #1
PRINT "renamed:"; LOF(1)
IF LOF(1) > 0 THEN CLOSE #1 ELSE PRINT "empty"
PRINT "free again:"; FREEFILE
MKDIR "tarn_files_dir"
CHDIR "tarn_files_dir"
OPEN "inside.txt" FOR OUTPUT AS #1: WRITE #1, "in the folder": CLOSE #1
CHDIR ".."
OPEN "tarn_files_dir\inside.txt" FOR INPUT AS #1: INPUT #1, l$: CLOSE #1
PRINT l$
KILL "tarn_files_dir/inside.txt"
RMDIR "tarn_files_dir"
WRITE "screen", 1.5, -2, "a, b"
WRITE
KILL "tarn_files_a.txt"
KILL "tarn_files_r.dat"
KILL "tarn_files_c.bin"
PRINT "done"
