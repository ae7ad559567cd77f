#!/bin/sh
# The window without a usable display ends with one line on stderr and exit status 1,
# whatever QT_QPA_PLATFORM asks for (Qt itself would abort).
voltarc="$1"
fail=0
check() {
  what="$1"; shift
  err=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$voltarc" --simulate 2>&1 >/dev/null)
  status=$?
  lines=$(printf '%s\n' "$err" | wc -l)
  case "$err" in
    "voltarc: no usable display ("*) ;;
    *) echo "$what: unexpected message: $err"; fail=1 ;;
  esac
  [ "$status" -eq 1 ] || { echo "$what: exit status $status, not 1"; fail=1; }
  [ "$lines" -eq 1 ] || { echo "$what: $lines lines"; fail=1; }
}
check "nothing set" XDG_RUNTIME_DIR=/nonexistent
check "xcb, no DISPLAY" QT_QPA_PLATFORM=xcb
check "xcb, DISPLAY without a server" QT_QPA_PLATFORM=xcb DISPLAY=:987
check "wayland, no socket" QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-987 XDG_RUNTIME_DIR=/nonexistent
check "a list of both" "QT_QPA_PLATFORM=wayland;xcb" DISPLAY=:987 XDG_RUNTIME_DIR=/nonexistent
exit $fail
