' $INCLUDE reads a file in at its place: a DEF FN, DATA and statements from
' include_parts.bi, which includes include_nested.bi from its own folder.
'$INCLUDE: 'include_parts.bi'
PRINT "nested:"; nested%
PRINT FNdouble(21)
READ a$: PRINT a$
REM $INCLUDE: 'include_nested.bi'
PRINT "included again:"; nested%
CALL greet("world")
SUB greet (who$)
PRINT "hello "; who$
END SUB
