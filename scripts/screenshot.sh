#!/usr/bin/env bash
# Takes a picture for the documentation: starts the program under a virtual X server with a
# sample table (made-up addons) in a temporary application folder, lets the program grab its
# own window, and saves it (docs/screenshot.png by default).
#   scripts/screenshot.sh [picture.png] [frmInfo|frmHelp|frmAddonChanges|addnew]
# With a window name that window is opened and grabbed instead of the main window (addnew:
# the add dialog with its demo results). The change log of the first row is read from a page
# served on localhost (a made-up change log under a certificate made for the occasion), so
# nothing leaves the machine. PELLMARCH_SCREENSHOT_LANGUAGE=de takes the German window.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
window=${2:-}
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

site_env=()
if [ "$window" = frmAddonChanges ]; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$tmp/site/wow/addons/quillfeather-bags"
  cp scripts/fixtures/screenshot-changelog.html "$tmp/site/wow/addons/quillfeather-bags/files"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
    -addext subjectAltName=DNS:localhost -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null
  python3 - "$tmp/site" "$port" "$tmp/cert.pem" "$tmp/key.pem" <<'PY' &
import functools, http.server, ssl, sys
root, port, cert, key = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
class Page(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return "text/html; charset=utf-8"
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", port), functools.partial(Page, directory=root))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
PY
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null; rm -rf "$tmp"' EXIT
  sed -i "s#https://www.curseforge.com/#https://localhost:$port/#" "$tmp/Pellmarch/addondb.xml"
  site_env=(PELLMARCH_CURSEFORGE_HOST="localhost:$port" PELLMARCH_CA_BUNDLE="$tmp/cert.pem")
  sleep 1
fi

env XDG_CONFIG_HOME="$tmp" PELLMARCH_SCREENSHOT="$(realpath -m "$out")" \
  PELLMARCH_SCREENSHOT_WINDOW="$window" "${site_env[@]}" \
  xvfb-run -a -s "-screen 0 1280x800x24" build/src/app/pellmarch
echo "saved $out"
