#!/bin/sh
# Runs inside xvfb-run for the smoke test: starts the bridge ($BRENVO_BIN),
# waits for its main window to be mapped, then waits for the test to say
# "go" (it creates $SMOKE_GO once TUIO datagrams arrive, so the device table
# has been filled), waits for the window to be painted steadily, saves a PNG
# of the main window to $SMOKE_SHOT, then resizes the window to the minimum
# size it asks for (WM_NORMAL_HINTS) and saves $SMOKE_MIN_SHOT the same way
# (with $SMOKE_MIN_SIZE holding "width height" as set), and quits the bridge
# with SIGTERM (its orderly quit). Exits with the bridge's status.
# Every wait is for a condition, bounded by a generous deadline.
set -u
"$BRENVO_BIN" &
pid=$!

deadline=$(( $(date +%s) + 60 ))
wid=""
while [ -z "$wid" ]; do
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; echo "bridge ended early" >&2; exit 3; fi
  if [ "$(date +%s)" -ge "$deadline" ]; then echo "no main window" >&2; kill "$pid"; wait "$pid"; exit 4; fi
  wid="$(xwininfo -root -tree 2>/dev/null | awk '/"Brenvo TUIO"/ { print $1; exit }')"
  [ -n "$wid" ] && ! xwininfo -id "$wid" 2>/dev/null | grep -q "IsViewable" && wid=""
  [ -z "$wid" ] && sleep 0.1
done
echo "window $wid" >&2

while [ ! -e "$SMOKE_GO" ]; do
  if [ "$(date +%s)" -ge "$deadline" ]; then echo "no go from the test" >&2; break; fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
# A grab is kept once two grabs in a row show the same pixels (the table
# reload is painted, the touches have come to rest).
settled_shot() {
  frames="$(mktemp -d)"
  : > "$frames/previous.ppm"
  while :; do
    import -window "$wid" "$frames/current.ppm" 2>/dev/null || { echo "screenshot failed" >&2; break; }
    cmp -s "$frames/current.ppm" "$frames/previous.ppm" && break
    if [ "$(date +%s)" -ge "$deadline" ]; then echo "window never settled" >&2; break; fi
    mv "$frames/current.ppm" "$frames/previous.ppm"
    sleep 0.1
  done
  rm -rf "$frames"
  import -window "$wid" "$1" || echo "screenshot failed" >&2
}
settled_shot "$SMOKE_SHOT"

if [ -n "${SMOKE_MIN_SHOT:-}" ]; then
  size="$(xprop -id "$wid" WM_NORMAL_HINTS | awk '/minimum size/ { print $5, $7; exit }')"
  if [ -n "$size" ]; then
    # shellcheck disable=SC2086
    xdotool windowsize "$wid" $size
    while ! xwininfo -id "$wid" | awk -v w="${size% *}" -v h="${size#* }" \
        '/Width:/ { ww = $2 } /Height:/ { hh = $2 } END { exit !(ww == w && hh == h) }'; do
      if [ "$(date +%s)" -ge "$deadline" ]; then echo "window never took its minimum size" >&2; break; fi
      sleep 0.1
    done
    echo "$size" > "$SMOKE_MIN_SIZE"
    settled_shot "$SMOKE_MIN_SHOT"
  else
    echo "the window names no minimum size" >&2
  fi
fi

kill -TERM "$pid" 2>/dev/null
wait "$pid"
status=$?
echo "bridge exit status $status" >&2
exit $status
