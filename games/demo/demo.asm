; The demo game. A title menu (a button group) leads to the player's name, a morning scene, a
; choice of two routes (the park at sunset, or a movie on the television at home) that rejoin
; in a night scene, and an ending that returns to the title. Around the story: a settings screen
; with volume sliders, save and load screens with thumbnails, dates and titles, the backlog with
; voice replay, and auto and skip modes.
;
; Keys while a story runs: wheel up the backlog, F1 save screen, F2 load screen, F3 auto, F4
; skip; the buttons on the message window do the same. In the screens: a click on a slot saves
; or loads it, BACK or the right button goes back; in the backlog the wheel scrolls (down past
; the newest line closes it) and a click on a voiced line plays its voice again.
;
; UserMemory (saved with the game):  0 route of the current play (1 park, 2 home),
;                                    1 scenes played in the current play
; SystemMemory (kept across loads):  100 park ending seen, 101 home ending seen,
;                                    102 endings reached
; On quitting, the five words are written to RESULT.INI in the save folder (section "demo").
; Memory is reached through index registers, which a reset or a load clears: each block that
; touches memory sets them first (gosub indexes).
;
; Registers: r1 results nobody reads; r2..r9 scratch of the story; r10..r14 memory indexes;
; r20 the slot screen's mode (0 save, 1 load); r21 set by a click or a key in a screen, r22 what
; it was (button number; 1/2 wheel up/down and 99 the right button in the backlog and screens);
; r23..r39 scratch of the screens; r40..r49 scratch of the handlers.
; Button groups: 1 the message window's buttons (saved with the game), 4 every screen's buttons.
; Layers: 0 background, 1 and 2 characters, 3 and 4 the television and its movie, 100 a screen's
; veil, 101 the save slots' thumbnails and texts.
.stamp 20261219
.entry start

start:  call text_init, r1, 28, 110, 566, 1060, 120, 110, 522, 14
        call text_set_base, r1, f"frame", 40, 500, 0
        call text_set_color, r1, 0, "葵", 0xFFB8D0, 0x402030
        call text_set_color, r1, 1, "蓮", 0xB8FFD0, 0x204030
        call text_set_time, r1, 10
        call auto_set_time, r1, 40
        call select_init, r1, f"choice", 0xFFFFFF, 0xFFFFFF, 0x808080
        call history_init, r1, 150, 0, 170, 36, 128, 38, 18, 0xFFFFFF, 0xFFE080
        call history_set_rect, r1, 0, 120, 1280, 620
        call history_set, r1, f"mark"
        call save_set_thumbnail_size, r1, 192, 108
        call save_set_font_size, r1, 22
        call save_set_font_color, r1, 0xFFFFFF, 0x000000
        call save_set_text_rect, r1, 560, 30
        call create_message, r1, on_message

; The title: its picture crossfades in with its music; four buttons start a story, open the load
; screen or the settings, or end the game.
title:  call text_hide, r1, 0
        call auto_set, r1, 0
        call skip_set, r1, 0
        call sp_cls, r1, -1
        call bgm_play, r1, 0, f"bgm_title", 5, 250, 0, 0, 0
        call sp_set_ex, r1, f"title", 0, 0, 0, 0
title_menu: call system_btn_enable, r1, 0xFFFF, 0
        call btn_uninit, r1, 4
        call btn_init, r1, 4, f"se_hover", f"se_click"
        call btn_set_ex, r1, 4, 0, f"btn_start", menu_click, 0, 0, 0, 480, 330, 0, 0, 320, 64
        call btn_set_ex, r1, 4, 1, f"btn_load", menu_click, 0, 0, 0, 480, 402, 0, 0, 320, 64
        call btn_set_ex, r1, 4, 2, f"btn_config", menu_click, 0, 0, 0, 480, 474, 0, 0, 320, 64
        call btn_set_ex, r1, 4, 3, f"btn_exit", menu_click, 0, 0, 0, 480, 546, 0, 0, 320, 64
        call run, r1, 0, 600, 0
        gosub menu_wait
        mov r2, r22
        jz new_game, r2
        sub r2, 1
        jz title_load, r2
        sub r2, 1
        jz title_config, r2
        sub r2, 1
        jz finish, r2
        jmp title_menu
title_load: mov r20, 1
        call btn_uninit, r1, 4
        gosub slot_screen
        jmp title_menu
title_config: call btn_uninit, r1, 4
        gosub config
        jmp title_menu

; A new story: the player's name, the message window's buttons, then the morning.
new_game: call btn_uninit, r1, 4
        gosub name_entry
        gosub window_buttons
        gosub bind_keys

; Morning in the room: BGM crossfades to the day tune, the door bangs, Aoi wipes in and smiles
; (a layer transition), Ren slides in with an overshoot (a tween).
morning: gosub indexes
        mov user[r10], 0
        mov user[r11], 1
        call save_set_title, r1, "朝の部屋"
        call sp_cls, r1, -1
        call sp_set_ex, r1, f"bg_room", 0, 0, 0, 0
        call bgm_stop, r1, 0, 1000
        call bgm_play, r1, 1, f"bgm_day", 5, 250, 0, 0, 0
        call run, r1, 0, 600, 0
        call se_play_ex, r1, -1, f"se_door", 0, 0, 0
        call shake, r1, 0, 10, 400, 2
        call sp_set_ex, r1, f"ch_aoi", 1, 440, 80, 0
        call run, r1, 2, 500, 0
        call text, r1, f"v_aoi01", "葵", "おはよう、/n！<rデモ>demo</r>へようこそ！", 0
        call text, r1, none, "葵", "今日は<c#FFE080>いい天気</c>だね。", 0
        call sp_set_transition, r1, f"ch_aoi_smile", 1, 0, 500
        call run_no_wait, r1
        call text, r1, none, "葵", "ふふ、/nと一緒ならどこへ行っても楽しいな。", 0
        call sp_set_ex, r1, f"ch_ren", 2, 1300, 80, 0
        call run, r1, 0, 0, 0
        call action_ease_move, r1, 0, 2, -540, 0, 0, 41, 900
        call action_sync_run, r1, -1, 900
        call text, r1, f"v_ren01", "蓮", "やあ、/n。公園へ行こうか？", 0
        call text, r1, none, "葵", "ホイールを上に回すと、今までの会話を読み返せるよ。下のボタンでオートやスキップもね。", 0
        call select_begin, r1, 1
        call select, r1, "公園へ行く", park, 400, 260, 3, 0
        call select, r1, "家にいる", home, 400, 340, 3, 0
        call end_select, r1

; Route 1: the park at sunset, through a fade to black: a photo's flash, a gust that shakes the
; screen, and the evening air shimmering over the background (a raster wave).
park:   gosub indexes
        mov user[r10], 1
        add user[r11], 1
        call save_set_title, r1, "夕焼けの公園"
        call sp_cls, r1, -1
        call sp_set_ex, r1, f"bg_park", 0, 0, 0, 0
        call sp_set_ex, r1, f"ch_ren", 2, 740, 80, 0
        call run, r1, 10, 800, 0
        call text, r1, none, "蓮", "<c#FF9060>夕焼け</c>がきれいだな。", 0
        call sp_set_ex, r1, f"ch_aoi", 1, 360, 80, 0
        call run, r1, 0, 400, 0
        call text, r1, f"v_aoi03", "葵", "写真を撮ろうよ！はい、チーズ！", 0
        call se_play_ex, r1, -1, f"se_shutter", 0, 0, 0
        call flush, r1, 255, 255, 255, 250
        call text, r1, none, "葵", "<rゆうひ>夕日</r>がまぶしいね。いい写真が撮れたよ。", 0
        call se_play_ex, r1, -1, f"se_wind", 0, 0, 0
        call shake, r1, 2, 14, 900, 3
        call text, r1, f"v_ren02", "蓮", "風が強くなってきたな。", 0
        call raster, r1, 0, 60, 300, 10
        call text, r1, none, "葵", "見て、/n。空気がゆらゆらしてる。", 0
        call effect_stop, r1, 0x10, 600
        jmp night

; Route 2: staying home. The two step out of the picture (layer transitions) and a short movie
; plays on the television, then they come back.
home:   gosub indexes
        mov user[r10], 2
        add user[r11], 1
        call save_set_title, r1, "家でのんびり"
        call text, r1, f"v_aoi04", "葵", "家でゆっくりしよう。テレビでも見ようか。", 0
        call sp_cls_transition, r1, 1, 0, 500
        call sp_cls_transition, r1, 2, 0, 500
        call run_no_wait, r1
        call wait, r1, 500, 1
        call sp_set_ex, r1, f"tv_frame", 3, 280, 100, 0
        call msp_set, r1, f"tv", 4, 320, 140, 0, 0, 0, 0
        call run, r1, 0, 300, 0
        call text, r1, none, "蓮", "テスト番組だ。ピッ、ピッて鳴ってる。", 0
        call msp_wait, r1, 4
        call msp_cls, r1, 4
        call sp_cls, r1, 3
        call sp_set_ex, r1, f"ch_aoi_smile", 1, 440, 80, 0
        call sp_set_ex, r1, f"ch_ren", 2, 760, 80, 0
        call run, r1, 0, 500, 0
        call text, r1, none, "葵", "<c#A0E0FF>お茶</c>をいれるね、/n。", 0
        jmp night

; Both routes meet at night: BGM crossfades to the night tune.
night:  gosub indexes
        add user[r11], 1
        call save_set_title, r1, "夜の帰り道"
        call sp_cls, r1, -1
        call sp_set_ex, r1, f"bg_night", 0, 0, 0, 0
        call sp_set_ex, r1, f"ch_aoi", 1, 440, 80, 0
        call bgm_stop, r1, 1, 1000
        call bgm_play, r1, 0, f"bgm_night", 5, 250, 0, 0, 0
        call run, r1, 0, 600, 0
        call text, r1, f"v_aoi02", "葵", "また<rあそ>遊</r>ぼうね、/n。", 0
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

; The player's name: a text field over a panel, taken with Enter or OK. A name the field refuses
; (empty, blanks only, or with half-width letters) brings the old one back into the field.
name_entry: call sp_set_ex, r1, f"menu_name", 100, 0, 0, 0
        call btn_init, r1, 4, f"se_hover", f"se_click"
        call btn_set_ex, r1, 4, 0, f"btn_ok", menu_click, 0, 0, 0, 540, 430, 0, 0, 200, 56
        call run, r1, 0, 300, 0
        call player_name_set_begin, r1, "ゆう", 8, 490, 330, 300, 56, 36
        mov r21, 0
name_wait: call wait_frame, r1
        call get_push_key, r23
        and r23, 2
        or r23, r21
        mov r21, 0
        jz name_wait, r23
        call player_name_set_check, r23
        jz name_wait, r23
        call player_name_set_end, r1
        call btn_uninit, r1, 4
        call sp_cls, r1, 100
        call run, r1, 0, 300, 0
        ret

; The message window's buttons (group 1, shown and hidden with the window): AUTO and SKIP show
; their mode (rows 3 to 5 when on), LOG, SAVE and LOAD open the screens.
window_buttons: call btn_uninit, r1, 1
        call btn_init, r1, 1, f"se_hover", f"se_click"
        call btn_set_ex, r1, 1, 0, f"wbtn_auto", wbtn_click, 0, 0, 0, 724, 510, 0, 0, 88, 28
        call btn_set_ex, r1, 1, 1, f"wbtn_skip", wbtn_click, 0, 0, 0, 820, 510, 0, 0, 88, 28
        call btn_set_ex, r1, 1, 2, f"wbtn_log", wbtn_click, 0, 0, 0, 916, 510, 0, 0, 88, 28
        call btn_set_ex, r1, 1, 3, f"wbtn_save", wbtn_click, 0, 0, 0, 1012, 510, 0, 0, 88, 28
        call btn_set_ex, r1, 1, 4, f"wbtn_load", wbtn_click, 0, 0, 0, 1108, 510, 0, 0, 88, 28
        call btn_expansion, r1, 1, 0, 3
        call btn_expansion, r1, 1, 1, 1
        call text_set_btn, r1, 1
        call run, r1, 0, 0, 0
        call text_hide, r1, 0
        ret

; The keys of a running story (system buttons).
bind_keys: call system_btn_release, r1, 0xFFFF
        call system_btn_set, r1, 1, key_log, 0
        call system_btn_set, r1, 4, key_save, 0
        call system_btn_set, r1, 5, key_load, 0
        call system_btn_set, r1, 6, key_auto, 0
        call system_btn_set, r1, 7, key_skip, 0
        ret

key_save: mov r20, 0
        gosub slot_screen
        call text_show, r1, 0
        ret
key_load: mov r20, 1
        gosub slot_screen
        call text_show, r1, 0
        ret
key_log: gosub backlog
        call text_show, r1, 0
        ret
key_auto: call auto_is, r40
        lnot r40
        call auto_set, r1, r40
        ret
key_skip: call skip_is, r40
        lnot r40
        call skip_set, r1, r40
        ret

; A click on a button of the message window: the key of the same meaning.
wbtn_click: call btn_get_push, r40, 1
        jz key_auto, r40
        sub r40, 1
        jz key_skip, r40
        sub r40, 1
        jz key_log, r40
        sub r40, 1
        jz key_save, r40
        jmp key_load

; Script messages: skip mode that meets unread text ends (its button shows it off again);
; Alt+Enter switches between window and full screen.
on_message: call get_message, r40
        mov r41, r40
        add r41, 1
        jz message_done, r41
        jz message_window, r40
        mov r41, r40
        eq r41, 1
        jz on_message, r41
        call skip_set, r1, 0
        jmp on_message
message_window: call get_message_param, r41, 0
        call set_window_mode, r1, r41
        jmp on_message
message_done: ret

; The screens. Entering one hides the message window and leaves only the right button bound
; (it goes back); leaving one clears its layers and buttons and binds the story's keys again.
open_menu: call text_hide, r1, 0
        call system_btn_enable, r1, 0xFFFF, 0
        call system_btn_set, r1, 0, menu_back, 0
        call btn_uninit, r1, 4
        call btn_init, r1, 4, f"se_hover", f"se_click"
        mov r21, 0
        ret
close_menu: call btn_uninit, r1, 4
        call sp_cls, r1, 100
        call sp_cls, r1, 101
        call run, r1, 0, 200, 0
        gosub bind_keys
        ret

; Waits for a click or a key of a screen (r21), then clears it; r22 tells which.
menu_wait: mov r21, 0
menu_wait_frame: call wait_frame, r1
        jz menu_wait_frame, r21
        mov r21, 0
        ret

; Handlers of the screens: a click on a button of group 4, the right button, the wheel.
menu_click: call btn_get_push, r22, 4
        mov r21, 1
        ret
menu_back: mov r22, 99
        mov r21, 1
        ret
wheel_up: mov r22, 1
        mov r21, 1
        ret
wheel_down: mov r22, 2
        mov r21, 1
        ret

; The save (r20 = 0) or load (r20 = 1) screen: three slots with their thumbnails, dates, times,
; titles and texts. Saving redraws the slot; loading an empty slot does nothing.
slot_screen: gosub open_menu
slot_draw: mov r23, r20
        jz slot_save_veil, r23
        call sp_set_ex, r1, f"menu_load", 100, 0, 0, 0
        jmp slot_veil_done
slot_save_veil: call sp_set_ex, r1, f"menu_save", 100, 0, 0, 0
slot_veil_done: call sp_set_ex, r1, f"#00000000", 101, 0, 0, 0
        mov r30, 1
        mov r31, 130
        gosub slot_info
        mov r30, 2
        mov r31, 295
        gosub slot_info
        mov r30, 3
        mov r31, 460
        gosub slot_info
        call btn_set_ex, r1, 4, 0, f"slot1", menu_click, 0, 0, 0, 140, 130, 0, 0, 1000, 150
        call btn_set_ex, r1, 4, 1, f"slot2", menu_click, 0, 0, 0, 140, 295, 0, 0, 1000, 150
        call btn_set_ex, r1, 4, 2, f"slot3", menu_click, 0, 0, 0, 140, 460, 0, 0, 1000, 150
        call btn_set_ex, r1, 4, 3, f"btn_back", menu_click, 0, 0, 0, 1020, 640, 0, 0, 200, 56
        call run, r1, 0, 200, 0
slot_wait: gosub menu_wait
        mov r23, r22
        sub r23, 3
        jz slot_leave, r23
        mov r23, r22
        sub r23, 99
        jz slot_leave, r23
        mov r30, r22
        add r30, 1
        mov r23, r20
        jz slot_save, r23
        call is_save, r23, r30
        jz slot_wait, r23
        gosub bind_keys
        call load, r1, r30
        ret
slot_save: call save, r1, r30, 1
        call btn_release, r1, 4, -1
        call sp_cls, r1, 101
        jmp slot_draw
slot_leave: gosub close_menu
        ret

; The texts and the thumbnail of slot r30 whose plate starts at y = r31, drawn onto layer 101.
slot_info: mov r32, r31
        add r32, 21
        call thumbnail_set, r1, 101, r30, 160, r32
        mov r32, r31
        add r32, 22
        call save_draw_date, r1, 101, r30, 390, r32, 1
        call save_draw_time, r1, 101, r30, 640, r32, 2
        add r32, 40
        call save_get_title, r1, 101, r30, 390, r32
        add r32, 38
        call get_save_text, r1, 101, r30, 390, r32
        ret

; The backlog: the last messages over a veil, newest at the bottom; the wheel scrolls, and down
; past the newest line, the right button or BACK close it.
backlog: gosub open_menu
        call system_btn_set, r1, 1, wheel_up, 0
        call system_btn_set, r1, 2, wheel_down, 0
        call sp_set_ex, r1, f"menu_log", 100, 0, 0, 0
        call btn_set_ex, r1, 4, 0, f"btn_back", menu_click, 0, 0, 0, 1020, 640, 0, 0, 200, 56
        call run, r1, 0, 200, 0
        call history_begin, r1
        mov r33, 0
        mov r21, 0
log_wait: call history_update, r1
        call wait_frame, r1
        jz log_wait, r21
        mov r21, 0
        mov r23, r22
        sub r23, 1
        jz log_older, r23
        sub r23, 1
        jz log_newer, r23
log_leave: call history_end, r1
        gosub close_menu
        ret
log_older: call history_get_top_max, r23
        sub r23, r33
        mov r24, r23
        gt r24, 0
        jz log_wait, r24
        add r33, 1
        call history_set_top, r1, r33
        jmp log_wait
log_newer: jz log_leave, r33
        sub r33, 1
        call history_set_top, r1, r33
        jmp log_wait

; The settings: three sliders for the music, sound and voice volumes (0..100 over 400 pixels),
; kept in system.dat when the screen is left.
config: gosub open_menu
        call sp_set_ex, r1, f"menu_config", 100, 0, 0, 0
        call btn_set_ex, r1, 4, 0, f"knob", menu_click, 0, 0, 0, 440, 230, 0, 0, 40, 40
        call btn_set_ex, r1, 4, 1, f"knob", menu_click, 0, 0, 0, 440, 350, 0, 0, 40, 40
        call btn_set_ex, r1, 4, 2, f"knob", menu_click, 0, 0, 0, 440, 470, 0, 0, 40, 40
        call btn_set_ex, r1, 4, 3, f"btn_back", menu_click, 0, 0, 0, 1020, 640, 0, 0, 200, 56
        call bgm_get_volume, r23
        call btn_slide_set, r1, 4, 0, 400, 0, r23
        call se_get_volume, r23, 0
        call btn_slide_set, r1, 4, 1, 400, 0, r23
        call voice_get_volume, r23
        call btn_slide_set, r1, 4, 2, 400, 0, r23
        call run, r1, 0, 300, 0
config_wait: gosub menu_wait
        mov r23, r22
        sub r23, 3
        jz config_leave, r23
        mov r23, r22
        sub r23, 99
        jz config_leave, r23
        call btn_slide_begin, r1, 4, r22
config_drag: call btn_slide_get, r23, 4, r22, 400, 0, 0
        div r23, 4
        gosub config_apply
        call btn_slide_end, r24, 4, r22
        jz config_drag, r24
        mov r23, r22
        eq r23, 1
        jz config_wait, r23
        call se_play_ex, r1, -1, f"se_chime", 0, 0, 0
        jmp config_wait
config_leave: call system_data_save, r1
        gosub close_menu
        ret

; Volume r23 (percent) for slider r22: 0 music, 1 sound (all three effect groups), 2 voice.
config_apply: mov r24, r22
        jz config_music, r24
        sub r24, 1
        jz config_sound, r24
        call voice_set_volume, r1, r23
        ret
config_music: call bgm_set_volume, r1, r23
        ret
config_sound: call se_set_volume, r1, r23, 0
        call se_set_volume, r1, r23, 1
        call se_set_volume, r1, r23, 2
        ret

; The memory indexes used above.
indexes: mov r10, 0
        mov r11, 1
        mov r12, 100
        mov r13, 101
        mov r14, 102
        ret
