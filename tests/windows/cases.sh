# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The cases of TEVRAN.exe under Wine, sourced by e2e.sh. Every expected file is written out
# byte for byte (Windows-1254, CR LF): Ç C7, Ö D6, Ş DE, İ DD, Ğ D0, ç E7, ğ F0, ı FD, ş FE.
#
# Where Wine is not Windows the cases look elsewhere: a rewrite under Wine gives the file the
# new version's creation time (Windows keeps the old one's), so no case compares creation
# times; Wine holds byte-range locks only against other locks, and TEVRAN's lock between two
# programs is a named mutex, which Wine keeps as Windows does.

# One run through every kind of step, each checked on the file's bytes: the list's Turkish
# order (Ç before D, where byte order puts D first), lower-case Turkish letters typed and
# upper-cased by Turkish rules ('i' is İ, not I), a deletion, a change, an addition, an undo.
case_edit() {
    # DAL / ÇAM / İĞNE / IŞIK / ÖRDEK / ODA, with details in Turkish.
    printf '%b' 'DAL\ta\xf0a\xe7 dal\xfd\t\r\n\xc7AM\ta\xf0a\xe7\t\r\n\xdd\xd0NE\tdiki\xfe\t\r\n' \
        'I\xdeIK\tayd\xfdnl\xfdk\t\r\n\xd6RDEK\tku\xfe\t\r\nODA\t\t\r\n' >TEVRAN.TXT
    start_program .
    open_main_window

    # Down takes the first word listed: ÇAM. Evet deletes it; the rewrite writes the letters in
    # their order, each letter's lines in the file's.
    keys Down Delete
    answer_box UYARI Return
    printf '%b' 'DAL\ta\xf0a\xe7 dal\xfd\t\r\nI\xdeIK\tayd\xfdnl\xfdk\t\r\n' \
        '\xdd\xd0NE\tdiki\xfe\t\r\nODA\t\t\r\n\xd6RDEK\tku\xfe\t\r\n' >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "the first word in Turkish order (ÇAM) was not the one deleted"

    # 'iğne' is typed in lower case and becomes İĞNE; its first detail is replaced (Evet).
    keys F3
    type_text "iğne"
    keys Down Tab Tab ctrl+a
    type_text "iplik deliği"
    keys Tab Tab Tab space
    answer_box UYARI Return
    printf '%b' 'DAL\ta\xf0a\xe7 dal\xfd\t\r\nI\xdeIK\tayd\xfdnl\xfdk\t\r\n' \
        '\xdd\xd0NE\tiplik deli\xf0i\t\r\nODA\t\t\r\n\xd6RDEK\tku\xfe\t\r\n' >"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "İĞNE was not changed as typed"
    cp "$EXPECTED" "$WORK/changed"

    # The word box upper-cases too: 'şeftali' is ŞEFTALİ, appended as one line.
    # Text1 -> Tümünü göster -> Text2 -> List1 -> Text3
    keys F3 Tab Tab Tab Tab
    type_text "şeftali"
    keys Return
    type_text "meyve çeşidi"
    keys Return Return space
    printf '%b' '\xdeEFTAL\xdd\tmeyve \xe7e\xfeidi\t\r\n' >>"$EXPECTED"
    wait_file_bytes TEVRAN.TXT "$EXPECTED" "ŞEFTALİ was not appended as typed"

    # Undo takes the addition back (Evet): the file is as it was after the change.
    keys ctrl+z
    answer_box UYARI Return
    wait_file_bytes TEVRAN.TXT "$WORK/changed" "the undone addition is still in TEVRAN.TXT"

    keys Escape
    wait_program_exit 10
    wait_file_bytes TEVRAN.TXT "$WORK/changed" "TEVRAN.TXT changed when the program ended"
    expect_only_dictionary
}

# A rewrite cut short by the end of the process (TerminateProcess on Windows, SIGKILL of the
# Wine process here) leaves the old file or the new one, never a mix, at whatever moment it
# comes; the next start removes what the cut rewrite left beside the file. What a power loss
# does to a real disk's cache no kill of a process under Wine shows.
case_kill() {
    [ -n "${TEVRAN_GENDICT:-}" ] || fail "TEVRAN_GENDICT names no gendict.exe"
    # A million entries (58 MiB), as large a dictionary as TEVRAN is made for.
    "$WINE" "$TEVRAN_GENDICT" 1000000 TEVRAN.TXT >/dev/null 2>&1 || fail "gendict.exe failed"
    cp TEVRAN.TXT "$WORK/old"

    # The deletion carried through once, for the new file's bytes.
    start_program .
    open_main_window
    keys Down Delete
    answer_box UYARI Return
    local start=$(now_ms) deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while cmp -s TEVRAN.TXT "$WORK/old"; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the deletion was not written"
        sleep 0.1
    done
    note "the rewrite was in place $(($(now_ms) - start)) ms after Evet"
    wait_file_settled TEVRAN.TXT
    cp TEVRAN.TXT "$WORK/new"
    keys Escape
    wait_program_exit 20

    local delay outcome seen=""
    for delay in 0 0.5 1 1.5 2 3; do
        cp "$WORK/old" TEVRAN.TXT
        start_program .
        open_main_window
        keys Down Delete
        wait_window '^UYARI$' 'the "UYARI" box'
        focus_window "$FOUND_WINDOW"
        keys Return
        sleep "$delay"
        kill -KILL "$APP_PID"
        wait "$APP_PID" 2>/dev/null
        APP_PID=""
        if cmp -s TEVRAN.TXT "$WORK/old"; then
            outcome=old
            # A new version beside it shows that the kill came in the middle of writing it.
            ls -A | grep -qvx TEVRAN.TXT && outcome="old+cut" 
        elif cmp -s TEVRAN.TXT "$WORK/new"; then
            outcome=new
        else
            fail "killed ${delay} s into the rewrite, TEVRAN.TXT is neither the old file nor the new"
        fi
        seen="$seen ${delay}s:$outcome"
    done
    note "killed during the rewrite:$seen"

    start_program .
    open_main_window
    keys Escape
    wait_program_exit 20
    expect_only_dictionary
}

# The installer, silently, as an administrator would run it: the program under Program Files,
# the shortcuts for every user, the entry in "Uygulamalar ve Özellikler", nothing of a user's;
# the program started from its Start-menu shortcut makes Documents\TEVRAN and keeps its
# dictionary there, writing nothing beside itself; neither the installer nor the uninstaller
# replaces a running TEVRAN; an upgrade and the removal leave the dictionary as it is.
# PROGRAM is the installer here.
case_installer() {
    local user=${USER:-$(id -un)} key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TEVRAN'
    local pf="$WIN_C/Program Files/TEVRAN" profile="$WIN_C/users/$user"
    local menu="$WIN_C/ProgramData/Microsoft/Windows/Start Menu/Programs/TEVRAN.lnk"
    local desktop="$WIN_C/users/Public/Desktop/TEVRAN.lnk" docs="$profile/Documents/TEVRAN"
    # What an earlier, failed run may have left.
    rm -rf "$pf" "$docs" "$menu" "$desktop"
    "$WINE" reg delete "$key" /f >/dev/null 2>&1

    "$WINE" "$PROGRAM" /S >"$WORK/setup.log" 2>&1 || fail "the installer failed"
    [ -f "$pf/TEVRAN.exe" ] && [ -f "$pf/Kaldır.exe" ] || fail "the program is not under Program Files"
    [ -f "$menu" ] || fail "no Start-menu shortcut"
    [ -f "$desktop" ] || fail "no desktop shortcut"
    [ ! -e "$docs" ] || fail "the installer made the user's Documents\\TEVRAN"
    local entry
    for entry in "DisplayName=TEVRAN" "DisplayVersion=1.00" "Publisher=TEVRAN"; do
        "$WINE" reg query "$key" /v "${entry%%=*}" 2>/dev/null | tr -d '\r' |
            grep -qE "${entry%%=*} +REG_SZ +${entry#*=}\$" ||
            fail "the uninstall entry has no ${entry%%=*} ${entry#*=}"
    done

    # As a user starts it: through the shortcut, which names Documents\TEVRAN as the folder to
    # start in. start.exe returns at once; the program is found by its window.
    "$WINE" start 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\TEVRAN.lnk' \
        >"$WORK/tevran.log" 2>&1
    local deadline=$(($(now_ms) + E2E_WAIT * 1000)) id=""
    until id=$(find_windows '^TEVRAN PROGRAMI \(YAZAN; ') && [ -n "$id" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the installed program did not open its window"
        sleep 0.2
    done
    APP_PID=$(xdotool getwindowpid "$id")
    open_main_window
    keys Tab Tab Tab Tab
    type_text "kitap"
    keys Return
    type_text "okunacak şey"
    keys Return Return space
    # KİTAP / okunacak şey
    printf '%b' 'K\xddTAP\tokunacak \xfeey\t\r\n' >"$EXPECTED"
    wait_file_bytes "$docs/TEVRAN.TXT" "$EXPECTED" "the installed program did not write Documents\\TEVRAN\\TEVRAN.TXT"
    # While it runs, the installer and the uninstaller stop (a silent run with exit code 2)
    # and leave it as it is.
    local status
    "$WINE" "$PROGRAM" /S >>"$WORK/setup.log" 2>&1
    status=$?
    [ "$status" = 2 ] || fail "the installer over a running TEVRAN ended with $status, not 2"
    # _?= runs the uninstaller in place, not from a copy in the temporary folder, so that its
    # end is this command's (its exit code does not reach Wine's).
    "$WINE" 'C:\Program Files\TEVRAN\Kaldır.exe' /S '_?=C:\Program Files\TEVRAN' \
        >>"$WORK/setup.log" 2>&1
    [ -f "$pf/TEVRAN.exe" ] && [ -f "$pf/Kaldır.exe" ] ||
        fail "the uninstaller removed a running TEVRAN"
    program_running || fail "the installer or the uninstaller ended the running TEVRAN"
    focus_window "$MAIN_WINDOW"
    # Started by start.exe, the program is no child of this shell: its end is watched for.
    keys Escape
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while program_running; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the installed program did not end on Esc"
        sleep 0.1
    done
    APP_PID=""
    [ "$(ls -A "$pf" | LC_ALL=C sort | tr '\n' ' ')" = "Kaldır.exe LISANSLAR TEVRAN.exe " ] ||
        fail "something was written under Program Files: $(ls -A "$pf")"
    # Double-clicked in Explorer, the program starts in its own folder under Program Files,
    # where a user cannot make TEVRAN.TXT: it keeps the dictionary in Documents\TEVRAN all the
    # same, and F1 says where, as Windows writes a path, and why.
    (cd "$pf" && exec "$WINE" "$pf/TEVRAN.exe") >"$WORK/tevran.log" 2>&1 &
    APP_PID=$!
    open_main_window
    keys Tab Tab Tab Tab
    type_text "defter"
    keys Return
    type_text "yazı"
    keys Return Return space
    # DEFTER / yazı, after KİTAP
    printf '%b' 'DEFTER\tyaz\xfd\t\r\n' >>"$EXPECTED"
    wait_file_bytes "$docs/TEVRAN.TXT" "$EXPECTED" \
        "started in its installed folder, the program did not write Documents\\TEVRAN\\TEVRAN.TXT"
    keys F1
    wait_window '^TEVRAN PROGRAMI$' "the help box"
    local box=$FOUND_WINDOW
    focus_window "$box"
    keys ctrl+c
    wait_clipboard_line 'Sözlük dosyası: C:\users\'"$user"'\Documents\TEVRAN\TEVRAN.TXT' \
        "the help does not give the dictionary's path as Windows writes it"
    wait_clipboard_line "TEVRAN kurulduğu klasörden başlatıldı; orada dosya yazılamadığından sözlük, kısayollarda olduğu gibi, Belgeler klasöründeki TEVRAN klasöründedir. Başka bir klasördeki sözlük için TEVRAN'ı o klasörden başlatın." \
        "the help does not say why the dictionary is in Documents\\TEVRAN"
    keys Return
    wait_window_gone "$box" "the help box"
    focus_window "$MAIN_WINDOW"
    keys Escape
    wait_program_exit 20
    [ "$(ls -A "$pf" | LC_ALL=C sort | tr '\n' ' ')" = "Kaldır.exe LISANSLAR TEVRAN.exe " ] ||
        fail "the program started in its folder wrote there: $(ls -A "$pf")"

    # The licences beside the program, as the build gathered them.
    diff -r "$pf/LISANSLAR" "$(dirname "$PROGRAM")/LISANSLAR" >&2 ||
        fail "LISANSLAR under Program Files is not the build's"

    # An upgrade over the installed program.
    "$WINE" "$PROGRAM" /S >>"$WORK/setup.log" 2>&1 || fail "the installer failed over the installed program"
    cmp -s "$docs/TEVRAN.TXT" "$EXPECTED" || fail "the upgrade touched TEVRAN.TXT"

    # The uninstaller copies itself to the temporary folder and returns at once.
    "$WINE" 'C:\Program Files\TEVRAN\Kaldır.exe' /S >"$WORK/uninstall.log" 2>&1 ||
        fail "the uninstaller failed"
    deadline=$(($(now_ms) + E2E_WAIT * 1000))
    while [ -e "$pf" ]; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "the program folder is still there: $(ls -A "$pf")"
        sleep 0.2
    done
    [ ! -e "$menu" ] && [ ! -e "$desktop" ] || fail "a shortcut was left behind"
    if "$WINE" reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry was left behind"; fi
    cmp -s "$docs/TEVRAN.TXT" "$EXPECTED" || fail "the removal touched TEVRAN.TXT"
    [ "$(ls -A "$docs")" = TEVRAN.TXT ] || fail "Documents\\TEVRAN holds more than the dictionary"
    rm -rf "$docs"
}

# Every path the program hands to Windows from its start to its end, as Wine's +file channel
# names them, lies in the program's folder, the dictionary's folder, the user's own profile or
# Windows' (and Wine's) own folders: the static Qt inside the program keeps the folders it was
# built in as its own, and a folder of that name on the drive can be made by anyone. Folders on
# the way to those are looked at, not opened, and are allowed by name.
case_paths() {
    local user=${USER:-$(id -un)} trace=$WORK/paths.log
    # Only the lines that name a path are kept: the whole channel runs to megabytes a second.
    (export WINEDEBUG=+file && exec "$WINE" "$PROGRAM" \
        2> >(grep -aE 'trace:file:(RtlDosPathNameToNtPathName_U_WithStatus|NtCreateFile) ' \
            >"$trace")) >"$WORK/tevran.log" &
    APP_PID=$!
    open_main_window
    keys Escape
    wait_program_exit 20
    sleep 0.5

    local program_dir dict_dir
    program_dir=$(windows_path "$(dirname "$PROGRAM")")
    dict_dir=$(windows_path "$PWD")
    # L"\\??\\Z:\\a\\b" -> Z:\a\b
    sed -n 's/^[^"]*L"\([^"]*\)".*/\1/p' "$trace" |
        sed 's/\\\\/\\/g; s/^\\??\\//; s/^\\\\?\\//' | LC_ALL=C sort -u >"$WORK/paths"
    grep -qixF "$dict_dir\\TEVRAN.TXT" "$WORK/paths" ||
        fail "the trace does not name the dictionary; Wine's +file channel may have changed"

    local ancestors=() dir
    for dir in "$program_dir" "$dict_dir"; do
        while [ -n "$dir" ]; do
            ancestors+=("${dir,,}")
            case $dir in *\\*) dir=${dir%\\*} ;; *) dir="" ;; esac
        done
    done
    local path lower others="" a allowed
    while IFS= read -r path; do
        lower=${path,,}
        # Names within a folder already named, pipes and devices.
        case $lower in [a-z]:\\* | [a-z]: | \\[!\\]*) ;; *) continue ;; esac
        allowed=""
        case $lower in
        "${program_dir,,}\\"* | "${dict_dir,,}\\"* | c:\\windows | c:\\windows\\* | \
            "c:\\users\\${user,,}" | "c:\\users\\${user,,}\\"* | [a-z]:\\ | \
            z:\\usr\\share\\wine\\* | z:\\usr\\lib\\wine\\* | \
            z:\\usr\\lib\\x86_64-linux-gnu\\wine\\*)
            allowed=1 ;;
        # Qt's logging rules for every user of the machine, read after the user's own.
        c:\\programdata\\qtproject\\qtlogging.ini) allowed=1 ;;
        esac
        for a in "${ancestors[@]}"; do [ "$lower" = "$a" ] && allowed=1; done
        [ -n "$allowed" ] || others="$others  $path"$'\n'
    done <"$WORK/paths"
    [ -z "$others" ] || fail "the program looked for files outside its own folders:"$'\n'"$others"
    note "$(wc -l <"$WORK/paths") paths named, every one in the program's own folders"
}
