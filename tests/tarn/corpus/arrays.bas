' Arrays: several dimensions and their bounds, OPTION BASE, ERASE, REDIM and REDIM
' PRESERVE, array parameters, SHARED and STATIC in routines, error 9 trapped.
OPTION BASE 1
TYPE Cell
  v AS INTEGER
  tag AS STRING * 3
END TYPE
ON ERROR GOTO handler

' Two and three dimensions; OPTION BASE 1 makes DIM grid(3, 4) run 1 TO 3, 1 TO 4.
DIM grid(3, 4)
FOR i = 1 TO 3
  FOR j = 1 TO 4
    grid(i, j) = i * 10 + j
  NEXT j
NEXT i
PRINT grid(1, 1); grid(3, 4); grid(2, 3)
PRINT LBOUND(grid); UBOUND(grid); LBOUND(grid, 2); UBOUND(grid, 2)
DIM b(1 TO 3, -2 TO 2) AS INTEGER
b(3, -2) = 7: b(1, 2) = -5
PRINT b(3, -2); b(1, 2); b(2, 0); LBOUND(b, 2); UBOUND(b, 1)
DIM cube%(2, 2, 2)
n% = 0
FOR k = 1 TO 2: FOR j = 1 TO 2: FOR i = 1 TO 2
  n% = n% + 1: cube%(i, j, k) = n%
NEXT i, j, k
PRINT cube%(1, 1, 1); cube%(2, 1, 1); cube%(1, 2, 1); cube%(2, 2, 2)
DIM names$(2, 2)
names$(1, 2) = "one-two": names$(2, 1) = "two-one"
PRINT names$(1, 2); " "; names$(2, 1); LEN(names$(2, 2))
DIM board(2, 2) AS Cell
board(2, 1).v = 21: board(2, 1).tag = "abc"
PRINT board(2, 1).v; board(2, 1).tag; board(1, 2).v
spot(2, 3) = 5
PRINT spot(2, 3); LBOUND(spot, 2); UBOUND(spot, 2)

' Each subscript is checked against its own dimension: error 9, trapped.
x = 5
grid(4, 1) = 1
grid(1, 0) = 1
x = grid(1, 5)
PRINT "x is still"; x
PRINT UBOUND(grid, 3)
PRINT LBOUND(b, 0)

' ERASE: a static array's elements are emptied, a dynamic one is freed.
DIM st(3), sn$(2)
st(2) = 9: sn$(1) = "kept?"
ERASE st, sn$
PRINT st(2); UBOUND(st); "["; sn$(1); "]"
size = 4
DIM dyn(size)
dyn(4) = 3
ERASE dyn
PRINT dyn(1)
REDIM dyn(2 TO 6)
PRINT LBOUND(dyn); UBOUND(dyn); dyn(4)
DIM dyn(3)
REDIM st(5)
' $DYNAMIC
DIM dd(3)
' $STATIC
dd(1) = 1
ERASE dd
PRINT dd(1)

' REDIM drops the contents; REDIM PRESERVE keeps them for the last dimension's change.
REDIM r(3)
r(1) = 5
REDIM r(3)
PRINT r(1)
REDIM keep(1 TO 3)
FOR i = 1 TO 3: keep(i) = i * i: NEXT
REDIM PRESERVE keep(1 TO 5)
PRINT keep(1); keep(3); keep(5); UBOUND(keep)
REDIM PRESERVE keep(1 TO 2)
PRINT keep(2); UBOUND(keep)
REDIM t2(2, 1 TO 2)
t2(1, 1) = 11: t2(2, 2) = 22
REDIM PRESERVE t2(2, 1 TO 3)
PRINT t2(1, 1); t2(2, 2); t2(2, 3)
REDIM PRESERVE t2(3, 1 TO 3)
PRINT t2(1, 1); UBOUND(t2, 1)
REDIM words$(2)
words$(1) = "alpha": words$(2) = "beta"
REDIM PRESERVE words$(3)
words$(3) = "gamma"
PRINT words$(1); words$(2); words$(3)

' Array parameters: the routine sees the caller's array and may REDIM it.
REDIM nums(1) AS INTEGER
Fill nums(), 4
PRINT UBOUND(nums); nums(3); Total&(nums())
DIM fixed(2) AS INTEGER
Fill fixed(), 3
PRINT fixed(2); UBOUND(fixed)
DIM tbl$(2, 3)
FOR i = 1 TO 2: FOR j = 1 TO 3: tbl$(i, j) = CHR$(64 + i) + LTRIM$(STR$(j)): NEXT j, i
Show tbl$()

' SHARED in a SUB; STATIC variables; a STATIC SUB.
DIM counts(5)
score = 100
Tally 3
Tally 3
Tally 5
PRINT counts(3); counts(5); score
FOR i = 1 TO 3: Counter: NEXT
FOR i = 1 TO 2: Keeper: NEXT

' Not trapped any more: the program ends with error 9.
ON ERROR GOTO 0
PRINT "last"
grid(0, 1) = 1
PRINT "not reached"
END

handler:
PRINT "error"; ERR
RESUME NEXT

SUB Fill (a() AS INTEGER, n)
  REDIM a(1 TO n)
  FOR i = 1 TO n: a(i) = i * 2: NEXT
END SUB

FUNCTION Total& (a() AS INTEGER)
  s& = 0
  FOR i = LBOUND(a) TO UBOUND(a): s& = s& + a(i): NEXT
  Total& = s&
END FUNCTION

SUB Show (m$())
  FOR i = LBOUND(m$, 1) TO UBOUND(m$, 1)
    FOR j = LBOUND(m$, 2) TO UBOUND(m$, 2)
      PRINT m$(i, j);
    NEXT
  NEXT
  PRINT
END SUB

SUB Tally (k)
  SHARED counts(), score
  counts(k) = counts(k) + 1
  score = score + 1
END SUB

SUB Counter
  STATIC visits
  fresh = fresh + 1
  visits = visits + 1
  PRINT visits; fresh
END SUB

SUB Keeper STATIC
  DIM seen(3)
  n = n + 1
  seen(n) = n * 10
  label$ = label$ + "x"
  PRINT n; seen(1); seen(n); label$
END SUB
