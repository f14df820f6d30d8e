' TYPE records: fields of every kind, arrays of records, records as SUB arguments.
TYPE Point
  x AS INTEGER
  y AS SINGLE
END TYPE
TYPE Item
  label AS STRING * 6
  count AS LONG
  at AS Point
END TYPE
DIM p AS Point, q AS Point
p.x = 3: p.y = 1.5
q = p
q.x = q.x + 1
PRINT p.x; p.y; q.x; q.y
DIM shelf(1 TO 3) AS Item
FOR i = 1 TO 3
  shelf(i).label = "box" + STR$(i)
  shelf(i).count = i * 100
  shelf(i).at.x = i
NEXT
shelf(2).label = "a longer label"
FOR i = 1 TO 3
  PRINT "["; shelf(i).label; "]"; shelf(i).count; shelf(i).at.x
NEXT
Move p, 10
PRINT p.x; p.y
PRINT LEN(shelf(1).label)

SUB Move (pt AS Point, by)
  pt.x = pt.x + by
  pt.y = pt.y * 2
END SUB
