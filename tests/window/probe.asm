; The probe game of the window tests: a test card on the screen, and what the player does written
; to RESULT.INI in the save folder as it happens:
;   [click] n, x, y     clicks counted, and where the last one landed on the game screen
;   [mode] window       the window mode set by the last Alt+Enter (0 window, 1 full screen)
;   [name] text, n      the name typed into the name field (F2 opens it, Enter takes it), times taken
;   [stand] name, text, ok   the text dialog's two fields (F3 opens it) and whether OK closed it
.stamp 20261219
.entry start

start:  call create_message, r1, on_message
        call enable_window_change, r1, 1
        call sp_set_ex, r1, f"card", 0, 0, 0, 0
        call run, r1, 0, 0, 0
        mov r20, 0
        mov r21, 0
; A wait takes more than one frame: the keys pushed since the last look are collected.
loop:   call wait, r1, 1, 0
        call get_collected_keys, r3
        call clear_push_keys, r1
        mov r4, r3
        and r4, 0x800000
        jz no_click, r4
        gosub record_click
no_click: mov r4, r3
        and r4, 0x1000
        jz no_name, r4
        gosub name_input
no_name: mov r4, r3
        and r4, 0x2000
        jz loop, r4
        gosub stand_input
        jmp loop

record_click: add r20, 1
        mov r5, 0
        mov r6, 1
        call get_mouse_pos, r1, 0, 1
        call write_private_profile_int, r1, "click", "x", temp[r5], f"result.ini"
        call write_private_profile_int, r1, "click", "y", temp[r6], f"result.ini"
        call write_private_profile_int, r1, "click", "n", r20, f"result.ini"
        ret

; The name field over the card; Enter takes a name the check accepts (full-width only).
name_input: call player_name_set_begin, r1, "", 8, 400, 300, 480, 48, 32
name_wait: call wait, r1, 1, 0
        call get_collected_keys, r3
        call clear_push_keys, r1
        and r3, 2
        jz name_wait, r3
        call player_name_set_check, r1
        jz name_wait, r1
        call player_name_set_end, r1
        call player_name_get_str, r1, $0
        add r21, 1
        call write_private_profile_string, r1, "name", "text", $0, f"result.ini"
        call write_private_profile_int, r1, "name", "n", r21, f"result.ini"
        ret

; The text dialog: a speaker name of up to 8 characters and a line of 2 x 20.
stand_input: call stand_edit, r1, 8, 20, 2
        mov r7, r1
        call stand_edit_get_name, r1, $1
        call stand_edit_get_text, r1, $2
        call write_private_profile_string, r1, "stand", "name", $1, f"result.ini"
        call write_private_profile_string, r1, "stand", "text", $2, f"result.ini"
        call write_private_profile_int, r1, "stand", "ok", r7, f"result.ini"
        ret

; Alt+Enter posts message 0 with the mode asked for.
on_message: call get_message, r1
        call get_message_param, r2, 0
        call set_window_mode, r1, r2
        call write_private_profile_int, r1, "mode", "window", r2, f"result.ini"
        ret
