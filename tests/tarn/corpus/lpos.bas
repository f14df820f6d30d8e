' LPOS: the printer's column (any printer 0 to 3), 1 before anything is printed; any other
' number ends the program with error 5.
PRINT LPOS(0); LPOS(3)
PRINT LPOS(4)
