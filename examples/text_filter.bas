' text_filter.bas - a filter: reads text on standard input, writes it out changed
'
' Shows a console program: LINE INPUT reads standard input one line at a time until its
' end (error 62, input past end of file, caught by ON ERROR), PRINT writes standard
' output, and COMMAND$ holds the command line's options. String functions do the work:
' UCASE$, INSTR, MID$, LTRIM$, STR$, and PRINT USING lines up the numbers.
'
' Options (any order):  /U   upper-case every line
'                       /N   number the lines
'                       /C   print only the counts
' Every run ends with the number of lines, words and characters, as wc counts them.
'
'   tarn --console -c examples/text_filter.bas
'   ./examples/text_filter /N /U < examples/text_filter.bas
'   ls -l | ./examples/text_filter /C
DEFLNG A-Z

options$ = UCASE$(COMMAND$)
upper = INSTR(options$, "/U") > 0
numbered = INSTR(options$, "/N") > 0
countOnly = INSTR(options$, "/C") > 0

ON ERROR GOTO endOfInput
DO
  LINE INPUT text$
  lines = lines + 1
  characters = characters + LEN(text$) + 1 ' the line's end counts as one
  words = words + wordCount(text$)
  IF NOT countOnly THEN
    IF upper THEN text$ = UCASE$(text$)
    IF numbered THEN PRINT USING "#####  "; lines;
    PRINT text$
  END IF
LOOP

endOfInput:
IF ERR <> 62 THEN PRINT "Error"; ERR: END
RESUME summary
summary:
PRINT USING "##### lines ###### words ####### characters"; lines; words; characters
END

' The words of a line: runs of characters other than spaces and tabs.
FUNCTION wordCount (text$)
  inWord = 0
  FOR i = 1 TO LEN(text$)
    c$ = MID$(text$, i, 1)
    IF c$ = " " OR c$ = CHR$(9) THEN
      inWord = 0
    ELSEIF NOT inWord THEN
      inWord = -1
      n = n + 1
    END IF
  NEXT
  wordCount = n
END FUNCTION
