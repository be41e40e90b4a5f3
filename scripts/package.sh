#!/usr/bin/env bash
# Builds the Debian package build/velmor_<version>_<architecture>.deb with CPack and checks it:
# the desktop entry and the AppStream metadata with their validators, the package with Lintian
# (its remaining findings are explained in packaging/lintian-overrides, shipped in the package).
# Install it with: sudo apt install ./build/velmor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --package
bash scripts/build.sh
rm -f build/velmor_*.deb
(cd build && cpack -G DEB >/dev/null)
deb="$(ls build/velmor_*.deb)"

desktop-file-validate packaging/velmor.desktop
# The id is the desktop entry's name, not a reverse domain (see the comment in the file): that
# one warning is expected, any other finding fails.
appstream="$(appstreamcli validate --no-net --format=yaml build/packaging/velmor.metainfo.xml || true)"
if grep -E '^ *tag:' <<<"$appstream" | grep -qv 'cid-desktopapp-is-not-rdns'; then
  echo "$appstream" >&2
  echo "package.sh: AppStream metadata has findings" >&2
  exit 1
fi

# Fails on any error, warning or information tag that is not overridden.
lintian --fail-on error,warning,info --info --pedantic "$deb"
echo "package: $deb"
