' sketch.bas - draw with the mouse on SCREEN 12
'
' Shows the mouse: _MOUSEINPUT takes the next mouse event from the queue (-1 while there
' is one, so a loop catches up with every event since the last frame), _MOUSEX and
' _MOUSEY say where the pointer was then, _MOUSEBUTTON(1) and _MOUSEBUTTON(2) whether
' the left and right buttons were down. LINE joins the positions seen while the left
' button is held, so a fast stroke stays one line; VIEW SCREEN keeps the strokes off the
' colour bar.
'
' Click a colour in the bar at the top to choose it, hold the left button to draw, click
' the right button to clear the page, Esc to end.
'   tarn examples/sketch.bas
'   tarn examples/sketch.bas TEST   writes sketch.txt once the page is ready and again,
'                                   at Esc, with the first stroke and what POINT reads
DEFINT A-Z

CONST BARHEIGHT = 32, BOXWIDTH = 40 ' the colour bar: 16 boxes along the top
CONST ESCKEY = 27

testMode = INSTR(UCASE$(COMMAND$), "TEST") > 0

SCREEN 12
_TITLE "sketch"
FOR c = 0 TO 15
  LINE (c * BOXWIDTH, 0)-(c * BOXWIDTH + BOXWIDTH - 1, BARHEIGHT - 1), c, BF
NEXT
ink = 15
markInk ink, 0
VIEW SCREEN (0, BARHEIGHT)-(639, 479)
IF testMode THEN report "ready", ""

wasDown = 0: strokes = 0
DO
  _LIMIT 60
  DO WHILE _MOUSEINPUT
    x = _MOUSEX: y = _MOUSEY
    down = _MOUSEBUTTON(1)
    IF down THEN
      IF y < BARHEIGHT THEN
        IF NOT wasDown THEN ' a click on the bar picks its colour
          markInk ink, 0
          ink = x \ BOXWIDTH
          markInk ink, 15
        END IF
      ELSEIF wasDown AND lastY >= BARHEIGHT THEN
        LINE (lastX, lastY)-(x, y), ink
      ELSE ' a stroke starts
        PSET (x, y), ink
        strokes = strokes + 1
        IF strokes = 1 THEN firstX1 = x: firstY1 = y
      END IF
      IF strokes = 1 THEN firstX2 = x: firstY2 = y
    END IF
    IF _MOUSEBUTTON(2) THEN LINE (0, BARHEIGHT)-(639, 479), 0, BF
    wasDown = down: lastX = x: lastY = y
  LOOP
LOOP UNTIL INKEY$ = CHR$(ESCKEY)

IF testMode THEN
  ' The first stroke's ends, the colour in its middle and one pixel below it.
  midX = (firstX1 + firstX2) \ 2: midY = (firstY1 + firstY2) \ 2
  stroke$ = STR$(firstX1) + STR$(firstY1) + STR$(firstX2) + STR$(firstY2)
  report "ink" + STR$(ink) + " strokes" + STR$(strokes), "stroke" + stroke$ + " middle" + STR$(POINT(midX, midY)) + " below" + STR$(POINT(midX, midY + 10))
END IF
SYSTEM

' The frame around the chosen colour's box: white when chosen, black to take it away.
SUB markInk (c, frameColour)
  VIEW
  LINE (c * BOXWIDTH, 0)-(c * BOXWIDTH + BOXWIDTH - 1, BARHEIGHT - 1), frameColour, B
  VIEW SCREEN (0, BARHEIGHT)-(639, 479)
END SUB

' The test's status file.
SUB report (line1$, line2$)
  f = FREEFILE
  OPEN "sketch.txt" FOR OUTPUT AS #f
  PRINT #f, line1$
  IF line2$ <> "" THEN PRINT #f, line2$
  CLOSE #f
END SUB
