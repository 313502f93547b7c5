#!/usr/bin/env bash
# run-on-xvfb.sh <command...>: runs the command on a private Xvfb server and returns its status.
# Xvfb chooses a free display number itself (-displayfd), so tests started in parallel never race
# for one the way `xvfb-run -a` does. The server admits only clients holding its fresh cookie.
set -u
geometry="${QUILLORA_XVFB_SCREEN:-2048x1280x24}"
dir=$(mktemp -d "${TMPDIR:-/tmp}/quillora-xvfb.XXXXXX") || exit 1
export XAUTHORITY="$dir/Xauthority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server reads every record of its authority file whatever display it names.
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -auth "$XAUTHORITY" 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 200); do
  if grep -q . "$dir/display" 2>/dev/null && [ "$(tail -c1 "$dir/display" | od -An -c | tr -d ' ')" = '\n' ]; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
display=$(tr -d ' \n' <"$dir/display" 2>/dev/null)
if [ -z "$display" ]; then
  echo "run-on-xvfb: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" . "$cookie"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
"$@" &
child=$!
trap 'kill "$child" 2>/dev/null; exit 143' TERM INT
wait "$child"
exit $?
