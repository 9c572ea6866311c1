# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The end-to-end cases, sourced by run.sh. Each runs in an empty folder of its own (the current
# folder), starts the program there and checks what shows from outside: window titles, the
# process, and the bytes of TEVRAN.TXT. Words are typed in plain ASCII and the program
# upper-cases them itself ('kal' becomes 'KAL', 'silgi' becomes 'SİLGİ'); details may hold
# Turkish letters, which xdotool types by lending them a spare key code.

# Searching, F3, Down arrow, deleting through the real box, and Esc. The prefix decides which
# word the Down arrow takes: with no search it would be ARI, with 'ka' KABAK, so seeing KALEM
# deleted shows that F3, the typing, the prefix search and the Down arrow all worked.
case_search() {
    cp1254_lines "KAPI" "KALEM	yazı aracı	kurşun" "ARI" "KABAK	sebze	" "ELMA	meyve	" \
        >TEVRAN.TXT
    start_program .
    open_main_window
    screenshot window.png

    # Narrow the list to ELMA, leave the search box, then come back with F3: it must select
    # the old text so that typing replaces it.
    type_text "el"
    keys Tab Tab F3
    type_text "kal"
    keys Down Delete
    wait_window '^UYARI$' 'the "UYARI" box'
    screenshot uyari.png
    answer_box UYARI Return

    # The rewrite keeps the letter order of the buckets and, inside a letter, the file's order.
    cp1254_lines "ARI" "ELMA	meyve	" "KAPI" "KABAK	sebze	" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "KALEM was not deleted from TEVRAN.TXT"

    # Esc while typing in the search box ends the program, which writes nothing on the way.
    keys F3
    type_text "ar"
    keys Escape
    wait_program_exit 5
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "TEVRAN.TXT changed when the program ended"
    expect_only_dictionary
}

# What the window shows: the words listed are drawn (the top of the list's first column holds
# text after start-up, after a prefix search and after the search box is emptied again, and is
# blank when nothing matches, which shows that the measure sees the difference), and a click on
# the total changes the title.
case_listing() {
    cp1254_lines "KAPI" "KALEM" "ARI" "KABAK" "ELMA" >TEVRAN.TXT
    start_program .
    open_main_window

    # The server runs at 96 DPI, where 15 twips make a pixel: the list's client area starts at
    # 360 + 120 twips across and 120 + 1560 down in the window, 32 and 112 pixels. A few rows of
    # the first column hold 20 dark pixels and more when words are drawn there.
    local list=("$MAIN_WINDOW" 36 116 90 80)

    wait_dark_pixels "${list[@]}" ">=" 20 "the list shows no words after start-up"
    type_text "ka"
    wait_dark_pixels "${list[@]}" ">=" 20 "the list shows no words after searching 'ka'"
    type_text "x"
    wait_dark_pixels "${list[@]}" "<=" 0 "the list is not blank when nothing matches"
    keys BackSpace BackSpace BackSpace
    wait_dark_pixels "${list[@]}" ">=" 20 "the list shows no words after emptying the search"

    # The total stands in front of the lower frame, so a click on it reaches it: its middle is
    # at 6240 + 2175 / 2 twips across and 8400 + 255 / 2 down, 488 and 568 pixels.
    click_at "$MAIN_WINDOW" 488 568
    wait_title "$MAIN_WINDOW" "True"

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Adding by keyboard alone: the word, Enter, the first detail, Enter, Enter, Space on the
# focused EKLE button; twice, the second time straight on from where the first left the focus.
# Then a word with no letter position is refused with a message and writes nothing.
case_add() {
    cp1254_lines "ARI	böcek	" >TEVRAN.TXT
    start_program .
    open_main_window

    # Text1 -> Tümünü göster -> Text2 -> List1 -> Text3
    keys Tab Tab Tab Tab
    type_text "kalem"
    keys Return
    type_text "yazı aracı"
    keys Return Return space
    cp1254_lines "ARI	böcek	" "KALEM	yazı aracı	" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the first entry did not reach TEVRAN.TXT as typed"

    # EKLE empties the boxes and gives the word box the focus.
    type_text "silgi"
    keys Return
    type_text "kalem izi"
    keys Return
    type_text "yumuşak"
    keys Return space
    cp1254_lines "ARI	böcek	" "KALEM	yazı aracı	" "SİLGİ	kalem izi	yumuşak" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the second entry did not reach TEVRAN.TXT as typed"

    # Refused: the boxes and the focus stay as they were, so Space on EKLE refuses it again.
    type_text "xyz"
    keys Return Return Return space
    answer_box "TEVRAN PROGRAMI" Return
    keys space
    answer_box "TEVRAN PROGRAMI" Return
    expect_file_unchanged TEVRAN.TXT "$EXPECTED" "a word beginning with X was written"

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Changing one entry: choose it, edit the first detail, Tab to DEĞİŞTİR, Space, Yes. The entry
# moves to the end of its letter and is offered only once.
case_change() {
    cp1254_lines "ARI" "KALEM	eski	kurşun" "KAPI	giriş	" >TEVRAN.TXT
    start_program .
    open_main_window

    type_text "kalem"
    keys Down
    # List1 -> Text3 -> Text4; the new detail replaces the old one.
    keys Tab Tab ctrl+a
    type_text "yeni"
    # Text4 -> Text5 -> EKLE -> DEĞİŞTİR
    keys Tab Tab Tab space
    answer_box UYARI Return

    cp1254_lines "ARI" "KAPI	giriş	" "KALEM	yeni	kurşun" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the change did not reach TEVRAN.TXT"
    expect_no_window '^UYARI$' "second confirmation for the line just written" 1500
    expect_file_unchanged TEVRAN.TXT "$EXPECTED" "TEVRAN.TXT was written again" 0

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Changing the last of a word's three entries by keyboard alone, each question answered by
# Enter: choosing the word puts its last entry into the editor, Enter from the word box selects
# the old detail so that typing replaces it, and of the three questions only the last has Evet
# as its default, so the first two entries stay as they were.
case_changeone() {
    cp1254_lines "ARI" "YÜZ	çehre	" "YÜZ	sayı	" "YÜZ	yüzmek	" >TEVRAN.TXT
    start_program .
    open_main_window

    type_text "y"
    # List1 -> Text3; Enter -> Text4 with its text selected.
    keys Down Tab Return
    type_text "suda ilerlemek"
    # Text4 -> Text5 -> EKLE -> DEĞİŞTİR
    keys Tab Tab Tab space
    answer_box UYARI Return
    answer_box UYARI Return
    answer_box UYARI Return

    cp1254_lines "ARI" "YÜZ	çehre	" "YÜZ	sayı	" "YÜZ	suda ilerlemek	" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "Enter at each question did not change the last entry alone"
    expect_no_window '^UYARI$' "a fourth question" 1000

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Deleting through the real boxes: of two equal words side by side each is offered, and Hayır
# passes over one and goes on to the next. The editor holds the second entry, so only its
# question has Evet as the default: Enter at both deletes the second alone; Evet to the first,
# then Enter, removes the first alone (Hayır is the default once an entry was taken).
case_delete() {
    cp1254_lines "KALEM	eski	bir" "KALEM	yeni	iki" "ARI" "KAPI	giriş	" >TEVRAN.TXT
    cp1254_lines "KALEM	eski	bir" "KALEM	yeni	iki" "ARI" "KAPI	giriş	" >"$WORK/original"
    start_program .
    open_main_window

    type_text "kalem"
    keys Down Delete
    answer_box UYARI Escape
    answer_box UYARI Escape
    expect_file_unchanged TEVRAN.TXT "$WORK/original" "Hayır at both confirmations wrote the file"

    keys F3
    type_text "kalem"
    keys Down Delete
    # The first box has Hayır focused; Shift+Tab moves to Evet.
    answer_box UYARI shift+Tab space
    answer_box UYARI Return
    cp1254_lines "ARI" "KALEM	yeni	iki" "KAPI	giriş	" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the deletion did not reach TEVRAN.TXT"
    expect_no_window '^UYARI$' "third confirmation" 1000

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Another program replaces the file while this one runs: a deletion must not write over what
# the other program wrote, and must say that it did not save (and offer to read the file again).
case_conflict() {
    cp1254_lines "ARI" "KALEM	eski	" "KAPI" >TEVRAN.TXT
    start_program .
    open_main_window
    local list=("$MAIN_WINDOW" 36 116 90 80)

    # Another program saves its own version by renaming it into place: the idle window reads
    # it in, and the deletion that follows works on it, writing nothing of it over.
    cp1254_lines "ARI" "KALEM	eski	" "KAPI" "ZEYTİN	başka programdan	" >"$WORK/other"
    mv "$WORK/other" TEVRAN.TXT
    type_text "zey"
    wait_dark_pixels "${list[@]}" ">=" 20 "the other program's word is not listed"

    cp1254_lines "ARI" "KAPI" "ZEYTİN	başka programdan	" >"$EXPECTED"
    keys F3
    type_text "kalem"
    keys Down Delete
    answer_box UYARI Return
    expect_file_unchanged TEVRAN.TXT "$EXPECTED" "the deletion lost or kept a line" 0

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Undo and redo through the real keys: an addition taken back and made again, then a deletion
# taken back. The total is watched through its ink: after the undo it is drawn as before.
case_undo() {
    cp1254_lines "ARI	böcek	" >TEVRAN.TXT
    cp TEVRAN.TXT "$WORK/original"
    start_program .
    open_main_window
    # Label3 stands at 6240, 8400 twips, 2175 by 255: 416, 560 and 145 by 17 pixels.
    local total=("$MAIN_WINDOW" 416 560 145 17) one
    wait_dark_pixels "${total[@]}" ">=" 1 "the total is not drawn"
    one=$(dark_pixels "${total[@]}")

    keys Tab Tab Tab Tab
    type_text "kalem"
    keys Return
    type_text "yazı aracı"
    keys Return Return space
    cp1254_lines "ARI	böcek	" "KALEM	yazı aracı	" >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the entry did not reach TEVRAN.TXT"
    wait_dark_pixels "${total[@]}" "!=" "$one" "the total did not change after EKLE"

    # The word box has the focus, and nothing typed to undo since EKLE emptied it: Ctrl+Z is the
    # dictionary's.
    keys ctrl+z
    answer_box UYARI Return
    wait_file_bytes TEVRAN.TXT "$WORK/original" "the undone addition is still in TEVRAN.TXT"
    wait_dark_pixels "${total[@]}" "==" "$one" "the total is not back after the undo"

    keys ctrl+y
    answer_box UYARI Return
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the redone addition is not in TEVRAN.TXT"
    wait_dark_pixels "${total[@]}" "!=" "$one" "the total did not grow again after the redo"

    keys F3
    type_text "ar"
    keys Down Delete
    answer_box UYARI Return
    cp1254_lines "KALEM	yazı aracı	" >"$WORK/deleted"
    wait_file_bytes TEVRAN.TXT "$WORK/deleted" "ARI was not deleted"
    keys ctrl+z
    answer_box UYARI Return
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the deleted entry is not back in TEVRAN.TXT"

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# What a newcomer leans on. F1 names the dictionary in use: the full path of this folder's
# TEVRAN.TXT, read out of the box through the clipboard (a message box copies its text with
# Ctrl+C). Then a word mended in its middle: 'kem', the caret back before 'em', 'al' must give
# KALEM, not the KAEML that a caret thrown to the end would make; the box's text is read the
# same way.
case_help() {
    cp1254_lines "KALEM	yazı aracı	" "KAPI" >TEVRAN.TXT
    start_program .
    open_main_window

    keys F1
    wait_window '^TEVRAN PROGRAMI$' "the help box"
    local box=$FOUND_WINDOW
    focus_window "$box"
    keys ctrl+c
    wait_clipboard_line "Sözlük dosyası: $(pwd -P)/TEVRAN.TXT" \
        "the help does not give the full path of this folder's TEVRAN.TXT"
    wait_clipboard_line "Sürüm: 1.00" "the help does not give the version"
    keys Return
    wait_window_gone "$box" "the help box"
    focus_window "$MAIN_WINDOW"

    type_text "kem"
    keys Left Left
    type_text "al"
    keys ctrl+a ctrl+c
    wait_clipboard_line "KALEM" "typing inside the word in the search box did not give KALEM"

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Another program appends a line; the next EKLE is refused and asks whether to read the file
# again; Evet brings the other program's word into the list, and the refused entry is not
# written.
case_readagain() {
    cp1254_lines "ARI" "KALEM	eski	" >TEVRAN.TXT
    start_program .
    open_main_window
    local list=("$MAIN_WINDOW" 36 116 90 80)

    # A line another program appends is listed without a key: the window follows the file.
    cp1254_lines "ZEYTİN	başka programdan	" >>TEVRAN.TXT
    type_text "zey"
    wait_dark_pixels "${list[@]}" ">=" 20 "the other program's word is not listed"

    # Text1 -> Tümünü göster -> Text2 -> List1 -> Text3
    keys Tab Tab Tab Tab
    type_text "silgi"
    keys Return Return Return space
    cp1254_lines "ARI" "KALEM	eski	" "ZEYTİN	başka programdan	" "SİLGİ		" >"$EXPECTED"
    expect_file_unchanged TEVRAN.TXT "$EXPECTED" "the addition did not reach the file as it is" 0

    # F5 reads the file again and writes nothing.
    keys F5 F3
    type_text "zey"
    wait_dark_pixels "${list[@]}" ">=" 20 "the other program's word is not listed after F5"
    expect_file_unchanged TEVRAN.TXT "$EXPECTED" "reading the file again wrote it"

    keys Escape
    wait_program_exit 5
    expect_only_dictionary
}

# Every control that takes input or acts has a description as a screen reader reads it, over
# the accessibility bus (AT-SPI) of a session bus of this case's own; the total's name says
# what its number counts. The window is a frame, the details box of a word with two entries
# reads with plain line ends between its lines, and Esc takes the window away.
case_descriptions() {
    local python=/usr/bin/python3 bus
    [ -x "$python" ] || python=python3
    "$python" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is not installed"
    command -v dbus-daemon >/dev/null || fail "dbus-daemon is not installed"
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
        fail "no session bus could be started"
    DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | sed -n 1p)
    DBUS_PID=$(echo "$bus" | sed -n 2p)
    export DBUS_SESSION_BUS_ADDRESS
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

    cp1254_lines "KALEM	yazı aracı	kurşun" "KALEM	silgi	" "KAPI" >TEVRAN.TXT
    start_program .
    open_main_window
    timeout 30 "$python" "$E2E_DIR/descriptions.py" "$E2E_WAIT" \
        "Kelime ara" "Ayrıntılar" "Kelime" "Birinci açıklama" "İkinci açıklama" "İçerik arama" \
        "Kelime listesi" "END" "EKLE" "DEĞİŞTİR" "BUL" "Tümünü göster" "Toplam: 3" ||
        fail "a control has no description a screen reader can read"

    type_text "kalem"
    keys Down
    timeout 30 "$python" "$E2E_DIR/detailstext.py" "$E2E_WAIT" \
        'KALEM:\nyazı aracı\nkurşun\nKALEM:\nsilgi\n\n' ||
        fail "a screen reader does not read the window and the details box as shown"

    keys Escape
    wait_window_gone "$MAIN_WINDOW" "the main window after Esc"
    wait_program_exit 5
    kill "$DBUS_PID" 2>/dev/null
    expect_only_dictionary
}

# A dictionary that cannot be read (here a folder in its place, which no user can read as a
# file): the message comes before the window, then the window opens empty and still ends by Esc.
case_unreadable() {
    mkdir TEVRAN.TXT
    start_program .
    answer_box "TEVRAN PROGRAMI" Return
    open_main_window
    keys Escape
    wait_program_exit 5
    [ -d TEVRAN.TXT ] || fail "the folder in the dictionary's place was replaced"
}

# The window's close box ends the program at once, in the middle of typing, writing nothing.
case_close() {
    [ -x "${E2E_CLOSEWINDOW:-}" ] || fail "E2E_CLOSEWINDOW names no program"
    cp1254_lines "ARI" "KALEM	yazı aracı	" >TEVRAN.TXT
    cp TEVRAN.TXT "$EXPECTED"
    start_program .
    open_main_window

    type_text "ka"
    "$E2E_CLOSEWINDOW" "$MAIN_WINDOW" || fail "could not ask the window to close"
    wait_program_exit 5
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "TEVRAN.TXT changed when the window was closed"
    expect_only_dictionary
}

# With little memory to spare, at start-up and later, the window never hangs and never aborts:
# a key, a deletion and Esc are answered, each box that comes (a question, "Bellek yetmedi") is
# answered, the program ends by itself, and the file is the old one or the old one less the
# deleted entries. At start-up the limit is an address-space limit for the whole program, where
# too little ends it at once with the message instead of a window; later it is a few MB above
# what the window has mapped by then. How a thread's start fails or memory runs out changes
# from run to run, so each limit is tried E2E_LOWMEMORY_RUNS times (3).
case_lowmemory() {
    local i
    for ((i = 0; i < 3000; i++)); do
        printf 'KELIME%d\tanlam %d\t\r\n' "$i" "$i"
    done >TEVRAN.TXT
    printf 'KALEM\teski\t\r\n' >>TEVRAN.TXT
    cp TEVRAN.TXT "$WORK/original"
    grep -av '^KALEM' "$WORK/original" >"$WORK/deleted"

    local margin run
    for margin in 90 100 160 330; do
        for ((run = 1; run <= ${E2E_LOWMEMORY_RUNS:-3}; run++)); do
            lowmemory_once start "$margin" "$run"
        done
    done
    for margin in 2 8 32; do
        for ((run = 1; run <= ${E2E_LOWMEMORY_RUNS:-3}; run++)); do
            lowmemory_once later "$margin" "$run"
        done
    done
    expect_only_dictionary
}

# One run of the low-memory case: the limit set at start-up or later, of margin MB.
lowmemory_once() {
    local when=$1 margin=$2 run=$3 real=$PROGRAM used limit what
    what="$margin MB ($when, run $run)"
    if [ "$when" = start ]; then
        limit=$((margin * 1024 * 1024))
        printf '#!/bin/sh\nexec prlimit --as=%d -- "%s" "$@"\n' "$limit" "$real" >"$WORK/limited"
        chmod +x "$WORK/limited"
        PROGRAM=$WORK/limited
    fi
    echo "limit: $what" >&2
    start_program .
    PROGRAM=$real
    if [ "$when" = start ] && ! lowmemory_window; then
        # Too little to open the window: the program said so and ended, the file untouched.
        wait_program_end_with 1 "$what"
        grep -qE 'Bellek yetmedi|Pencere açılamadı' "$WORK/tevran.log" ||
            fail "the program ended without a word on why ($what): $(cat "$WORK/tevran.log")"
        cmp -s TEVRAN.TXT "$WORK/original" || fail "the file changed ($what)"
        return 0
    fi
    wait_window '.' "a window under a limit of $what"
    if [ "$when" = later ]; then
        used=$(awk '/^VmSize:/ {print $2}' "/proc/$APP_PID/status")
        limit=$(((used + margin * 1024) * 1024))
        prlimit --pid "$APP_PID" --as="$limit"
    fi
    answer_boxes
    MAIN_WINDOW=$(find_windows '^TEVRAN PROGRAMI \(' | head -n 1)
    [ -n "$MAIN_WINDOW" ] || fail "no main window under a limit of $what"
    focus_window "$MAIN_WINDOW"
    type_text "kalem"
    keys Down Delete
    answer_boxes
    keys Escape
    if program_running; then
        answer_boxes
        ! program_running || keys Escape
    fi
    wait_program_exit 10
    cmp -s TEVRAN.TXT "$WORK/original" || cmp -s TEVRAN.TXT "$WORK/deleted" ||
        fail "the file is neither the old one nor the old one less KALEM ($what)"
    cp "$WORK/original" TEVRAN.TXT
}

# Waits for the program's first window or its end; true when a window came.
lowmemory_window() {
    local deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while program_running; do
        [ -z "$(find_windows .)" ] || return 0
        [ "$(now_ms)" -lt "$deadline" ] || fail "neither a window nor an end in $E2E_WAIT s"
        sleep 0.1
    done
    return 1
}

# The program has ended, or ends within 5 s, with the given status.
wait_program_end_with() {
    local status=$1 what=$2 deadline rc
    deadline=$(($(now_ms) + 5000))
    while program_running; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the program does not end ($what)"
        sleep 0.05
    done
    wait "$APP_PID"
    rc=$?
    APP_PID=""
    [ "$rc" -eq "$status" ] || fail "the program ended with status $rc, not $status ($what)"
}

# Answers every box the program shows (Evet or Tamam, the default button) until none comes for
# a second.
answer_boxes() {
    local quiet=0 id
    while [ "$quiet" -lt 10 ]; do
        id=$(find_windows . | while read -r w; do
            case "$(xdotool getwindowname "$w" 2>/dev/null)" in
            "TEVRAN PROGRAMI ("* | "") ;;
            *) echo "$w" ;;
            esac
        done | head -n 1)
        if [ -z "$id" ]; then
            quiet=$((quiet + 1))
            sleep 0.1
            continue
        fi
        quiet=0
        focus_window "$id"
        xdotool key --window "$id" Return 2>/dev/null || true
        sleep 0.3
    done
}
