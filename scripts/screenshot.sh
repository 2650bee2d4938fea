#!/usr/bin/env bash
# Takes the picture of the main window for the documentation: starts the program under a
# virtual X server with a sample table (made-up addons) in a temporary application folder,
# lets the program grab its own window, and saves docs/screenshot.png (or the file given).
# PELLMARCH_SCREENSHOT_LANGUAGE=de takes the German window.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
if [ ! -x build/src/app/pellmarch ]; then
  bash scripts/build.sh build -DPELLMARCH_TESTS=OFF -DPELLMARCH_BENCH=OFF
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Pellmarch" "$tmp/AddOns" "$(dirname "$out")"
cp scripts/fixtures/screenshot-addondb.xml "$tmp/Pellmarch/addondb.xml"
# A settings file with a chosen AddOns folder, so the start asks nothing.
cat > "$tmp/Pellmarch/config.ini" <<INI
[Window]
WindowPosLeft=0
WindowPosTop=0
WindowHeight=520
WindowWidth=960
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
DirectInstall=1
[Localization]
Language=${PELLMARCH_SCREENSHOT_LANGUAGE:-en}
[Path]
AppDataPath=$tmp/AddOns
INI

XDG_CONFIG_HOME="$tmp" PELLMARCH_SCREENSHOT="$(realpath -m "$out")" \
  xvfb-run -a -s "-screen 0 1280x800x24" build/src/app/pellmarch
echo "saved $out"
