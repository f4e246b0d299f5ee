; The demo script: waits in steps of half a second until the player (or the scripted input)
; ends the game; r0 counts the steps.
.stamp 20261218
.entry start
start:  call wait, r1, 500, 1
        add r0, 1
        jmp start
