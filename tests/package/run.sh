#!/usr/bin/env bash
# The Debian package as a user meets it: scripts/package builds it (lintian
# errors fail), dpkg -i installs it, the installed program shows the build's
# version and, headless with the installed demo scenario, sends TUIO bundles
# to a UDP receiver on 127.0.0.1 and ends with status 0 on SIGTERM. The
# package is then removed and purged (also when a step fails), so the machine
# is as before for the next run. Root only: dpkg -i changes the system.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "$(id -u)" -ne 0 ]; then echo "package test: skipped (needs root for dpkg -i)"; exit 0; fi
if dpkg -s brenvo-tuio >/dev/null 2>&1; then echo "brenvo-tuio is installed already: not touching it" >&2; exit 1; fi

version="$(sed -n 's/^project(BrenvoTUIO VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
scripts/package
deb="build-package/brenvo-tuio_${version}_amd64.deb"
[ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }
dpkg-deb --contents "$deb"

work="$(mktemp -d)"
cleanup() {
  [ -n "${bridge:-}" ] && kill -9 "$bridge" 2>/dev/null
  dpkg -r brenvo-tuio >/dev/null 2>&1 || true
  dpkg --purge brenvo-tuio >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
dpkg -i "$deb"

for file in /usr/bin/brenvo-tuio /usr/lib/systemd/user/brenvo-tuio.service /usr/share/man/man1/brenvo-tuio.1.gz \
            /usr/share/brenvo-tuio/demo.nwsim /usr/share/applications/brenvo-tuio.desktop; do
  [ -e "$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
shown="$(env -u DISPLAY -u QT_QPA_PLATFORM /usr/bin/brenvo-tuio --version)"
[ "$shown" = "brenvo-tuio $version" ] || { echo "--version says '$shown', the build is $version" >&2; exit 1; }

# A UDP receiver on a port the system picks: it prints the port, then exits 0
# after five TUIO bundles (or 1 after a generous deadline).
python3 -u - >"$work/receiver.out" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
s.settimeout(1.0)
deadline, bundles = time.time() + 60, 0
while bundles < 5 and time.time() < deadline:
    try:
        data = s.recv(65536)
    except socket.timeout:
        continue
    if data.startswith(b"#bundle") and b"/tuio/2Dcur" in data:
        bundles += 1
print("bundles", bundles, flush=True)
sys.exit(0 if bundles >= 5 else 1)
PY
receiver=$!
for _ in $(seq 600); do [ -s "$work/receiver.out" ] && break; sleep 0.1; done
port="$(head -1 "$work/receiver.out")"
flash="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"

XDG_CONFIG_HOME="$work/config" /usr/bin/brenvo-tuio --headless --scenario /usr/share/brenvo-tuio/demo.nwsim \
  --osc "127.0.0.1:$port" --xml-port "$flash" 2>"$work/log" &
bridge=$!
wait "$receiver" || { echo "no TUIO from the installed program" >&2; cat "$work/log" >&2; exit 1; }
kill -TERM "$bridge"
status=0; wait "$bridge" || status=$?
bridge=""
cat "$work/log"
[ "$status" -eq 0 ] || { echo "the installed program ended with $status on SIGTERM" >&2; exit 1; }

dpkg -r brenvo-tuio
[ ! -e /usr/bin/brenvo-tuio ] || { echo "dpkg -r left /usr/bin/brenvo-tuio" >&2; exit 1; }
dpkg --purge brenvo-tuio
echo "package test: passed"
