; The demo game: a title screen, a morning scene, a choice of two routes (the park or home)
; that rejoin in a night scene, and an ending that returns to the title.
; F1 saves into slot 0, F2 loads slot 0 (system buttons 4 and 5).
;
; UserMemory (saved with the game):  0 route of the current play (1 park, 2 home),
;                                    1 scenes played in the current play
; SystemMemory (kept across loads):  100 park ending seen, 101 home ending seen,
;                                    102 endings reached
; On quitting, the five words are written to RESULT.INI in the save folder (section "demo").
; Memory is reached through index registers, which a reset or a load clears: each block that
; touches memory sets them first (gosub indexes).
.stamp 20261218
.entry start

start:  call text_init, r1, 28, 110, 566, 1060, 120, 110, 522, 14
        call text_set_base, r1, f"frame", 40, 500, 0
        call text_set_color, r1, 0, "葵", 0xFFB8D0, 0x402030
        call text_set_color, r1, 1, "蓮", 0xB8FFD0, 0x204030
        call text_set_time, r1, 10
        call select_init, r1, f"choice", 0xFFFFFF, 0xFFFFFF, 0x808080
        call system_btn_set, r1, 4, save_game, 0
        call system_btn_set, r1, 5, load_game, 0

; The title: its picture crossfades in with its music; a choice starts or ends the game.
title:  call text_hide, r1, 0
        call sp_cls, r1, -1
        call bgm_play, r1, 0, f"bgm_title", 5, 250, 0, 0, 0
        call sp_set_ex, r1, f"title", 0, 0, 0, 0
        call run, r1, 0, 600, 0
        call select_begin, r1, 0
        call select, r1, "はじめから", morning, 400, 400, 3, 0
        call select, r1, "おわる", finish, 400, 480, 3, 0
        call end_select, r1

; Morning in the room: BGM crossfades to the day tune, Aoi wipes in.
morning: gosub indexes
        mov user[r10], 0
        mov user[r11], 1
        call sp_cls, r1, -1
        call sp_set_ex, r1, f"bg_room", 0, 0, 0, 0
        call bgm_stop, r1, 0, 1000
        call bgm_play, r1, 1, f"bgm_day", 5, 250, 0, 0, 0
        call run, r1, 0, 600, 0
        call se_play_ex, r1, -1, f"se_door", 0, 0, 0
        call sp_set_ex, r1, f"ch_aoi", 1, 440, 80, 0
        call run, r1, 2, 500, 0
        call text, r1, f"v_aoi01", "葵", "こんにちは。<rデモ>demo</r>へようこそ！", 0
        call text, r1, none, "葵", "今日は<c#FFE080>いい天気</c>だね。どこへ行こうか？", 0
        call select_begin, r1, 1
        call select, r1, "公園へ行く", park, 400, 260, 3, 0
        call select, r1, "家にいる", home, 400, 340, 3, 0
        call end_select, r1

; Route 1: the park at sunset, through a fade to black.
park:   gosub indexes
        mov user[r10], 1
        add user[r11], 1
        call sp_cls, r1, 1
        call sp_set_ex, r1, f"bg_park", 0, 0, 0, 0
        call sp_set_ex, r1, f"ch_ren", 2, 740, 80, 0
        call run, r1, 10, 800, 0
        call text, r1, f"v_ren01", "蓮", "公園へ行こうか。<c#FF9060>夕焼け</c>がきれいだ。", 0
        call se_play_ex, r1, -1, f"se_chime", 0, 0, 0
        call text, r1, none, "葵", "<rゆうひ>夕日</r>がまぶしいね。", 0
        jmp night

; Route 2: staying home; Ren wipes in from the right.
home:   gosub indexes
        mov user[r10], 2
        add user[r11], 1
        call sp_set_ex, r1, f"ch_ren", 2, 760, 80, 0
        call run, r1, 3, 500, 0
        call text, r1, none, "蓮", "家でゆっくりしよう。", 0
        call text, r1, none, "葵", "<c#A0E0FF>お茶</c>をいれるね。", 0
        jmp night

; Both routes meet at night: BGM crossfades to the night tune.
night:  gosub indexes
        add user[r11], 1
        call sp_cls, r1, -1
        call sp_set_ex, r1, f"bg_night", 0, 0, 0, 0
        call sp_set_ex, r1, f"ch_aoi", 1, 440, 80, 0
        call bgm_stop, r1, 1, 1000
        call bgm_play, r1, 0, f"bgm_night", 5, 250, 0, 0, 0
        call run, r1, 0, 600, 0
        call text, r1, f"v_aoi02", "葵", "また<rあそ>遊</r>ぼうね。", 0
        gosub indexes
        mov r2, user[r10]
        eq r2, 1
        jz ending_home, r2
        mov sys[r12], 1
        jmp ending
ending_home: mov sys[r13], 1
ending: add sys[r14], 1
        call text, r1, none, none, "<center>おしまい", 0
        call bgm_stop, r1, -1, 1000
        call text_hide, r1, 0
        call sp_cls, r1, -1
        call run, r1, 11, 800, 0
        jmp title

; Quitting from the title: the words above go to RESULT.INI, then the game ends.
finish: gosub indexes
        call write_private_profile_int, r1, "demo", "route", user[r10], f"result.ini"
        call write_private_profile_int, r1, "demo", "scenes", user[r11], f"result.ini"
        call write_private_profile_int, r1, "demo", "park_seen", sys[r12], f"result.ini"
        call write_private_profile_int, r1, "demo", "home_seen", sys[r13], f"result.ini"
        call write_private_profile_int, r1, "demo", "endings", sys[r14], f"result.ini"
        end

; System buttons: F1 saves the last save point into slot 0, F2 loads it.
save_game: call save, r1, 0, 1
        ret
load_game: call load, r1, 0
        ret

; The memory indexes used above.
indexes: mov r10, 0
        mov r11, 1
        mov r12, 100
        mov r13, 101
        mov r14, 102
        ret
