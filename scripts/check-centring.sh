#!/usr/bin/env bash
# Measures, under a real X server with a window manager, how far the about, help,
# change-log and add dialogs land from the centre of the main window, on their first and
# on later showings. Each dialog's outer rectangle (its client area plus the window
# manager's frame) is compared with the one centred over the main window's outer rectangle.
# Prints one line per showing and exits 1 when any offset is over 2 pixels.
#   scripts/check-centring.sh [showings per dialog, default 3]
# Needs Xvfb, openbox, xdotool and xwininfo/xprop (x11-utils); it starts its own X server
# on a free display number and sends nothing over the network (the change log is read
# from a closed port on 127.0.0.1). A manual check, not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
showings=${1:-3}
app=${PELLMARCH_APP:-build/src/app/pellmarch}
tolerance=2
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb openbox xdotool x11-utils)"; exit 2; }
done
[ -x "$app" ] || { echo "no program at $app; build first"; exit 2; }

tmp=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

display=77
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q '#' && break; sleep 0.1; done

mkdir -p "$tmp/Pellmarch" "$tmp/AddOns"
cp scripts/fixtures/screenshot-addondb.xml "$tmp/Pellmarch/addondb.xml"
# A port nobody listens on: the change log's read fails at once.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -i "s#https://www.curseforge.com/#https://127.0.0.1:$port/#" "$tmp/Pellmarch/addondb.xml"
# Not a first start, and the main window away from the screen's corner and centre.
cat > "$tmp/Pellmarch/config.ini" <<INI
[Window]
WindowPosLeft=137
WindowPosTop=91
WindowHeight=700
WindowWidth=1100
[Table]
Column1=60
Column2=260
Column3=160
Column4=75
Column5=150
Column6=100
Column7=75
[Options]
GnomeAnimations=0
DirectInstall=0
[Localization]
Language=en
[Path]
AppDataPath=$tmp/AddOns
INI

XDG_CONFIG_HOME="$tmp" PELLMARCH_CURSEFORGE_HOST="127.0.0.1:$port" "$app" >"$tmp/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

# The window's outer rectangle "x y w h": the client area as the X server has it plus the
# frame extents the window manager announced.
outer() {
  local id=$1 x y w h l r t b
  eval "$(xwininfo -id "$id" | awk '
    /Absolute upper-left X/ {print "x=" $NF} /Absolute upper-left Y/ {print "y=" $NF}
    /Width:/ {print "w=" $NF} /Height:/ {print "h=" $NF}')"
  read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}

active() { xdotool getactivewindow 2>/dev/null || true; }

# Waits until a window other than the main one is active and mapped, and its position has
# settled (the same three times in a row); prints its id.
wait_dialog() {
  local id last="" same=0
  for _ in $(seq 100); do
    id=$(active)
    if [ -n "$id" ] && [ "$id" != "$main" ]; then
      local now
      now=$(outer "$id" 2>/dev/null || true)
      if [ -n "$now" ] && [ "$now" = "$last" ]; then
        same=$((same + 1))
        [ $same -ge 3 ] && { echo "$id"; return 0; }
      else
        same=0
        last=$now
      fi
    fi
    sleep 0.1
  done
  return 1
}

for _ in $(seq 100); do
  main=$(xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -1 || true)
  [ -n "$main" ] && xprop -id "$main" _NET_FRAME_EXTENTS | grep -q = && break
  sleep 0.1
done
[ -n "${main:-}" ] || { echo "the main window did not appear"; cat "$tmp/app.log"; exit 2; }
sleep 1

# The buttons are 32 pixels high and 6 below the menu bar; y 47 is inside them for any menu
# bar of 18 to 30 pixels. x is each button's middle.
open_info() { xdotool mousemove --window "$main" 424 47 click 1; }
open_help() { xdotool mousemove --window "$main" 367 47 click 1; }
open_add() { xdotool mousemove --window "$main" 172 47 click 1; }
# The change log from the right-click menu of the table's first row: its first entry is the
# row's name, the second the change log.
open_changes() {
  xdotool mousemove --window "$main" 300 110 click 1 click 3
  sleep 0.5
  xdotool key Down Down Return
}

worst=0
status=0
for dialog in info help changes add; do
  for ((n = 1; n <= showings; n++)); do
    # The main window is found again for each showing: its frame may have been settled only now.
    read -r mx my mw mh < <(outer "$main")
    "open_$dialog"
    if ! id=$(wait_dialog); then
      echo "$dialog showing $n: no dialog appeared"
      status=1
      continue
    fi
    read -r dx dy dw dh < <(outer "$id")
    # Integer halves toward zero, as the program computes them.
    wx=$((mx + (mw - dw) / 2))
    wy=$((my + (mh - dh) / 2))
    ox=$((dx - wx))
    oy=$((dy - wy))
    printf '%-8s showing %d: dialog %dx%d at %d,%d, centred %d,%d, offset %+d,%+d\n' \
      "$dialog" "$n" "$dw" "$dh" "$dx" "$dy" "$wx" "$wy" "$ox" "$oy"
    for o in $ox $oy; do
      [ "${o#-}" -gt "$worst" ] && worst=${o#-}
    done
    xdotool key Escape 2>/dev/null
    for _ in $(seq 50); do [ "$(active)" = "$main" ] && break; sleep 0.1; done
    sleep 0.3
  done
done

if [ "$worst" -gt "$tolerance" ] || [ $status -ne 0 ]; then
  echo "FAIL: largest offset $worst px (allowed $tolerance)"
  exit 1
fi
echo "OK: largest offset $worst px (allowed $tolerance)"
