' IF in both forms, SELECT CASE, FOR, DO, WHILE and EXIT.
x = 5
IF x > 3 THEN PRINT "big" ELSE PRINT "small"
IF x < 3 THEN PRINT "no": PRINT "never" ELSE PRINT "else part"
IF x = 1 THEN
  PRINT "one"
ELSEIF x = 5 THEN
  PRINT "five"
ELSE
  PRINT "other"
END IF
FOR n = 1 TO 12 STEP 3
  SELECT CASE n
    CASE 1: PRINT "one";
    CASE 2 TO 5: PRINT "two to five";
    CASE IS >= 10: PRINT "ten or more";
    CASE ELSE: PRINT "else";
  END SELECT
  PRINT n
NEXT n
SELECT CASE "pear"
  CASE "apple", "pear": PRINT "fruit"
  CASE ELSE: PRINT "?"
END SELECT
FOR i% = 5 TO 1 STEP -2: PRINT i%;: NEXT: PRINT
FOR f = 0 TO 1 STEP .25: PRINT f;: NEXT f: PRINT
FOR i = 1 TO 0: PRINT "not run": NEXT
PRINT "after empty loop"; i
k = 0
DO WHILE k < 3: k = k + 1: LOOP: PRINT "while top"; k
DO: k = k - 1: LOOP UNTIL k <= 0: PRINT "until bottom"; k
DO UNTIL k = 2: k = k + 1: LOOP: PRINT "until top"; k
DO: k = k + 1: IF k = 6 THEN EXIT DO
LOOP: PRINT "exit do"; k
WHILE k > 0: k = k - 2: WEND: PRINT "wend"; k
FOR a = 1 TO 3
  FOR b = 1 TO 3
    IF b = 2 THEN EXIT FOR
    PRINT a * 10 + b;
  NEXT b, a
PRINT
