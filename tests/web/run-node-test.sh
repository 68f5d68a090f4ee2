#!/usr/bin/env bash
# run-node-test.sh <work dir> <test script> [args...]
# Installs the pinned packages of tests/web (npm ci, with the machine's own
# node and npm) into <work dir> when the lock file changed, then runs the test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$1"; script="$2"; shift 2
command -v node >/dev/null || { echo "node is missing: scripts/deps installs Debian's nodejs and npm" >&2; exit 1; }
mkdir -p "$work"
if ! cmp -s "$here/package-lock.json" "$work/package-lock.json" || [ ! -d "$work/node_modules" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$work/"
  (cd "$work" && npm ci --ignore-scripts --no-audit --no-fund)
fi
cp "$here"/*.mjs "$work/"
exec node "$work/$script" "$@"
