#!/usr/bin/env bash
# check_gui_free.sh PROGRAM...: fails when a program that must run without a window system loads
# Qt Gui, Qt Widgets or Qt PrintSupport, as ldd resolves its libraries; names each such program
# with the libraries it loads.
set -euo pipefail
check() {
  local libraries found
  if ! libraries=$(ldd "$1" 2>&1); then
    echo "ldd cannot read $1: $libraries" >&2
    return 1
  fi
  found=$(grep -oE 'libQt6(Gui|Widgets|PrintSupport)\.so[^ ]*' <<<"$libraries" | sort -u | tr '\n' ' ' || true)
  if [[ -n "$found" ]]; then
    echo "$(basename "$1") loads $found" >&2
    return 1
  fi
}
export -f check
if ! printf '%s\0' "$@" | xargs -0 -n 1 -P 4 bash -c 'check "$0"'; then
  exit 1
fi
echo "$# programs load no Qt Gui, Widgets or PrintSupport"
