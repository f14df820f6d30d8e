' graphics_demo.bas - a lighthouse at sunset, drawn in SCREEN 12
'
' Shows the graphics statements: SCREEN 12 (640 x 480 pixels, 16 attributes), PALETTE
' to give each attribute its colour, LINE (lines, boxes and filled boxes), CIRCLE (a
' full circle, an ellipse through the aspect argument, an arc between two angles), PAINT
' (a flood fill up to a border colour) and palette animation: the waves roll because
' three attributes trade colours, while not one pixel is drawn again.
'
' Run it:   tarn examples/graphics_demo.bas          any key ends it
'           tarn examples/graphics_demo.bas TEST     draws once, writes graphics_demo.txt
'                                                    with what POINT reads back, and ends
DEFINT A-Z

CONST SKY1 = 1, SKY2 = 2, SKY3 = 3, SKY4 = 4 ' the sky's bands, darkest at the top
CONST ROCK = 6, TOWER = 7, STRIPE = 12, LAMP = 15
CONST WAVE1 = 9, WAVE2 = 10, WAVE3 = 11 ' the sea: three attributes that take turns
CONST SUN = 14
CONST HORIZON = 300

testMode = INSTR(UCASE$(COMMAND$), "TEST") > 0

SCREEN 12
_TITLE "graphics demo"

' PALETTE attribute, colour: the colour is red + 256 * green + 65536 * blue, each 0-63.
PALETTE SKY1, rgb&(8, 4, 24)
PALETTE SKY2, rgb&(24, 8, 30)
PALETTE SKY3, rgb&(48, 16, 24)
PALETTE SKY4, rgb&(63, 32, 16)
PALETTE SUN, rgb&(63, 50, 0)
PALETTE ROCK, rgb&(16, 14, 12)
PALETTE TOWER, rgb&(60, 60, 56)
PALETTE STRIPE, rgb&(50, 0, 0)
PALETTE LAMP, rgb&(63, 63, 40)
PALETTE WAVE1, rgb&(0, 10, 30)
PALETTE WAVE2, rgb&(0, 20, 40)
PALETTE WAVE3, rgb&(10, 30, 50)

' The sky: four filled boxes, one per band.
FOR band = 0 TO 3
  LINE (0, band * 75)-(639, band * 75 + 74), SKY1 + band, BF
NEXT

' The sun: a circle outline filled by PAINT up to that outline; the sea drawn over its
' lower half makes it set.
CIRCLE (400, HORIZON), 80, SUN
PAINT (400, HORIZON - 40), SUN, SUN

' The sea: horizontal strokes whose attribute repeats WAVE1, WAVE2, WAVE3 down the
' screen, each row shifted, so rotating the three colours moves the pattern.
FOR y = HORIZON TO 479
  FOR x = 0 TO 639 STEP 48
    LINE (x, y)-(x + 47, y), WAVE1 + ((x \ 48 + y \ 6) MOD 3)
  NEXT
NEXT

' The rock: an ellipse (aspect .35 flattens the circle) painted from its middle.
CIRCLE (150, 330), 110, ROCK, , , .35
PAINT (150, 330), ROCK, ROCK

' The tower: a filled box with red stripes, a gallery, and the lamp room.
LINE (130, 170)-(170, 320), TOWER, BF
FOR y = 190 TO 300 STEP 40
  LINE (130, y)-(170, y + 12), STRIPE, BF
NEXT
LINE (120, 160)-(180, 170), STRIPE, BF
LINE (135, 135)-(165, 160), LAMP, BF
LINE (135, 135)-(165, 160), ROCK, B

' The beams: arcs around the lamp, drawn counter-clockwise from the start angle to the
' end angle (in radians, 0 to the right); the right-hand ones pass through 0. A negative
' angle would also draw a line from the centre to that end of the arc.
CONST PI = 3.141593
FOR r = 30 TO 60 STEP 15
  CIRCLE (150, 147), r, LAMP, 15 * PI / 8, PI / 8
  CIRCLE (150, 147), r, LAMP, 7 * PI / 8, 9 * PI / 8
NEXT

COLOR LAMP
LOCATE 29, 2: PRINT "PALETTE animation: the waves roll, the picture stays. Any key ends.";

IF testMode THEN
  ' What POINT reads back where each statement drew: the attribute, not the colour.
  OPEN "graphics_demo.txt" FOR OUTPUT AS #1
  PRINT #1, "sky"; POINT(600, 10); POINT(600, 240)
  PRINT #1, "sun"; POINT(400, 260); POINT(470, 295)
  PRINT #1, "sea"; POINT(504, 300); POINT(552, 300); POINT(600, 300)
  PRINT #1, "rock"; POINT(60, 340); POINT(240, 330)
  PRINT #1, "tower"; POINT(150, 180); POINT(150, 195); POINT(150, 150)
  PRINT #1, "beam"; POINT(180, 147); POINT(120, 147)
  CLOSE #1
  ' The test reads the window's pixels now; it ends the program with a key.
  start! = TIMER
  DO: LOOP WHILE INKEY$ = "" AND TIMER - start! < 20
  SYSTEM
END IF

' The animation: every tenth of a second the three wave colours move one place on.
DIM wave&(2)
FOR i = 0 TO 2
  wave&(i) = rgb&(i * 10, 10 + i * 10, 30 + i * 10)
NEXT
shift = 0
DO
  _LIMIT 10
  shift = (shift + 1) MOD 3
  FOR i = 0 TO 2
    PALETTE WAVE1 + i, wave&((i + shift) MOD 3)
  NEXT
LOOP WHILE INKEY$ = ""
END

' A PALETTE colour from its red, green and blue parts (each 0-63).
FUNCTION rgb& (red, green, blue)
  rgb& = red + 256& * green + 65536 * blue
END FUNCTION
