' String functions and concatenation.
s$ = "Hello, World"
PRINT LEFT$(s$, 5); "|"; RIGHT$(s$, 5); "|"; MID$(s$, 8); "|"; MID$(s$, 8, 3)
PRINT LEN(s$); INSTR(s$, "o"); INSTR(6, s$, "o"); INSTR(s$, "z")
PRINT UCASE$(s$); " "; LCASE$(s$)
PRINT "["; LTRIM$("  a  "); "]["; RTRIM$("  a  "); "]"
PRINT ASC("A"); CHR$(66); STRING$(3, "*"); STRING$(2, 45); "["; SPACE$(2); "]"
PRINT VAL("12.5abc"); VAL("&H10"); STR$(3.25)
PRINT HEX$(255); " "; OCT$(8); " "; HEX$(-1)
t$ = s$
MID$(t$, 1, 5) = "JELLO"
PRINT t$; " "; s$
x$ = "a": y$ = "b": SWAP x$, y$: PRINT x$; y$
c = 0
FOR i = 1 TO LEN(s$)
  IF MID$(s$, i, 1) = "l" THEN c = c + 1
NEXT
PRINT "l count"; c
