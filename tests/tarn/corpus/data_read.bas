' DATA items are read in order across lines; RESTORE starts again.
READ a, b$, c#
PRINT a; b$; c#
READ d%, e$
PRINT d%; "["; e$; "]"
RESTORE
READ x
PRINT x
FOR i = 1 TO 3: READ w$: PRINT w$; "/";: NEXT: PRINT
DATA 10, "hello, world", 2.5
DATA -7,   spaced words  
READ z$: PRINT z$
READ z
