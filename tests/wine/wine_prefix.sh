#!/usr/bin/env bash
# The private Wine prefix of a test run, under the build tree:
#   wine_prefix.sh up PREFIX COM1_LINK LOG   a fresh prefix whose COM1 is COM1_LINK, its server
#                                            and services running
#   wine_prefix.sh down PREFIX               its server (and with it every Wine process) stopped
# Wine's helper processes keep the standard streams of the command that started them, so
# everything Wine starts here writes to LOG: a test that reads a program's output through a pipe
# would otherwise wait for helpers that never end. Headless: DISPLAY is unset, and Wine is quiet.
set -euo pipefail
mode=${1:-}
prefix=${2:-}
[ -n "$prefix" ] || { echo "usage: $0 up PREFIX COM1_LINK LOG | down PREFIX" >&2; exit 2; }
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case "$mode" in
  down)
    if [ -d "$prefix" ]; then wineserver -k 2>/dev/null || true; fi
    ;;
  up)
    link=${3:?COM1 link missing}
    log=${4:?log file missing}
    if [ -d "$prefix" ]; then
      wineserver -k 2>/dev/null || true  # a server left by an earlier run of this prefix
      wineserver -w 2>/dev/null || true
      rm -rf "$prefix"
    fi
    mkdir -p "$prefix" "$(dirname "$link")"
    {
      wineboot -u
      # COM1 is our link, whatever serial devices the machine has. The device manager reads the
      # ports at start-up (and rewrites dosdevices/ by them), so the server starts once more.
      wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$link" /f
      # Windows 10, whatever this Wine's default: the programs' platform line is checked against it.
      wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d win10 /f
      wineserver -k
      wineserver -w
      # Kept running until "down": each program then starts in well under a second.
      wineserver -p
      wineboot
    } >"$log" 2>&1 </dev/null
    mapped=$(readlink "$prefix/dosdevices/com1" || true)
    if [ "$mapped" != "$link" ]; then
      echo "Wine's COM1 leads to '$mapped', not to $link; the log:" >&2
      cat "$log" >&2
      exit 1
    fi
    echo "Wine prefix $prefix ready, COM1 -> $link"
    ;;
  *)
    echo "usage: $0 up PREFIX COM1_LINK LOG | down PREFIX" >&2
    exit 2
    ;;
esac
