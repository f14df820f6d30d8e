' TYPE records laid out as the dialect lays them out: fields packed one after another with
' no gaps (INTEGER 2 bytes, LONG 4, SINGLE 4, DOUBLE 8, STRING * n n, a TYPE inside whole),
' so LEN and the bytes of RANDOM and BINARY records are the dialect's. Fields of such
' records go to SUBs by reference, and SWAP, READ, INPUT and INPUT # fill them.
TYPE Mixed
  a AS INTEGER
  b AS LONG
  c AS DOUBLE
  s AS STRING * 3
END TYPE
TYPE Outer
  flag AS INTEGER
  inner AS Mixed
  ratio AS SINGLE
END TYPE
DIM m AS Mixed, o AS Outer, list(1 TO 2) AS Mixed
PRINT "sizes:"; LEN(m); LEN(o); LEN(o.inner); LEN(m.c); LEN(m.s); LEN(list(1))

' Two records in a RANDOM file, read back as bytes in BINARY.
OPEN "tarn_packed.dat" FOR RANDOM AS #1 LEN = LEN(m)
m.a = 258: m.b = -2: m.c = 1.5: m.s = "ab"
PUT #1, 1, m
m.a = -1: m.b = 65536: m.c = -2: m.s = "xyzw"
PUT #1, 2, m
PRINT "file:"; LOF(1)
GET #1, 1, list(2)
GET #1, 2, list(1)
CLOSE #1
PRINT list(1).a; list(1).b; list(1).c; "["; list(1).s; "]"; list(2).a; list(2).b; list(2).c
OPEN "tarn_packed.dat" FOR BINARY AS #1
bytes$ = SPACE$(LOF(1))
GET #1, 1, bytes$
CLOSE #1
KILL "tarn_packed.dat"
FOR i = 1 TO LEN(bytes$)
  PRINT RIGHT$("0" + HEX$(ASC(MID$(bytes$, i, 1))), 2);
  IF i MOD 17 = 0 THEN PRINT ELSE PRINT " ";
NEXT

' A record inside a record: its bytes inline.
o.flag = 1: o.inner = m: o.ratio = .5
OPEN "tarn_packed.dat" FOR BINARY AS #1
PUT #1, 1, o
PRINT "outer:"; LOF(1);
o.flag = 0: o.inner.b = 0: o.ratio = 0
GET #1, 1, o
CLOSE #1
KILL "tarn_packed.dat"
PRINT o.flag; o.inner.b; o.ratio; "["; o.inner.s; "]"

' Fields by reference: a SUB changes them, a FUNCTION's change is back before its result
' is stored, and in parentheses a field goes by value.
m.a = 10: m.b = 20: m.c = 3: m.s = "ok"
Bump m.a, m.b, m.c, m.s
PRINT m.a; m.b; m.c; "["; m.s; "]"
Bump list(2).a, list(2).b, list(2).c, list(2).s
PRINT list(2).a; list(2).b; list(2).c; "["; list(2).s; "]"
Bump o.inner.a, o.inner.b, o.inner.c, o.inner.s
PRINT o.inner.a; o.inner.b; o.inner.c; "["; o.inner.s; "]"
m.a = Twice%(m.a)
PRINT m.a
Bump (m.a), (m.b), (m.c), (m.s)
PRINT m.a; m.b; m.c; "["; m.s; "]"

' SWAP of fields, of records and of a record inside a record.
SWAP m.a, list(1).a
SWAP m.s, o.inner.s
PRINT m.a; list(1).a; "["; m.s; "]["; o.inner.s; "]"
SWAP m, list(2)
PRINT m.a; m.b; list(2).a; list(2).b
SWAP o.inner, m
PRINT o.inner.a; m.a

' READ, INPUT # and INPUT into fields.
READ m.a, m.b, m.c, m.s
PRINT m.a; m.b; m.c; "["; m.s; "]"
DATA 7, 70000, 2.25, "read"
OPEN "tarn_packed.txt" FOR OUTPUT AS #1
PRINT #1, "-3, 123456, 0.125, text"
CLOSE #1
OPEN "tarn_packed.txt" FOR INPUT AS #1
INPUT #1, list(1).a, list(1).b, list(1).c, list(1).s
CLOSE #1
KILL "tarn_packed.txt"
PRINT list(1).a; list(1).b; list(1).c; "["; list(1).s; "]"
INPUT "fields"; o.flag, o.inner.c, o.ratio
PRINT o.flag; o.inner.c; o.ratio

SUB Bump (n AS INTEGER, l AS LONG, d AS DOUBLE, t$)
  n = n + 1: l = l * 2: d = d / 4: t$ = UCASE$(t$) + "!"
END SUB

FUNCTION Twice% (n AS INTEGER)
  n = 99
  Twice% = n * 2
END FUNCTION
