#!/usr/bin/env bash
# system_dlls_only.sh OBJDUMP PROGRAM.exe...: each program imports only DLLs that every Windows
# system has (linked with -static, it needs no libstdc++-6.dll or libwinpthread-1.dll beside it):
# the kernel, the C runtime, and the registry's advapi32 that the port listing reads.
set -euo pipefail
objdump=$1
shift
status=0
for exe in "$@"; do
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  if [ -z "$dlls" ]; then
    echo "$exe: no imports found" >&2
    status=1
    continue
  fi
  while read -r dll; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | advapi32.dll) ;;
      *) echo "$exe imports $dll, which Windows does not ship" >&2; status=1 ;;
    esac
  done <<<"$dlls"
  echo "$exe:" $dlls
done
exit $status
