' PRINT: a number is its STR$ text (sign place) and one space; strings print as they are;
' a comma moves to the next 14-column zone; a trailing ; or , keeps the line open.
PRINT 1; 2; 3
PRINT -1; -2.5; 0
PRINT "x"; 5; "y"
PRINT "a", "b", "c"
PRINT 1, -1, 100
PRINT 1.5E+20; 1E-10; 123456789
PRINT 2 / 3; 1# / 3
PRINT "kept";
PRINT " open",
PRINT "zone"
PRINT
PRINT STR$(7); STR$(-7); "|"
PRINT 32767; -32768; 65536
