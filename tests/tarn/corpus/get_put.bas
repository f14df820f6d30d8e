' Graphics GET and PUT in SCREEN 13: a drawn box into an INTEGER array (a width field of
' 8 a pixel, the height, then a byte a pixel), PUT back with PSET, with XOR twice (the
' second restores the background), with OR, AND and PRESET, at STEP from the pen; GET and
' PUT from an element of a two-dimensional LONG array; a GET that does not fit in the
' array ends with error 5.
SCREEN 13
LINE (10, 10)-(13, 12), 5, BF
PSET (11, 11), 7
DIM box%(20)
GET (10, 10)-(13, 12), box%
PRINT "fields:"; box%(0); box%(1); "pixels:"; box%(2); box%(4); box%(8)
PUT (100, 50), box%, PSET
PRINT "PSET:"; POINT(100, 50); POINT(101, 51); POINT(103, 52); POINT(104, 52)
LINE (200, 100)-(210, 110), 3, BF
PUT (200, 100), box%
PRINT "XOR:"; POINT(200, 100); POINT(201, 101); POINT(204, 100)
PUT (200, 100), box%, XOR
PRINT "XOR again:"; POINT(200, 100); POINT(201, 101)
PUT (205, 105), box%, OR
PRINT "OR:"; POINT(205, 105); POINT(206, 106)
PUT (205, 105), box%, AND
PRINT "AND:"; POINT(205, 105); POINT(206, 106)
PUT (0, 0), box%, PRESET
PRINT "PRESET:"; POINT(0, 0); POINT(1, 1)
PUT STEP(5, 5), box%, PSET
PRINT "STEP from the pen:"; POINT(215, 115); POINT(216, 116)
DIM g&(1 TO 3, 0 TO 9)
GET (10, 10)-(13, 12), g&(1, 2)
PRINT "element:"; g&(1, 2); g&(3, 1); g&(2, 2)
PUT (150, 60), g&(1, 2), PSET
PRINT "from the element:"; POINT(150, 60); POINT(151, 61)
ON ERROR GOTO trap
GET (10, 10)-(13, 12), box%(15)
PUT (0, 0), box%(21)
PUT (318, 0), box%
ON ERROR GOTO 0
DIM small%(3)
GET (10, 10)-(13, 12), small%
PRINT "not reached"
END
trap:
PRINT "error"; ERR
RESUME NEXT
