#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Checks what the install rules and the Debian package deliver, with the tools a
# distribution uses on them.
#   check-desktop.sh install <build> <version>        install into a temporary DESTDIR
#   check-desktop.sh package <build> <version>        build the .deb into a temporary folder
#   check-desktop.sh icon-files <desktop-folder>      the committed PNGs and .ico
#   check-desktop.sh window-icon <program>            the icon a window manager is given
#   check-desktop.sh screenshot <program> <png>       the metainfo's screenshot, of the window
#   check-desktop.sh installed-e2e <build> <helper>   debian/tests/e2e on an installed tree
#   check-desktop.sh reproducible <source>            two package builds give the same bytes
set -eu
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)

ID=org.tevran.Tevran
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file the install puts down, relative to the root; nothing else may appear.
expected_files() {
    cat <<LIST
usr/bin/tevran
usr/share/applications/$ID.desktop
usr/share/icons/hicolor/16x16/apps/$ID.png
usr/share/icons/hicolor/24x24/apps/$ID.png
usr/share/icons/hicolor/256x256/apps/$ID.png
usr/share/icons/hicolor/32x32/apps/$ID.png
usr/share/icons/hicolor/48x48/apps/$ID.png
usr/share/icons/hicolor/scalable/apps/$ID.svg
usr/share/doc/tevran/changelog.Debian.gz
usr/share/doc/tevran/changelog.gz
usr/share/doc/tevran/copyright
usr/share/man/man1/tevran.1.gz
usr/share/man/tr/man1/tevran.1.gz
usr/share/metainfo/$ID.metainfo.xml
LIST
}

compare_lists() { # what, expected file, actual file
    if ! diff -u "$2" "$3" >"$work/diff"; then
        cat "$work/diff" >&2
        fail "$1: the files differ from the expected list (- missing, + unexpected)"
    fi
}

# The entry's key=value lines, exactly as a menu reads them.
check_entry_keys() {
    for line in 'Type=Application' 'Name=TEVRAN' 'Exec=tevran' "Icon=$ID" 'Terminal=false' \
        'Categories=Office;Dictionary;'; do
        grep -qxF "$line" "$1" || fail "$1 lacks '$line'"
    done
    grep -q '^Comment=.' "$1" || fail "$1 has no Comment"
    grep -q '^Comment\[tr\]=.' "$1" || fail "$1 has no Comment[tr]"
}

# A manual page formats without a single warning, says where a menu launch finds the
# dictionary, and has an entry for every key of the program's F1 help and for adding, changing
# and deleting. The arguments after the page are its words for Down, typing, adding, changing
# and deleting.
check_man_page() { # page, words...
    page=$1
    shift
    # -k: the Turkish page is UTF-8, as its first line says; groff reads it through preconv.
    groff -k -man -Tutf8 -ww -z "$page" 2>"$work/groff" || fail "groff $page"
    if [ -s "$work/groff" ]; then
        cat "$work/groff" >&2
        fail "groff warns about $page"
    fi
    # shellcheck disable=SC2088 # the literal text, not a path
    grep -qF '~/TEVRAN.TXT' "$page" || fail "$page does not name ~/TEVRAN.TXT"
    groff -k -man -Tutf8 "$page" 2>/dev/null | col -bx >"$work/page"
    # An entry's tag starts its line, seven blanks in; redo has its two keys in one tag.
    for entry in F1 F3 F4 F5 Enter Delete Esc Ctrl+Z Ctrl+Y "$@"; do
        grep -qE "^ {7}$(echo "$entry" | sed 's/+/\\+/g')(,| |\$)" "$work/page" ||
            fail "$page has no entry for $entry"
    done
    grep -qE '^ {7}Ctrl\+Y.* Ctrl\+Shift\+Z$' "$work/page" ||
        fail "$page has no entry for Ctrl+Shift+Z"
}

check_installed() { # root version
    root=$1
    version=$2
    desktop_file=$root/usr/share/applications/$ID.desktop
    metainfo=$root/usr/share/metainfo/$ID.metainfo.xml
    doc=$root/usr/share/doc/tevran
    man=$work/tevran.1
    gzip -dc "$root/usr/share/man/man1/tevran.1.gz" >"$man" || fail "gzip -d tevran.1.gz"
    man_tr=$work/tevran.tr.1
    gzip -dc "$root/usr/share/man/tr/man1/tevran.1.gz" >"$man_tr" || fail "gzip -d tr/tevran.1.gz"

    desktop-file-validate "$desktop_file" || fail "desktop-file-validate $desktop_file"
    check_entry_keys "$desktop_file"

    appstreamcli validate --strict --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
    grep -qF "<launchable type=\"desktop-id\">$ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $ID.desktop"
    for tag in '<project_license>GPL-3.0-or-later</project_license>' \
        '<metadata_license>CC0-1.0</metadata_license>' '<developer_name>.' \
        '<url type="homepage">https://' '<url type="bugtracker">https://' \
        '<update_contact>[^<]*@' '<screenshot type="default">' '<image>https://[^<]*\.png<' \
        '<content_rating type="oars-1.1"' '<binary>tevran</binary>'; do
        grep -q "$tag" "$metainfo" || fail "the metainfo lacks $tag"
    done

    # The version is written once in the build; the histories must begin with it.
    newest=$(grep -o '<release version="[^"]*" date="[0-9-]*"' "$metainfo" | head -n 1)
    echo "$newest" | grep -qF "<release version=\"$version\"" ||
        fail "the metainfo's newest release is not $version: $newest"
    newest=$(gzip -dc "$doc/changelog.gz" | grep -m 1 '^TEVRAN [0-9]')
    case "$newest" in "TEVRAN $version ("*) ;; *) fail "changelog.gz begins with '$newest'" ;; esac
    newest=$(gzip -dc "$doc/changelog.Debian.gz" | head -n 1)
    case "$newest" in
    "tevran ($version) "*) ;;
    *) fail "changelog.Debian.gz begins with '$newest'" ;;
    esac
    for page in "$man" "$man_tr"; do
        grep -q "^\\.TH TEVRAN 1 \"[0-9-]*\" \"TEVRAN $version\"" "$page" ||
            fail "the manual page $(basename "$page") does not name TEVRAN $version"
    done

    # The licence in Debian's machine-readable form.
    grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        "$doc/copyright" || fail "the copyright file is not in the machine-readable format"
    grep -qxF 'License: GPL-3+' "$doc/copyright" || fail "the copyright file names no GPL-3+"

    check_man_page "$man" Down typing Adding Changing Deleting
    check_man_page "$man_tr" 'Aşağı ok' Yazarken Eklemek Değiştirmek Silmek
    # shellcheck disable=SC2088
    grep -qF '~/TEVRAN.TXT' "$metainfo" || fail "the metainfo does not name ~/TEVRAN.TXT"

    for n in 16 24 32 48 256; do
        size=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${n}x$n/apps/$ID.png")
        [ "$size" = "${n}x$n" ] || fail "the ${n}x$n icon is $size"
    done
}

work=$(mktemp -d)

# Where the search for a free display starts for an X server of our own. xvfb-run's own starts
# at :99, where every other run on the machine starts too, and a server shutting down there can
# take the socket of the one starting; so each check starts at a number drawn at random from a
# block far above the usual ones, at an odd place of its own (the end-to-end cases take the
# even ones), and xvfb-run moves on from a number that is taken.
own_display() {
    echo $((1000 + $(od -An -N2 -tu2 /dev/urandom) % 1400 * 20 + $1))
}
trap 'rm -rf "$work"' EXIT

case "${1:-}" in
install)
    build=$2
    root=$work/root
    DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "cmake --install"; }
    (cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
    expected_files | LC_ALL=C sort >"$work/expected"
    compare_lists "install into DESTDIR" "$work/expected" "$work/actual"
    [ -x "$root/usr/bin/tevran" ] || fail "usr/bin/tevran is not executable"
    check_installed "$root" "$3"
    ;;
package)
    build=$2
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "cpack"; }
    version=$3
    deb=$work/out/tevran_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || { ls "$work/out" >&2; fail "no $(basename "$deb")"; }

    [ "$(dpkg-deb --field "$deb" Package)" = tevran ] || fail "package name"
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
    [ "$(dpkg-deb --field "$deb" Section)" = text ] || fail "package section"
    [ "$(dpkg-deb --field "$deb" Priority)" = optional ] || fail "package priority"
    depends=$(dpkg-deb --field "$deb" Depends)
    echo "Depends: $depends"
    # The fonts by hand, the rest found by dpkg-shlibdeps; Qt's translations and its Wayland
    # platform recommended.
    for p in fonts-liberation libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
        echo "$depends" | tr ',' '\n' | grep -q "^ *$p\( \|$\)" || fail "Depends lacks $p"
    done
    [ "$(dpkg-deb --field "$deb" Recommends)" = "qt6-translations-l10n, qt6-wayland" ] ||
        fail "Recommends: $(dpkg-deb --field "$deb" Recommends)"

    # The package holds the installed files, owned by root, and nothing else.
    dpkg-deb --contents "$deb" >"$work/contents"
    awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort \
        >"$work/actual"
    expected_files | LC_ALL=C sort >"$work/expected"
    compare_lists "dpkg-deb --contents" "$work/expected" "$work/actual"
    awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$work/contents" ||
        fail "files not owned by root/root"

    dpkg-deb --extract "$deb" "$work/root"
    check_installed "$work/root" "$version"

    # What a distribution would reject: any error or warning of lintian. Its remaining
    # information tags are shown, not judged.
    lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1 ||
        { cat "$work/lintian" >&2; fail "lintian finds errors or warnings in the package"; }
    grep '^[A-Z]: ' "$work/lintian" || true
    # Debian 12's own C start-up files carry no control-flow protection marks, so no program
    # linked there can have them; every other hardening feature must be found.
    hardening-check --nocfprotection "$work/root/usr/bin/tevran" ||
        fail "hardening-check usr/bin/tevran"
    ;;
icon-files)
    dir=$2
    for n in 16 24 32 48 256; do
        size=$(identify -format '%wx%h' "$dir/icons/tevran-$n.png")
        [ "$size" = "${n}x$n" ] || fail "tevran-$n.png is $size"
    done
    # Each size twice: once with a 16-colour (4-bit) palette, once with 256 colours (8-bit);
    # then 256 pixels in full colour.
    identify -format '%wx%h %z\n' "$dir/tevran.ico" >"$work/actual"
    printf '%s\n' '16x16 4' '16x16 8' '24x24 4' '24x24 8' '32x32 4' '32x32 8' \
        '48x48 4' '48x48 8' '256x256 8' >"$work/expected"
    compare_lists "tevran.ico" "$work/expected" "$work/actual"
    # Every picture's corner is clear, the 4-bit ones' too: the disc stands on nothing.
    for n in 0 1 2 3 4 5 6 7 8; do
        corner=$(convert "$dir/tevran.ico[$n]" -format '%[fx:p{0,0}.a]' info:)
        [ "$corner" = 0 ] || fail "picture $n of tevran.ico has an opaque corner ($corner)"
    done
    ;;
window-icon)
    # The program runs in a temporary folder under its own X server.
    rm -rf "$work" # the run inside the server makes a folder of its own
    exec xvfb-run -n "$(own_display 1)" -a -s '-screen 0 1280x1024x24' \
        sh "$0" window-icon-shown "$2"
    ;;
window-icon-shown)
    cd "$work"
    "$2" >"$work/log" 2>&1 &
    pid=$!
    sizes=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --name '^TEVRAN PROGRAMI' 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ]; then
            sizes=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null |
                grep -ao 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ' || true)
            [ -n "$sizes" ] && break
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$sizes" ] || { cat "$work/log" >&2; fail "no window with an icon appeared"; }
    for n in 16 24 32 48; do
        echo "$sizes" | grep -qF "Icon ($n x $n)" || fail "the window's icon has no ${n}x$n: $sizes"
    done
    ;;
screenshot)
    # The window as a software centre shows it: 1280x720, a small dictionary, its first word chosen.
    rm -rf "$work" # the run inside the server makes a folder of its own
    exec xvfb-run -n "$(own_display 3)" -a -s '-screen 0 1280x720x24 -dpi 96' \
        sh "$0" screenshot-shown "$2" "$3"
    ;;
screenshot-shown)
    cd "$work"
    printf '%s\r\n' 'AĞAÇ	kök, gövde ve dallardan oluşan bitki	' \
        'ÇİÇEK	bitkinin tohum veren bölümü	' 'DEFTER	yazı yazmak için kâğıt	' \
        'KALEM	yazı aracı	kurşun kalem, dolma kalem' 'KALEM	düşünce, üslup	' \
        'KAPI	bir yere giriş	' 'ÖDEV	yapılması gereken iş	' \
        'SÖZLÜK	kelimeleri anlamlarıyla veren kitap	' 'ŞEKER	tatlı madde	' |
        iconv -f UTF-8 -t CP1254 >TEVRAN.TXT
    "$2" >"$work/log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --name '^TEVRAN PROGRAMI' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$work/log" >&2; fail "no window appeared"; }
    # Without a window manager the window is placed, not maximised: make it fill the screen.
    xdotool windowsize "$window" 1280 720 windowmove "$window" 0 0 windowfocus --sync "$window"
    sleep 0.5
    xdotool key Down
    sleep 1
    import -window "$window" "$3" || fail "import of the window"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    size=$(identify -format '%wx%h' "$3")
    [ "$size" = 1280x720 ] || fail "the screenshot is $size, not 1280x720"
    colours=$(identify -format '%k' "$3")
    [ "$colours" -gt 16 ] || fail "the screenshot has only $colours colours"
    echo "screenshot: $3"
    ;;
installed-e2e)
    # As autopkgtest runs it, against the program in an installed tree (stripped, as packaged).
    DESTDIR=$work/root cmake --install "$2" --prefix /usr --strip >"$work/log" 2>&1 ||
        { cat "$work/log" >&2; fail "cmake --install"; }
    E2E_CLOSEWINDOW=$3 sh "$SOURCE/debian/tests/e2e" "$work/root/usr/bin/tevran" ||
        fail "debian/tests/e2e against the installed tree"
    ;;
reproducible)
    # Two builds of only what the package holds, in two folders, the second under umask 002,
    # both with the project's domain set: the packages must be the same bytes, and no
    # placeholder address may be left in them.
    jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
    for build in "$work/first/build" "$work/second-place/build"; do
        mask=022
        [ "$build" = "$work/first/build" ] || mask=002
        (
            umask "$mask"
            unset SOURCE_DATE_EPOCH
            cmake -S "$2" -B "$build" -G Ninja -DBUILD_TESTING=OFF \
                -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DTEVRAN_DOMAIN=paket.test &&
                cmake --build "$build" -j "$jobs" --target tevran tevran_docs &&
                cd "$build" && cpack -G DEB
        ) >"$work/log" 2>&1 || { tail -n 40 "$work/log" >&2; fail "the build in $build"; }
    done
    one=$(ls "$work"/first/build/tevran_*.deb)
    two=$(ls "$work"/second-place/build/tevran_*.deb)
    if ! cmp "$one" "$two"; then
        for deb in "$one" "$two"; do
            dpkg-deb --contents "$deb" >"$deb.contents"
            dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./md5sums >"$deb.md5sums"
        done
        diff -u "$one.contents" "$two.contents" >&2 || true
        diff -u "$one.md5sums" "$two.md5sums" >&2 || true
        fail "two builds in two folders gave different packages"
    fi
    dpkg-deb --extract "$one" "$work/root"
    dpkg-deb --field "$one" >"$work/root/control"
    find "$work/root" -type f | while read -r file; do
        ! gzip -dcf "$file" | grep -q 'example\.org' || echo "$file"
    done >"$work/placeholders"
    [ ! -s "$work/placeholders" ] ||
        { cat "$work/placeholders" >&2; fail "example.org left in the package"; }
    grep -q '^Homepage: https://tevran.paket.test/$' "$work/root/control" ||
        fail "the package's homepage is not the domain set"
    echo "the same bytes: $(basename "$one") ($(stat -c %s "$one") bytes)"
    ;;
*)
    fail "usage: $0 install|package <build> <version> | icon-files <desktop-folder> | window-icon <program> | screenshot <program> <png> | installed-e2e <build> <helper> | reproducible <source>"
    ;;
esac
echo "OK: $1"
