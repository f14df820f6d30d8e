' SUB and FUNCTION: arguments by reference, values, recursion, strings, shared variables.
DECLARE FUNCTION Fact# (n%)
DECLARE SUB Twice (v!)
DIM SHARED total AS LONG
a = 4
Twice a
PRINT a
Twice (a)
PRINT a
CALL Twice(a + 1)
PRINT a
PRINT Fact#(10); Fact#(20)
PRINT Greet$("world")
Tally 5: Tally 7
PRINT total
s$ = "abc"
Shout s$
PRINT s$
PRINT Half(9)

FUNCTION Fact# (n%)
  IF n% <= 1 THEN Fact# = 1 ELSE Fact# = n% * Fact#(n% - 1)
END FUNCTION

SUB Twice (v!)
  v! = v! * 2
END SUB

FUNCTION Greet$ (who$)
  Greet$ = "hello, " + who$
END FUNCTION

SUB Tally (n)
  total = total + n
END SUB

SUB Shout (t$)
  t$ = UCASE$(t$) + "!"
  EXIT SUB
  t$ = "never"
END SUB

FUNCTION Half (x)
  Half = x / 2
END FUNCTION
