' address_book.bas - names, telephone numbers and e-mail addresses kept in a RANDOM file
'
' Shows the record files: a TYPE of fixed-length fields is one record, OPEN ... FOR
' RANDOM ... LEN = LEN(record) opens the book, GET # and PUT # read and write a record by
' its number, LOF / LEN counts them. A deleted entry keeps its place with an empty name
' and is reused by the next one added. The book (ADDRESS.DAT) stays in the current folder
' between runs.
'
' Commands, one per line: ADD (then the name, telephone and e-mail on three lines), LIST,
' FIND (then the text to look for in the names), DELETE (then the entry's number), QUIT.
' The end of the input also ends the program, so it works in a pipe:
'
'   tarn examples/address_book.bas                  in a window
'   tarn --console examples/address_book.bas        on standard input and output
'   printf 'ADD\nAda\n555-0100\nada@example.org\nLIST\n' | ./examples/address_book
DEFINT A-Z

TYPE Entry
  nm AS STRING * 24
  phone AS STRING * 16
  email AS STRING * 32
END TYPE

DIM SHARED book AS Entry
CONST BOOKFILE = 1

OPEN "ADDRESS.DAT" FOR RANDOM AS #BOOKFILE LEN = LEN(book)
PRINT "Address book:"; entryCount; "entries. Commands: ADD LIST FIND DELETE QUIT"

' The end of standard input (error 62, input past end of file) ends the session.
ON ERROR GOTO noMoreInput

DO
  ask "> ", order$
  order$ = UCASE$(LTRIM$(RTRIM$(order$)))
  SELECT CASE order$
    CASE "ADD"
      ask "name: ", nm$
      ask "telephone: ", phone$
      ask "e-mail: ", email$
      IF LTRIM$(nm$) = "" THEN
        PRINT "An entry needs a name."
      ELSE
        n = freeEntry
        book.nm = nm$
        book.phone = phone$
        book.email = email$
        PUT #BOOKFILE, n, book
        PRINT "Entry"; n; "added."
      END IF
    CASE "LIST"
      shown = 0
      FOR n = 1 TO entryCount
        GET #BOOKFILE, n, book
        IF RTRIM$(book.nm) <> "" THEN showEntry n: shown = shown + 1
      NEXT
      PRINT shown; "entries."
    CASE "FIND"
      ask "text: ", find$
      shown = 0
      FOR n = 1 TO entryCount ' upper-cased both: the search ignores case
        GET #BOOKFILE, n, book
        IF RTRIM$(book.nm) <> "" AND INSTR(UCASE$(book.nm), UCASE$(find$)) > 0 THEN
          showEntry n
          shown = shown + 1
        END IF
      NEXT
      IF shown = 0 THEN PRINT "No name holds "; CHR$(34); find$; CHR$(34); "."
    CASE "DELETE"
      ask "entry number: ", number$
      n = VAL(number$)
      IF n < 1 OR n > entryCount THEN
        PRINT "There is no entry " + LTRIM$(STR$(n)) + "."
      ELSE
        book.nm = ""
        book.phone = ""
        book.email = ""
        PUT #BOOKFILE, n, book
        PRINT "Entry"; n; "deleted."
      END IF
    CASE "QUIT"
      EXIT DO
    CASE ""
    CASE ELSE
      PRINT "Commands: ADD LIST FIND DELETE QUIT"
  END SELECT
LOOP

finish:
CLOSE #BOOKFILE
PRINT "Bye."
END

noMoreInput:
IF ERR = 62 THEN PRINT: RESUME finish
PRINT "Error"; ERR
END

' The number of records in the book, deleted ones included.
FUNCTION entryCount
  entryCount = LOF(BOOKFILE) \ LEN(book)
END FUNCTION

' The first deleted entry's number, else the number after the last.
FUNCTION freeEntry
  FOR n = 1 TO entryCount
    GET #BOOKFILE, n, book
    IF RTRIM$(book.nm) = "" THEN freeEntry = n: EXIT FUNCTION
  NEXT
  freeEntry = entryCount + 1
END FUNCTION

SUB showEntry (n)
  PRINT USING "### \                      \ \              \ &"; n; book.nm; book.phone; RTRIM$(book.email)
END SUB

' One line of input after a prompt. LINE INPUT ; keeps the cursor on the line. In a
' window the line editor shows what was typed; on standard input nothing is shown and the
' cursor is still right after the prompt, so the answer is printed there: the transcript
' reads the same either way.
SUB ask (prompt$, answer$)
  PRINT prompt$;
  LINE INPUT ; answer$
  IF POS(0) = LEN(prompt$) + 1 THEN PRINT answer$ ELSE PRINT
END SUB
