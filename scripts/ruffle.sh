#!/usr/bin/env bash
# Brings the Flash player the client bundles, Ruffle, into third_party/ruffle:
# a pinned version from the npm registry, checked against the registry's
# integrity hash before anything of it is used. Safe to run again: a checked
# copy of the pinned version is left alone.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
VERSION=0.6.0
INTEGRITY=sha512-P2X1zDENBoiLt2ZjPcsUzaDxoR7fVF2e1U/bi7hbIAQEjkykxljSoG8AgbywHvlVVzL9Y5tIZMRqDwIm31jgPA==
DEST="$ROOT/third_party/ruffle"

if [ "$(cat "$DEST/.integrity" 2>/dev/null)" = "$INTEGRITY" ]; then exit 0; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@ruffle-rs/ruffle@$VERSION" >/dev/null)
tarball="$(ls "$work"/*.tgz)"
actual="sha512-$(python3 -c 'import base64, hashlib, sys
print(base64.b64encode(hashlib.sha512(open(sys.argv[1], "rb").read()).digest()).decode())' "$tarball")"
if [ "$actual" != "$INTEGRITY" ]; then
  echo "ruffle: the package's integrity is $actual, not the pinned $INTEGRITY" >&2
  exit 1
fi
tar -xzf "$tarball" -C "$work"
# What a page needs, and the licences; the source maps stay out.
rm -rf "$DEST" && mkdir -p "$DEST"
cp "$work"/package/{ruffle.js,core.ruffle.*.js,*.wasm,LICENSE_MIT,LICENSE_APACHE,package.json} "$DEST/"
echo "$INTEGRITY" >"$DEST/.integrity"
echo "ruffle: $VERSION in $DEST"
