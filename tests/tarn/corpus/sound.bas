' BEEP, SOUND and PLAY keep their time on the runtime clock with or without an audio
' device: foreground music waits until it has played, PLAY(n) counts what is still
' queued, and values out of range are error 5.
ON ERROR GOTO trap
t# = TIMER(0.001)
SOUND 440, 3.64
PRINT "SOUND waited"; TIMER(0.001) - t# >= 0.19
t# = TIMER(0.001)
PLAY "T120 L8 C D E F"
PRINT "PLAY waited"; TIMER(0.001) - t# >= 0.7
PRINT "queued after foreground"; PLAY(0)
t# = TIMER(0.001)
BEEP
PRINT "BEEP waited"; TIMER(0.001) - t# >= 0.24
SOUND 440, 0
PRINT "left after SOUND 0"; PLAY(0)
SOUND 36, 1
PRINT "after bad frequency"
PLAY "C H"
PRINT "after bad command"
SOUND 1000, -1
PRINT "done"
END
trap:
PRINT "error"; ERR
RESUME NEXT
