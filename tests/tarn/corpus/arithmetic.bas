' Precedence, integer division and MOD, powers, logic on integers, comparisons.
PRINT 2 + 3 * 4; (2 + 3) * 4; -2 ^ 2; 2 ^ -1
PRINT 7 \ 2; -7 \ 2; 7 MOD 3; -7 MOD 3; 7.6 \ 2
PRINT 10 / 4; 1 + 2 * 3 - 4 / 2
PRINT 5 AND 3; 5 OR 3; 5 XOR 3; NOT 0; NOT 5
PRINT 1 < 2; 2 < 1; 3 = 3; 3 <> 3
PRINT "abc" < "abd"; "b" > "abc"; "x" = "x"
PRINT 1 + 2 = 3 AND 4 > 3
PRINT CINT(2.5); CINT(3.5); CINT(-2.5); INT(-2.5); FIX(-2.5)
PRINT ABS(-3); SGN(-4); SGN(0); SGN(9)
PRINT SQR(16); 10 MOD 4 * 2
a% = 300: b% = 200
PRINT a% * b% \ 1000
