' ON TIMER: the handler runs as a GOSUB between statements, in a busy loop, a SLEEP and a
DIM SHARED count%
' SUB; TIMER OFF and TIMER STOP hold it; RETURN to a label leaves the interrupted code.
ON TIMER(1) GOSUB tick
TIMER ON
start# = TIMER(.001)
DO WHILE count% < 2 AND TIMER(.001) - start# < 10
LOOP
TIMER OFF
PRINT "fired twice in the busy loop:"; count% = 2
seen% = count%
start# = TIMER(.001)
DO WHILE TIMER(.001) - start# < 1.5
LOOP
PRINT "fired after TIMER OFF:"; count% - seen%

' SLEEP ends when the handler has run.
TIMER ON
start# = TIMER(.001)
SLEEP 5
PRINT "SLEEP ended by the timer:"; TIMER(.001) - start# < 4; count% > seen%
TIMER STOP
seen% = count%
start# = TIMER(.001)
DO WHILE TIMER(.001) - start# < 1.5
LOOP
PRINT "fired while stopped:"; count% - seen%
TIMER OFF

' The handler reaches the main module's variables while a SUB runs.
count% = 0
TIMER ON
CALL waitticks(2)
TIMER OFF
PRINT "ticks seen from a SUB:"; count%

' RETURN label from the handler leaves an endless loop in a SUB.
ON TIMER(1) GOSUB escape
TIMER ON
CALL spin
PRINT "not reached"
done:
TIMER OFF
PRINT "left the SUB's endless loop by RETURN done"

' The interval's range.
ON ERROR GOTO trap
ON TIMER(0) GOSUB tick
ON TIMER(86401) GOSUB tick
ON ERROR GOTO 0
PRINT "slot:"; _FREETIMER > 0
END

tick:
count% = count% + 1
RETURN

escape:
RETURN done

trap:
PRINT "error"; ERR
RESUME NEXT

SUB spin
DO
LOOP
END SUB

SUB waitticks (n%)

start# = TIMER(.001)
DO WHILE count% < n% AND TIMER(.001) - start# < 10
LOOP
END SUB
