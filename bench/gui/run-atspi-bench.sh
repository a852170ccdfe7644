#!/usr/bin/env bash
# The accessibility bus during a long import through the editor: 16,000 small files imported
# under Xvfb while atspi_progress_client.py reads the progress window over AT-SPI, reporting the
# round trip of its calls (goal: median at most 20 ms, 99th percentile at most 100 ms); then the
# same import again, cancelled through the bus.
#   bench/gui/run-atspi-bench.sh BUILD_DIR [DISPLAY_NUMBER]
# Needs Xvfb, openbox, dbus-run-session, at-spi2-core and python3-gi with Atspi 2.0 (not needed
# by ./test, which does not run benchmarks).
set -euo pipefail
build=$(realpath "${1:?usage: $0 BUILD_DIR [DISPLAY_NUMBER]}")
display=":${2:-35}"
here=$(cd "$(dirname "$0")" && pwd)
target="$build/bench/import_under_atspi"
[ -x "$target" ] || cmake --build "$build" --target import_under_atspi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(16000):
    folder = os.path.join(root, f"group{i % 16}", f"dir{i % 160}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"file{i}.txt"), "w") as out:
        out.write(f"entry {i}\n" * (20 + i % 200))
PY

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

run_once() {  # run_once CLIENT_ARGS...: one import with the client beside it
    DISPLAY=$display XDG_CONFIG_HOME="$work/config" dbus-run-session -- bash -c '
        openbox >/dev/null 2>&1 & wm=$!
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & bus=$!
        sleep 1
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$0" "$1" 4000 & app=$!
        /usr/bin/python3 "$2" "${@:3}"
        wait $app
        kill $wm $bus 2>/dev/null || true' "$target" "$work/tree" "$here/atspi_progress_client.py" "$@"
}

echo "== reading the progress window during the import =="
run_once
echo "== pressing its Cancel after 5 readings =="
run_once --cancel 5
