' catch.bas - catch the falling stars: a keyboard game in text mode
'
' Shows the keyboard and the frame rate: INKEY$ reads a key without waiting (an arrow
' key comes as CHR$(0) and its scan code), _LIMIT holds the loop to 20 frames a second
' whatever the machine's speed, LOCATE, COLOR and PRINT draw on the text screen, RND
' drops the stars where it likes and TIMER measures the game.
'
' Left and Right move the basket, Esc ends; the third star missed ends the game too.
'   tarn examples/catch.bas
'   tarn examples/catch.bas TEST   the same stars every time and no end by missing;
'                                  writes catch.txt once the first frame is drawn and
'                                  again, with the basket's place, when Esc ends it
DEFINT A-Z

CONST FPS = 20 ' frames a second
CONST FALLEVERY = 3 ' a star falls one row every this many frames
CONST TOP = 2, BOTTOM = 24 ' the stars' rows; the basket is on BOTTOM
CONST STEPSIZE = 2 ' columns the basket moves per key
CONST LEFTKEY = 75, RIGHTKEY = 77, ESCKEY = 27 ' scan codes and Esc's character

testMode = INSTR(UCASE$(COMMAND$), "TEST") > 0
IF testMode THEN RANDOMIZE 1 ELSE RANDOMIZE TIMER

SCREEN 0
WIDTH 80, 25
COLOR 7, 1
CLS
_TITLE "catch"
LOCATE 25, 1: COLOR 14, 1: PRINT " Left, Right: move the basket    Esc: quit";

basket = 38 ' the basket's first column; it is five wide: \___/
newStar starX, starY
showBasket basket
score = 0: missed = 0: frames& = 0: moves = 0
started! = TIMER

DO
  _LIMIT FPS
  frames& = frames& + 1
  IF frames& = 1 AND testMode THEN report "ready"

  ' One key a frame: a held key repeats, so the basket keeps moving.
  k$ = INKEY$
  IF k$ = CHR$(ESCKEY) THEN EXIT DO
  IF LEN(k$) = 2 THEN
    SELECT CASE ASC(RIGHT$(k$, 1))
      CASE LEFTKEY
        IF basket - STEPSIZE >= 2 THEN basket = basket - STEPSIZE: moves = moves + 1
      CASE RIGHTKEY
        IF basket + STEPSIZE <= 74 THEN basket = basket + STEPSIZE: moves = moves + 1
    END SELECT
    showBasket basket
  END IF

  ' The star falls; on the basket's row it is caught or missed, and a new one starts.
  IF frames& MOD FALLEVERY = 0 THEN
    LOCATE starY, starX: PRINT " ";
    starY = starY + 1
    IF starY = BOTTOM THEN
      IF starX > basket AND starX < basket + 4 THEN
        score = score + 1: BEEP
      ELSEIF NOT testMode THEN
        missed = missed + 1
      END IF
      showBasket basket
      newStar starX, starY
    END IF
    COLOR 15, 1: LOCATE starY, starX: PRINT "*";
  END IF

  COLOR 11, 1
  LOCATE 1, 1: PRINT USING " Score: ###    Missed: #  "; score; missed;
  IF testMode AND TIMER - started! > 30 THEN report "no Esc within 30 seconds": SYSTEM
LOOP UNTIL missed = 3

elapsed! = TIMER - started!
IF testMode THEN
  ' The frame rate proves _LIMIT: without it the loop would run thousands of times a second.
  IF elapsed! > 0 THEN rate = frames& / elapsed!
  report "basket" + STR$(basket) + " moves" + STR$(moves) + " fps" + STR$(rate)
  SYSTEM
END IF
COLOR 14, 1
LOCATE 12, 30: PRINT USING " Game over: ### caught "; score
END

' A new star in a random column at the top.
SUB newStar (x, y)
  x = INT(RND * 76) + 3
  y = TOP
END SUB

' The basket, with a blank on each side to wipe where it was.
SUB showBasket (column)
  COLOR 10, 1
  LOCATE BOTTOM, column - 1: PRINT " \___/ ";
END SUB

' The test's status file: one line saying where the game is.
SUB report (text$)
  f = FREEFILE
  OPEN "catch.txt" FOR OUTPUT AS #f
  PRINT #f, text$
  CLOSE #f
END SUB
