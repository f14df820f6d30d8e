' SHELL runs a command through the shell and waits for it; SHELL(command) gives its exit
' code, _SHELLHIDE(command) too with nothing shown; _DONTWAIT goes on at once. ENVIRON sets
' a variable the commands see, ENVIRON$ reads it back by name and by number, a missing name
' is "", and an empty value removes it; ENVIRON$(0) ends the program with error 5.
ENVIRON "TARN_GREETING=hello from the environment"
PRINT ENVIRON$("TARN_GREETING")
PRINT "missing: ["; ENVIRON$("TARN_NO_SUCH_VARIABLE"); "]"
SHELL "echo shell says $TARN_GREETING"
SHELL "echo written > shell.txt"
OPEN "shell.txt" FOR INPUT AS #1
LINE INPUT #1, a$
CLOSE #1
PRINT "the command wrote: "; a$
code& = SHELL("exit 3")
PRINT "exit code:"; code&
PRINT "hidden, file there:"; _SHELLHIDE("test -f shell.txt"); _SHELLHIDE("test -f gone.txt")
SHELL _HIDE "rm shell.txt"
PRINT "removed:"; SHELL("test -f shell.txt")
t# = TIMER(.001)
SHELL _DONTWAIT "sleep 2"
PRINT "did not wait:"; TIMER(.001) - t# < 1.5
i = 0
DO
  i = i + 1
  e$ = ENVIRON$(i)
  IF LEFT$(e$, 14) = "TARN_GREETING=" THEN found$ = e$
LOOP UNTIL e$ = ""
PRINT "by number: "; found$
ENVIRON "TARN_GREETING="
PRINT "emptied: ["; ENVIRON$("TARN_GREETING"); "]"
PRINT ENVIRON$(0)
PRINT "not reached"
