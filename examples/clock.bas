' clock.bas - an analogue clock driven by ON TIMER
'
' Shows event traps: ON TIMER(1) GOSUB names the routine that runs once a second, TIMER
' ON starts it, and it runs between the main loop's statements whatever the loop does
' (here it only waits for a key). TIME$ gives the time of day; CIRCLE, PSET and LINE
' draw the face and the hands, SIN and COS place them.
'
'   tarn examples/clock.bas          any key ends it
'   tarn examples/clock.bas TEST     ends after three ticks and writes clock.txt with
'                                    the ticks' timing and what POINT reads on the hand
DEFINT A-Z

CONST CX = 320, CY = 230, RADIUS = 200 ' the face
CONST FACE = 1, MARKS = 15, HOURHAND = 14, MINUTEHAND = 11, SECONDHAND = 12
CONST PI = 3.141593

' Each hand's tip and colour: 0 hours, 1 minutes, 2 seconds (colour 0 until first drawn).
DIM SHARED handX(2), handY(2), handColour(2)
DIM SHARED ticks, firstTick#, lastTick#

testMode = INSTR(UCASE$(COMMAND$), "TEST") > 0

SCREEN 12
_TITLE "clock"
CIRCLE (CX, CY), RADIUS + 10, MARKS
PAINT (CX, CY), FACE, MARKS
FOR m = 0 TO 59 ' the minute marks, longer every five
  a! = m * PI / 30
  inner = RADIUS - 6 + 10 * (m MOD 5 = 0) ' a true comparison is -1
  LINE (CX + inner * SIN(a!), CY - inner * COS(a!))-(CX + RADIUS * SIN(a!), CY - RADIUS * COS(a!)), MARKS
NEXT
FOR i = 0 TO 2: handX(i) = CX: handY(i) = CY: NEXT
showTime

ON TIMER(1) GOSUB tick
TIMER ON
DO
  _LIMIT 20 ' the loop only waits: twenty looks a second at the keyboard are plenty
  IF testMode AND ticks >= 3 THEN EXIT DO
LOOP WHILE INKEY$ = ""
TIMER OFF

IF testMode THEN
  ' Three ticks a second apart take two seconds from the first to the third; the second
  ' hand's tip lies where the last tick drew it.
  OPEN "clock.txt" FOR OUTPUT AS #1
  PRINT #1, "ticks"; ticks
  PRINT #1, USING "first to third: ##.# s"; lastTick# - firstTick#
  PRINT #1, "second hand"; POINT(handX(2), handY(2))
  CLOSE #1
END IF
SYSTEM

tick:
ticks = ticks + 1
IF ticks = 1 THEN firstTick# = TIMER(.001)
lastTick# = TIMER(.001)
showTime
RETURN

' Draws the hands for TIME$ (hh:mm:ss): each old hand wiped in the face's colour first,
' the second hand last so it lies on top, and the time in figures below the face.
SUB showTime
  t$ = TIME$
  h = VAL(LEFT$(t$, 2)) MOD 12: m = VAL(MID$(t$, 4, 2)): s = VAL(RIGHT$(t$, 2))
  hand 0, (h + m / 60) * PI / 6, RADIUS * .5, HOURHAND
  hand 1, (m + s / 60) * PI / 30, RADIUS * .8, MINUTEHAND
  hand 2, s * PI / 30, RADIUS * .9, SECONDHAND
  COLOR MARKS
  LOCATE 30, 37: PRINT t$;
END SUB

' One hand: angle in radians clockwise from twelve o'clock, length in pixels.
SUB hand (which, angle!, length!, colour)
  LINE (CX, CY)-(handX(which), handY(which)), FACE ' wipe the old one
  handX(which) = CX + length! * SIN(angle!)
  handY(which) = CY - length! * COS(angle!)
  handColour(which) = colour
  FOR i = 0 TO 2 ' the wipe may have cut through the others: all again, seconds on top
    IF handColour(i) THEN LINE (CX, CY)-(handX(i), handY(i)), handColour(i)
  NEXT
END SUB
