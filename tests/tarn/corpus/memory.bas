' DEF SEG, PEEK and POKE over the emulated memory: bytes in a segment, segments that
' overlap, the BIOS tick count, SCREEN 13's pixels at A000h, BSAVE and BLOAD of the
' screen and of a segment, the VGA colour ports; POKE at an offset past 16 bits ends it.
DEF SEG = &H2000
POKE 0, 65: POKE 1, 255: POKE &HFFFF, 7: POKE 16, 99
PRINT PEEK(0); PEEK(1); PEEK(&HFFFF); PEEK(-1)
POKE 2, 300
PRINT "only the low byte:"; PEEK(2)
DEF SEG = &H2001
PRINT "2001:0000 is 2000:0010:"; PEEK(0)
' The BIOS tick count at 0:046Ch counts 18.2 ticks a second since midnight, as TIMER does.
_DELAY 0.1
DEF SEG = 0
t& = PEEK(&H46C) + 256& * PEEK(&H46D) + 65536 * PEEK(&H46E)
d = t& / 18.2 - TIMER
PRINT "ticks agree with TIMER:"; ABS(d) < 1 OR ABS(d) > 86000
' SCREEN 13's pixels are the bytes at A000:0000, 320 a row.
SCREEN 13
PSET (10, 0), 4
DEF SEG = &HA000
PRINT "PSET seen by PEEK:"; PEEK(10)
POKE 320 * 2 + 5, 9
PRINT "POKE seen by POINT:"; POINT(5, 2)
LINE (0, 10)-(19, 19), 12, BF
BSAVE "screen.bin", 0, 64000
OPEN "screen.bin" FOR BINARY AS #1
PRINT "BSAVE file:"; LOF(1); "bytes"
CLOSE #1
LINE (0, 0)-(319, 199), 0, BF
PRINT "cleared:"; POINT(3, 13); POINT(5, 2)
BLOAD "screen.bin"
PRINT "loaded:"; POINT(3, 13); POINT(5, 2); POINT(10, 0); POINT(20, 13)
' A segment's bytes, loaded back where they were and at another offset of another segment.
DEF SEG = &H3000
FOR i = 0 TO 3: POKE i, 10 * i + 1: NEXT
BSAVE "seg.bin", 0, 4
FOR i = 0 TO 3: POKE i, 0: NEXT
BLOAD "seg.bin"
PRINT "back:"; PEEK(0); PEEK(1); PEEK(2); PEEK(3)
DEF SEG = &H3100
BLOAD "seg.bin", 8
PRINT "at 3100:0008:"; PEEK(8); PEEK(11); PEEK(12)
KILL "screen.bin"
KILL "seg.bin"
' The colour registers: 3C7h picks an entry to read, 3C8h one to write, 3C9h the parts.
OUT &H3C7, 1
PRINT "colour 1:"; INP(&H3C9); INP(&H3C9); INP(&H3C9)
OUT &H3C8, 2
OUT &H3C9, 63: OUT &H3C9, 32: OUT &H3C9, 0
OUT &H3C7, 2
PRINT "colour 2:"; INP(&H3C9); INP(&H3C9); INP(&H3C9)
WAIT &H3DA, 8
PRINT "retrace seen"
ON ERROR GOTO trap
DEF SEG = 65536
BLOAD "no_such.bin"
ON ERROR GOTO 0
DEF SEG
POKE 65536, 1
PRINT "not reached"
END
trap:
PRINT "error"; ERR
RESUME NEXT
