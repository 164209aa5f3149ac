#!/usr/bin/env bash
# check_setup.sh: scripts/setup, the step scripts/run and scripts/test take before they build,
# against stand-ins for dpkg-query, apt-get, sudo and id (DL_SETUP_TOOLS): which packages it finds
# missing, what it installs and how, and its one message and exit code 2 when it cannot install.
# Also that scripts/run and scripts/test stop there, before anything is built, and that the
# README names every package. Nothing on the machine is queried or changed.
# Ends with "N passed, N failed" and exit code 1 when a check failed.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
setup=$top/scripts/setup

passed=0
failed=0
# check WHAT COMMAND...: the command's exit code decides.
check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
# same EXPECTED ACTUAL: both texts equal; both shown when not.
same() {
  if [ "$1" = "$2" ]; then return 0; fi
  printf '  expected:\n%s\n  found:\n%s\n' "$(sed 's/^/    /' <<<"$1")" "$(sed 's/^/    /' <<<"$2")"
  return 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tools=$work/tools    # the stand-ins, each a script of its own
state=$work/state    # what they read and write
mkdir -p "$tools" "$state"

# dpkg-query -W -f='${Status}\n' PACKAGE: the status state/packages gives it ("PACKAGE STATUS"
# lines), or dpkg-query's own complaint and exit code 1 for a package it never heard of.
cat >"$tools/dpkg-query" <<EOF
#!/usr/bin/env bash
package=\${!#}
status=\$(sed -n "s/^\$package //p" "$state/packages")
if [ -z "\$status" ]; then
  echo "dpkg-query: no packages found matching \$package" >&2
  exit 1
fi
echo "\$status"
EOF
# apt-get [options] update|install PACKAGES: logged with DEBIAN_FRONTEND. state/archive says
# whether the archive answers (unreachable: exit code 100, as apt-get fails); state/install says
# whether an install puts the packages into state/packages (lies: it ends with 0 and does not).
cat >"$tools/apt-get" <<EOF
#!/usr/bin/env bash
echo "DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} apt-get \$*" >>"$state/log"
echo "(apt-get ran)"
words=()
while ((\$#)); do
  case \$1 in
    -o) shift 2 ;;
    -*) shift ;;
    *) words+=("\$1"); shift ;;
  esac
done
if [ "\$(cat "$state/archive")" = unreachable ]; then
  echo "E: Failed to fetch the package lists" >&2
  exit 100
fi
if [ "\${words[0]}" = install ] && [ "\$(cat "$state/install")" = works ]; then
  for package in "\${words[@]:1}"; do
    sed -i "/^\$package /d" "$state/packages"
    echo "\$package install ok installed" >>"$state/packages"
  done
fi
EOF
# sudo [VAR=value...] COMMAND...: state/sudo says whether it runs the command (yes) or refuses.
cat >"$tools/sudo" <<EOF
#!/usr/bin/env bash
echo "sudo \$*" >>"$state/log"
if [ "\$(cat "$state/sudo")" != yes ]; then
  echo "Sorry, user tester may not run sudo." >&2
  exit 1
fi
exec env "\$@"
EOF
cat >"$tools/id" <<EOF
#!/usr/bin/env bash
cat "$state/uid"
EOF
chmod +x "$tools"/*
all_tools=(dpkg-query apt-get sudo id)

# machine [OPTIONS] -- MISSING...: the stand-ins' machine, where every package of both lists is
# installed but MISSING. Options: --uid N (default 0, root), --without TOOL, --sudo refuses,
# --archive unreachable, --install lies, --status "PACKAGE STATUS" (another status line).
machine() {
  local uid=0 sudo=yes archive=reachable install=works without=() statuses=() tool
  while [ "$1" != -- ]; do
    case $1 in
      --uid) uid=$2 ;;
      --without) without+=("$2") ;;
      --sudo) sudo=$2 ;;
      --archive) archive=$2 ;;
      --install) install=$2 ;;
      --status) statuses+=("$2") ;;
    esac
    shift 2
  done
  shift
  : >"$state/log"
  : >"$state/packages"
  for package in "${test_packages[@]}"; do
    if ! printf '%s\n' "$@" | grep -qx -- "$package"; then
      echo "$package install ok installed" >>"$state/packages"
    fi
  done
  for line in "${statuses[@]}"; do
    sed -i "/^${line%% *} /d" "$state/packages"
    echo "$line" >>"$state/packages"
  done
  echo "$uid" >"$state/uid"
  echo "$sudo" >"$state/sudo"
  echo "$archive" >"$state/archive"
  echo "$install" >"$state/install"
  rm -rf "${work:?}/bin"
  mkdir "$work/bin"
  for tool in "${all_tools[@]}"; do
    if ! printf '%s\n' "${without[@]}" | grep -qx -- "$tool"; then
      ln -s "$tools/$tool" "$work/bin/$tool"
    fi
  done
}

# setup ARGS...: runs scripts/setup against the stand-ins; sets out, err and code.
setup() {
  code=0
  DL_SETUP_TOOLS=$work/bin "$setup" "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
# installed PACKAGE: the stand-ins' dpkg lists it as installed.
installed() { grep -qx "$1 install ok installed" "$state/packages"; }
log() { cat "$state/log"; }
# message WHO REASON PREFIX PACKAGES...: the one message for packages that cannot be installed.
message() {
  local who=$1 reason=$2 prefix=$3
  shift 3
  printf '%s\n' "$who: these packages are missing and could not be installed ($reason):" \
    "    $*" "Install them with the command below, then run $who again:" \
    "    ${prefix}apt-get update && ${prefix}apt-get install $*"
}
apt_options="-q -o DPkg::Lock::Timeout=300 -o Dpkg::Use-Pty=0"

printf '=== the lists\n'
# Every package missing and no apt-get: the message lists everything each command needs.
test_packages=()
machine --without apt-get --
setup run
read -ra run_packages <<<"$(sed -n 2p <<<"$err")"
setup test
read -ra test_packages <<<"$(sed -n 2p <<<"$err")"
check "scripts/run needs g++, cmake, make and nlohmann-json3-dev, and nothing else" \
  same "g++ cmake make nlohmann-json3-dev" "${run_packages[*]}"
check "scripts/test needs all of scripts/run's packages too" \
  same "${run_packages[*]}" "${test_packages[*]:0:${#run_packages[@]}}"
for package in libgtest-dev libbenchmark-dev scdoc clang g++-mingw-w64-x86-64-posix wine; do
  check "scripts/test needs $package" grep -qx -- "$package" < <(printf '%s\n' "${test_packages[@]}")
done
# The README lists both, scripts/test's past scripts/run's, each in one code span that may be
# folded over lines.
readme=$(tr -s '\n ' ' ' <"$top/README.md")
check "the README lists scripts/run's packages" grep -qF "\`${run_packages[*]}\`" <<<"$readme"
check "the README lists the packages scripts/test needs besides" \
  grep -qF "\`${test_packages[*]:${#run_packages[@]}}\`" <<<"$readme"

printf '\n=== nothing missing: nothing said, nothing installed\n'
for profile in run test; do
  machine --
  setup "$profile"
  check "$profile: exit code 0" same 0 "$code"
  check "$profile: prints nothing" same "" "$out$err"
  check "$profile: neither apt-get nor sudo runs" same "" "$(log)"
done

printf '\n=== as root: exactly the missing packages, said first, then installed\n'
machine -- nlohmann-json3-dev
setup run
check "exit code 0" same 0 "$code"
check "says which packages are missing and how they are installed, before apt-get runs" same \
  "scripts/run: these packages are missing: nlohmann-json3-dev
Installing them: apt-get update, then apt-get install -y --no-install-recommends nlohmann-json3-dev
(apt-get ran)
(apt-get ran)
scripts/run: the packages are installed." "$out"
check "apt-get update, then apt-get install of that package alone, noninteractive" same \
  "DEBIAN_FRONTEND=noninteractive apt-get $apt_options update
DEBIAN_FRONTEND=noninteractive apt-get $apt_options install -y --no-install-recommends nlohmann-json3-dev" "$(log)"
check "nlohmann-json3-dev is installed now" installed nlohmann-json3-dev

# A package removed but not purged ("deinstall ok config-files") is missing too; scripts/run
# needs none of the ones missing here.
machine --status "libbenchmark-dev deinstall ok config-files" -- scdoc libgtest-dev
setup run
check "scripts/run does not install what only scripts/test needs" same "0:" "$code:$(log)"
setup test
check "scripts/test: exit code 0" same 0 "$code"
check "scripts/test names the three missing packages in its list's order" \
  grep -qx "scripts/test: these packages are missing: libgtest-dev libbenchmark-dev scdoc" <<<"$out"
check "scripts/test installs those three and no other" grep -qx \
  "DEBIAN_FRONTEND=noninteractive apt-get $apt_options install -y --no-install-recommends libgtest-dev libbenchmark-dev scdoc" \
  "$state/log"
check "all three are installed now" eval "installed libgtest-dev && installed libbenchmark-dev && installed scdoc"

printf '\n=== not root: through sudo\n'
machine --uid 1000 -- make nlohmann-json3-dev
setup run
check "exit code 0" same 0 "$code"
check "says it installs through sudo" grep -qx \
  "Installing them: sudo apt-get update, then sudo apt-get install -y --no-install-recommends make nlohmann-json3-dev" \
  <<<"$out"
check "sudo runs apt-get update and apt-get install, which see DEBIAN_FRONTEND=noninteractive" same \
  "sudo DEBIAN_FRONTEND=noninteractive $work/bin/apt-get $apt_options update
DEBIAN_FRONTEND=noninteractive apt-get $apt_options update
sudo DEBIAN_FRONTEND=noninteractive $work/bin/apt-get $apt_options install -y --no-install-recommends make nlohmann-json3-dev
DEBIAN_FRONTEND=noninteractive apt-get $apt_options install -y --no-install-recommends make nlohmann-json3-dev" \
  "$(log)"
check "both are installed now" eval "installed make && installed nlohmann-json3-dev"

printf '\n=== cannot install: one message, exit code 2, nothing installed\n'
# name | machine options | missing packages | reason | prefix of the command it shows | what ran,
# each call's first two words, calls parted by ';'. What apt-get and sudo say goes before the
# message, which ends the output.
while IFS='|' read -r name options packages reason prefix expected_log; do
  ran=${expected_log:-nothing}
  expected_log=${expected_log//;/$'\n'}
  read -ra options <<<"$options"
  read -ra packages <<<"$packages"
  machine "${options[@]}" -- "${packages[@]}"
  setup run
  check "$name: exit code 2" same 2 "$code"
  check "$name: the message names the packages and the command" \
    same "$(message scripts/run "$reason" "$prefix" "${packages[@]}")" "$(tail -n 4 <<<"$err")"
  check "$name: what ran: $ran" same "$expected_log" "$(log | cut -d' ' -f1-2)"
  for package in "${packages[@]}"; do
    check "$name: $package is still missing" eval "! installed $package"
  done
done <<EOF
no apt-get|--without apt-get|cmake nlohmann-json3-dev|there is no apt-get here||
not root, no sudo|--uid 1000 --without sudo|nlohmann-json3-dev|this is not root, and sudo is not installed|sudo |
sudo refuses|--uid 1000 --sudo refuses|g++ nlohmann-json3-dev|sudo did not run apt-get|sudo |sudo DEBIAN_FRONTEND=noninteractive
archive unreachable|--archive unreachable|nlohmann-json3-dev|apt-get install failed: its messages above say why||DEBIAN_FRONTEND=noninteractive apt-get;DEBIAN_FRONTEND=noninteractive apt-get
not installed after all|--install lies|nlohmann-json3-dev|apt-get install ended, but dpkg does not list them as installed||DEBIAN_FRONTEND=noninteractive apt-get;DEBIAN_FRONTEND=noninteractive apt-get
EOF

printf '\n=== no dpkg-query: nothing checked, nothing installed\n'
machine --without dpkg-query -- nlohmann-json3-dev
setup run
check "exit code 0" same 0 "$code"
check "says that it checks nothing" same \
  "scripts/run: no dpkg-query here, so the packages it needs are not checked; cmake names a missing library." "$out"
check "neither apt-get nor sudo runs" same "" "$(log)"

printf '\n=== a wrong argument\n'
for argument in "" build; do
  machine -- nlohmann-json3-dev
  setup $argument
  check "scripts/setup ${argument:-(nothing)}: exit code 2 and the usage" \
    same "2:Usage: scripts/setup run|test" "$code:$err"
  check "scripts/setup ${argument:-(nothing)}: nothing installed" same "" "$(log)"
done

printf '\n=== scripts/run and scripts/test stop at the set-up, before anything is built\n'
# Stand-ins for the build tools first in PATH: whatever runs one of them has gone too far.
mkdir -p "$work/guard"
for program in cmake ctest cpack git clang-format; do
  printf '#!/bin/sh\necho "%s ran" >>"%s"\nexit 1\n' "$program" "$work/guarded" >"$work/guard/$program"
  chmod +x "$work/guard/$program"
done
for command in run test; do
  machine --uid 1000 --without sudo -- nlohmann-json3-dev
  : >"$work/guarded"
  code=0
  PATH=$work/guard:$PATH DL_SETUP_TOOLS=$work/bin timeout 60 env -u DL_FUZZ_SECONDS "$top/scripts/$command" \
    >"$work/out" 2>"$work/err" </dev/null || code=$?
  check "scripts/$command: exit code 2" same 2 "$code"
  check "scripts/$command: the set-up's message" \
    same "$(message "scripts/$command" "this is not root, and sudo is not installed" "sudo " nlohmann-json3-dev)" \
    "$(cat "$work/err")"
  check "scripts/$command: no build tool ran" same "" "$(cat "$work/guarded")"
done

echo
echo "$passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then exit 1; fi
