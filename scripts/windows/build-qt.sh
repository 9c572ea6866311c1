#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Builds the static Qt for Windows that TEVRAN.exe links, once per machine, from Debian's own
# qt6-base source package (the version of the machine's qt6-base-dev, whose moc, rcc and uic
# the build runs) with Debian's security fixes, and installs it under the cache folder.
#   scripts/windows/build-qt.sh          builds Qt unless the kept one was built the same way
#   scripts/windows/build-qt.sh --prefix prints where Qt is (or will be) installed
# Environment:
#   TEVRAN_CACHE    the cache folder (default ~/.cache/tevran)
#   TEVRAN_QT_JOBS  parallel jobs for the Qt build (default: the processors, at most 8)
# The deb-src list that apt reads for the source package lives in the cache folder as well;
# the machine's own apt configuration is read, never written.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
TOP=$(cd "$HERE/../.." && pwd)
CACHE=${TEVRAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tevran}
cpus=$(nproc 2>/dev/null || echo 2)
JOBS=${TEVRAN_QT_JOBS:-$((cpus < 8 ? cpus : 8))}
QT_VERSION=6.4.2
PREFIX=$CACHE/qt-$QT_VERSION-mingw64-static
TOOLCHAIN=$TOP/cmake/mingw64-toolchain.cmake

if [ "${1:-}" = --prefix ]; then
    echo "$PREFIX"
    exit 0
fi

# Only what TEVRAN needs: Core, Gui, Widgets, the Windows platform and style plugins, and
# Test, since the store's tests are built for Windows too. Every library Qt needs comes from
# its own bundled copy, so nothing else must be built for Windows first. The +dfsg source
# has no wintab header, hence no tablet events; INPUT_opengl=no is what turns OpenGL off
# (FEATURE_opengl=OFF alone leaves the dynamic OpenGL on).
QT_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_pkg_config=OFF
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_jpeg=OFF
)

log() { printf '%s build-qt: %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
die() {
    log "HATA: $*"
    exit 1
}

debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
case "$debian_version" in
$QT_VERSION+*) ;;
*) die "qt6-base-dev $QT_VERSION kurulu değil (bulunan: '${debian_version:-yok}'); scripts/setup.sh çalıştırın" ;;
esac
[ -x /usr/bin/x86_64-w64-mingw32-g++-posix ] || die "mingw-w64 derleyicisi yok; scripts/setup.sh --windows çalıştırın"

# What the kept install was built from: the source version, the options and the toolchain.
# When any of them changes, Qt is built anew.
recipe_id=$({
    echo "$debian_version"
    printf '%s\n' "${QT_OPTIONS[@]}"
    cat "$TOOLCHAIN"
} | sha256sum | cut -c1-16)
STAMP=$PREFIX/tevran-qt.stamp
upstream=${debian_version%-*}
orig=$CACHE/src/qt6-base_${upstream#*:}.orig.tar.xz
debian=$CACHE/src/qt6-base_${debian_version#*:}.debian.tar.xz

mkdir -p "$CACHE"
# Two builds started at once (two make runs) take turns; the second finds the first's Qt.
exec 9>"$CACHE/qt.lock"
flock 9
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$recipe_id" ]; then
    # A Qt kept from before its licences were gathered gets them now, with no new build.
    [ -d "$PREFIX/tevran-licences" ] ||
        bash "$HERE/licences.sh" "$PREFIX" "$orig" "$debian" "$debian_version" ||
        die "Qt'nin lisansları toplanamadı"
    exit 0
fi

WORK=$CACHE/qt-work
LOGS=$CACHE/logs
rm -rf "$WORK" "$PREFIX"
mkdir -p "$WORK" "$LOGS" "$CACHE/src"
t_start=$(date +%s)

# The source package, from the archives the machine's binary packages come from. apt checks
# the files against the archive's signed index.
fetch_source() {
    local apt=$CACHE/apt
    rm -rf "$apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed 's/^Types: *deb$/Types: deb-src/' "$f"
        echo
    done >"$apt/deb-src.sources"
    grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed 's/^deb /deb-src /' >"$apt/deb-src.list" || true
    [ -s "$apt/deb-src.sources" ] || [ -s "$apt/deb-src.list" ] ||
        die "apt kaynaklarında Debian arşivi bulunamadı"
    local A=(-o "Dir::Etc::SourceParts=$apt" -o "Dir::Etc::SourceList=$apt/deb-src.list"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    apt-get "${A[@]}" update -qq >"$LOGS/apt-update.log" 2>&1 ||
        die "apt-get update (kaynak listesi): $(tail -3 "$LOGS/apt-update.log")"
    (cd "$CACHE/src" && apt-get "${A[@]}" source --download-only "qt6-base=$debian_version") \
        >"$LOGS/source.log" 2>&1 || die "qt6-base kaynak paketi indirilemedi: $(tail -3 "$LOGS/source.log")"
}
if [ ! -f "$orig" ] || [ ! -f "$debian" ]; then
    log "qt6-base $debian_version kaynak paketi indiriliyor"
    fetch_source
fi

log "kaynak açılıyor, Debian'ın güvenlik yamaları uygulanıyor"
tar -xf "$orig" -C "$WORK"
tar -xf "$debian" -C "$WORK"
SRC=$WORK/qtbase-everywhere-src-$QT_VERSION
[ -d "$SRC" ] || die "$SRC yok"
# Debian's security fixes are the series' cve-* patches; the rest of the series is Debian's
# own packaging (paths, shared zstd, other processors) and does not apply to this build.
applied=0
while read -r patch _; do
    case "$patch" in cve-*) ;; *) continue ;; esac
    patch -d "$SRC" -p1 -s <"$WORK/debian/patches/$patch" || die "yama uygulanamadı: $patch"
    applied=$((applied + 1))
done <"$WORK/debian/patches/series"
[ "$applied" -gt 0 ] || die "Debian'ın yama dizisinde güvenlik yaması bulunamadı"
log "$applied güvenlik yaması uygulandı"

# Qt's own qt.toolchain.cmake loads this toolchain file by its absolute path, so the copy it
# names lives inside the install.
mkdir -p "$PREFIX"
cp "$TOOLCHAIN" "$PREFIX/mingw64-toolchain.cmake"

log "Qt yapılandırılıyor"
cmake -G Ninja -S "$SRC" -B "$WORK/build" \
    -DCMAKE_TOOLCHAIN_FILE="$PREFIX/mingw64-toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" "${QT_OPTIONS[@]}" \
    >"$LOGS/qt-configure.log" 2>&1 || die "Qt yapılandırılamadı; bkz. $LOGS/qt-configure.log"
grep -q '^QT_FEATURE_opengl:INTERNAL=OFF' "$WORK/build/CMakeCache.txt" || die "OpenGL kapanmadı"
grep -q '^QT_FEATURE_testlib:INTERNAL=ON' "$WORK/build/CMakeCache.txt" || die "QtTest açılmadı"
grep -qs 'set(CMAKE_CXX_COMPILER "/usr/bin/x86_64-w64-mingw32-g++-posix")' \
    "$WORK"/build/CMakeFiles/*/CMakeCXXCompiler.cmake ||
    die "Qt mingw-w64 dışında bir derleyiciyle yapılandırıldı"

log "Qt derleniyor ($JOBS iş)"
t_build=$(date +%s)
cmake --build "$WORK/build" --parallel "$JOBS" >"$LOGS/qt-build.log" 2>&1 ||
    die "Qt derlenemedi; bkz. $LOGS/qt-build.log"
log "Qt derlendi: $(($(date +%s) - t_build)) s"
cmake --install "$WORK/build" >"$LOGS/qt-install.log" 2>&1 || die "Qt kurulamadı"
for lib in lib/libQt6Core.a lib/libQt6Gui.a lib/libQt6Widgets.a lib/libQt6Test.a \
    plugins/platforms/libqwindows.a bin/qt-cmake; do
    [ -e "$PREFIX/$lib" ] || die "kurulumda $lib yok"
done

bash "$HERE/licences.sh" "$PREFIX" "$orig" "$debian" "$debian_version" ||
    die "Qt'nin lisansları toplanamadı"

rm -rf "$WORK"
echo "$recipe_id" >"$STAMP"
log "Qt hazır: $PREFIX ($(du -sh "$PREFIX" | cut -f1), toplam $(($(date +%s) - t_start)) s)"
