#!/usr/bin/env bash
# check_packages.sh [BUILD] [WINDOWS_BUILD]: checks what the project installs, and the two packages
# that scripts/package makes. BUILD (default build/) is a Linux build tree whose programs are
# built, WINDOWS_BUILD (default build-win/) the mingw-w64 tree; a tree that is not there yet is set
# up and built. Each tree's install_facts.sh (written by CMake from its one list of installed
# programs) says which programs, manual pages and documents go where, and each is checked:
#   0. configure without GoogleTest and Google Benchmark: with the tests and the benchmarks off it
#      succeeds (as scripts/run configures; scripts/package then builds the programs that way),
#      and with either on, or without the JSON library, it stops naming the Debian package to
#      install and the option that goes without it;
#   1. `cmake --install BUILD` into a temporary DESTDIR: every file where the rules put it; the
#      installed programs' help (download /? ends with 0 and shows the usage text); every manual
#      page renders with man -l without a warning;
#   2. the Debian package: its contents, its control fields, Depends as dpkg-shlibdeps computes it,
#      lintian without errors or unexplained warnings; then, as root only, dpkg -i, the programs'
#      help from /usr/bin, dpkg -r, and nothing of it left in /usr/bin;
#   3. the Windows zip: the programs and README.txt with CR LF line ends; each .exe imports only
#      system DLLs.
# Ends with "N passed, N failed" and exit code 1 when a check failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
build=$(realpath -m "${1:-build}")
winbuild=$(realpath -m "${2:-build-win}")
jobs=$(nproc 2>/dev/null || echo 2)

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "ok: $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}
# check WHAT COMMAND...: the command's exit code decides.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
  echo
  echo "$passed passed, $failed failed"
  if [ "$failed" -eq 0 ]; then exit 0; fi
  exit 1
}

work=$(mktemp -d)
installed_by_us=""
cleanup() {
  # A package this run installed does not stay behind, whatever stopped the run.
  if [ -n "$installed_by_us" ]; then dpkg -r download >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The help of each program, and a text that its help shows. download pauses for Enter after the
# usage text; standard input at its end ends that pause at once.
help_args() {
  case $1 in
    download) echo "/?" ;;
    *) echo "--help" ;;
  esac
}
help_text() {
  case $1 in
    download) echo "download /[Option1] /[Option2]... /[OptionN]" ;;
    libinfo) echo "--com" ;;
    *) echo "Usage: $1" ;;
  esac
}
# shows_help PROGRAM PATH: exit code 0 and the help text on standard output, within 30 s.
shows_help() {
  local program=$1 path=$2 out code=0
  out=$(timeout 30 "$path" "$(help_args "$program")" </dev/null 2>&1) || code=$?
  if [ "$code" -ne 0 ]; then
    echo "  $path $(help_args "$program") ended with exit code $code"
    return 1
  fi
  grep -qF -- "$(help_text "$program")" <<<"$out" || {
    echo "  $path $(help_args "$program") did not show '$(help_text "$program")'"
    return 1
  }
}
# renders_cleanly PAGE VERSION: man -l renders it at 80 columns without a warning, with the
# version in its footer.
renders_cleanly() {
  local page=$1 version=$2 warnings text
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$warnings" | sed 's/^/  /'
    return 1
  fi
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  grep -q "^NAME" <<<"$text" && grep -q "download $version" <<<"$text"
}

step() { printf '\n=== %s\n' "$*"; }

step "configure without the libraries only the tests and the benchmarks need"
# One scratch tree, configured again for each case: cmake's checks of the compiler run once.
# configure_says WHAT PACKAGE OPTION [cmake options...]: configure fails, and its message names
# PACKAGE and OPTION (none: no option goes without it).
scratch=$work/configure
without_libraries=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  --no-warn-unused-cli)
configure_says() {
  local what=$1 package=$2 option=$3 message
  shift 3
  if cmake -S . -B "$scratch" "$@" >/dev/null 2>"$work/configure.err"; then
    fail "$what: configure stops"
    return
  fi
  message=$(tr -s '\n ' ' ' <"$work/configure.err")
  check "$what: configure stops, naming the package $package${option:+ and $option}" \
    eval 'grep -qF "$package" <<<"$message" && grep -qF -- "$option" <<<"$message"'
}
if cmake -S . -B "$scratch" -DBUILD_TESTING=OFF -DDL_BENCH=OFF "${without_libraries[@]}" \
  >/dev/null 2>"$work/configure.err"; then
  pass "tests and benchmarks off: configure succeeds without GoogleTest and Google Benchmark"
else
  cat "$work/configure.err"
  fail "tests and benchmarks off: configure succeeds without GoogleTest and Google Benchmark"
fi
configure_says "the tests without GoogleTest" libgtest-dev -DBUILD_TESTING=OFF \
  -DBUILD_TESTING=ON -DDL_BENCH=OFF "${without_libraries[@]}"
configure_says "the benchmarks without Google Benchmark" libbenchmark-dev -DDL_BENCH=OFF \
  -DBUILD_TESTING=OFF -DDL_BENCH=ON "${without_libraries[@]}"
configure_says "the programs without nlohmann/json" nlohmann-json3-dev "" \
  -DBUILD_TESTING=OFF -DDL_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON --no-warn-unused-cli

# A tree that is not there yet is set up as scripts/test sets it up, and only what is installed is
# built.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ ! -f "$winbuild/CMakeCache.txt" ]; then
  cmake -S . -B "$winbuild" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# shellcheck source=/dev/null
source "$build/install_facts.sh"
version=$DL_VERSION
targets=("${DL_PROGRAMS[@]}" changelog)
if [ ${#DL_MAN_PAGES[@]} -gt 0 ]; then targets+=(man_pages); fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

step "cmake --install $build into a temporary DESTDIR, prefix /usr"
dest=$work/dest
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
for program in "${DL_PROGRAMS[@]}"; do
  path=$dest/usr/$DL_BIN_DIR/$program
  check "$program installed in /usr/$DL_BIN_DIR" test -x "$path"
  check "the installed $program $(help_args "$program") shows its help" shows_help "$program" "$path"
  check "$program has a manual page" test -f "$dest/usr/$DL_MAN_DIR/man1/$program.1.gz"
done
for page in "${DL_MAN_PAGES[@]}"; do
  path=$dest/usr/$DL_MAN_DIR/$page
  check "manual page $page installed in /usr/$DL_MAN_DIR" test -f "$path"
  check "man -l renders $page without a warning, version $version in it" \
    renders_cleanly "$path" "$version"
done
for doc in "${DL_DOCS[@]}"; do
  check "$doc installed in /usr/$DL_DOC_DIR" test -f "$dest/usr/$DL_DOC_DIR/$doc"
done
changelog_version=$(zcat "$dest/usr/$DL_DOC_DIR/changelog.gz" 2>/dev/null | sed -n '1s/^download (\([^)]*\)).*/\1/p')
check "the changelog's latest entry is version $version (found '$changelog_version')" \
  test "$changelog_version" = "$version"
# Anything installed that the facts do not name would go unchecked.
unnamed=$(cd "$dest/usr" && find . -type f | sed 's|^\./||' | while read -r file; do
  case $file in
    "$DL_BIN_DIR"/* | "$DL_MAN_DIR"/* | "$DL_DOC_DIR"/*) ;;
    *) echo "$file" ;;
  esac
done)
check "nothing installed outside /usr/$DL_BIN_DIR, /usr/$DL_MAN_DIR and /usr/$DL_DOC_DIR${unnamed:+: }$unnamed" \
  test -z "$unnamed"

step "scripts/package: the Debian package and the Windows zip"
if ! scripts/package >"$work/package.log" 2>&1; then
  tail -30 "$work/package.log"
  fail "scripts/package makes both packages"
  finish
fi
deb=$(sed -n 's/^Debian package: //p' "$work/package.log")
zip=$(sed -n 's/^Windows zip: *//p' "$work/package.log")
pass "scripts/package makes both packages"
echo "  $deb"
echo "  $zip"

step "the Debian package"
# shellcheck source=/dev/null
source build-package/install_facts.sh
arch=$(dpkg --print-architecture)
check "its name is download_${version}_$arch.deb" test "$(basename "$deb")" = "download_${version}_$arch.deb"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for program in "${DL_PROGRAMS[@]}"; do
  check "it holds /usr/$DL_BIN_DIR/$program" grep -qx "/usr/$DL_BIN_DIR/$program" "$work/contents"
done
for page in "${DL_MAN_PAGES[@]}"; do
  check "it holds /usr/$DL_MAN_DIR/$page" grep -qx "/usr/$DL_MAN_DIR/$page" "$work/contents"
done
for doc in "${DL_DOCS[@]}"; do
  check "it holds /usr/$DL_DOC_DIR/$doc" grep -qx "/usr/$DL_DOC_DIR/$doc" "$work/contents"
done
field() { dpkg-deb -f "$deb" "$1"; }
check "Package: download" test "$(field Package)" = download
check "Version: $version" test "$(field Version)" = "$version"
check "Maintainer: a name and an address ($(field Maintainer))" \
  grep -qE '^[^<]+ <[^@> ]+@[^> ]+>$' <<<"$(field Maintainer)"
check "Section: utils" test "$(field Section)" = utils
check "Architecture: $arch" test "$(field Architecture)" = "$arch"
check "Description: a summary line and a longer text" \
  test -n "$(field Description | head -1)" -a "$(field Description | wc -l)" -gt 3
# Depends as dpkg-shlibdeps computes it from the packaged programs, here and now.
mkdir -p "$work/shlibdeps/debian"
touch "$work/shlibdeps/debian/control"
dpkg-deb -x "$deb" "$work/shlibdeps/root"
computed=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O root/usr/bin/* 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
check "Depends: what the programs need ($(field Depends))" \
  test -n "$computed" -a "$(field Depends)" = "$computed"
check "Depends names the C library" grep -q "libc6 (>=" <<<"$(field Depends)"

# lintian: no error, and no warning but these, kept on purpose:
#   copyright-without-copyright-notice: lintian wants years in the notice; the holder's notice,
#     as the program's banner prints it, has none, and the years are the holder's to state.
kept_warnings=copyright-without-copyright-notice
if lintian --fail-on error,warning --suppress-tags "$kept_warnings" "$deb" >"$work/lintian" 2>&1; then
  pass "lintian: no error, no warning but the ones kept ($kept_warnings)"
else
  fail "lintian: no error, no warning but the ones kept ($kept_warnings)"
fi
sed 's/^/  /' "$work/lintian"

step "the Debian package on this machine: dpkg -i, the programs' help, dpkg -r"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing the package needs root (CI runs as root); not checked here"
elif dpkg-query -W -f='${Status}' download 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a download package is installed on this machine already; it is left alone"
else
  # Another apt or dpkg on this machine may hold the lock for a while: wait, within bounds.
  for _ in $(seq 1 60); do
    if dpkg -i "$deb" >"$work/dpkg" 2>&1; then
      installed_by_us=yes
      break
    fi
    grep -q "lock" "$work/dpkg" || break
    sleep 5
  done
  if [ -z "$installed_by_us" ]; then
    cat "$work/dpkg"
    fail "dpkg -i installs the package"
  else
    pass "dpkg -i installs the package"
    for program in "${DL_PROGRAMS[@]}"; do
      check "the installed /usr/bin/$program shows its help" shows_help "$program" "/usr/bin/$program"
    done
    # Some systems keep dpkg from installing manual pages at all (path-exclude in dpkg.cfg.d).
    if grep -rqs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d; then
      echo "skipped: dpkg on this machine installs no manual pages (path-exclude)"
    else
      check "man finds the page of download" \
        test "$(man -w download 2>/dev/null)" = /usr/share/man/man1/download.1.gz
    fi
    if dpkg -r download >"$work/dpkg" 2>&1; then
      installed_by_us=""
      pass "dpkg -r removes the package"
    else
      cat "$work/dpkg"
      fail "dpkg -r removes the package"
    fi
    left=$(grep '^/usr/bin/.' "$work/contents" | while read -r file; do
      if [ -e "$file" ]; then echo "$file"; fi
    done)
    check "nothing of it is left in /usr/bin${left:+: }$left" test -z "$left"
    check "nothing of it is left in /usr/share/doc/download" test ! -e /usr/share/doc/download
  fi
fi

step "the Windows zip"
# shellcheck source=/dev/null
source "$winbuild/install_facts.sh"
folder=download-$version-win64
check "its name is $folder.zip" test "$(basename "$zip")" = "$folder.zip"
unzip -q "$zip" -d "$work/zip"
for program in "${DL_PROGRAMS[@]}"; do
  check "it holds $folder/$program.exe" test -f "$work/zip/$folder/$program.exe"
done
readme=$work/zip/$folder/README.txt
check "it holds $folder/README.txt" test -f "$readme"
if [ -f "$readme" ]; then
  check "README.txt: every line ends in CR LF" test "$(grep -c $'\r$' "$readme")" -eq "$(wc -l <"$readme")" -a "$(tail -c 2 "$readme" | od -An -c | tr -d ' ')" = '\r\n'
  check "README.txt: the title names version $version" grep -q "^download $version for Windows"$'\r$' "$readme"
  for program in "${DL_PROGRAMS[@]}"; do
    check "README.txt names $program.exe" grep -qF "$program.exe" "$readme"
  done
fi
exes=()
for program in "${DL_PROGRAMS[@]}"; do exes+=("$work/zip/$folder/$program.exe"); done
check "each .exe imports only system DLLs" \
  tests/wine/system_dlls_only.sh x86_64-w64-mingw32-objdump "${exes[@]}"

finish
