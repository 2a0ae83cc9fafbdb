#!/bin/sh
# Installs what building and testing Marovant needs on Debian 12 (skips what is
# already there). Runs apt-get through sudo when not root.
set -e
PACKAGES="build-essential cmake ccache pkg-config git
  qtbase5-dev libqt5svg5-dev libsqlite3-dev libsqlitecpp-dev nlohmann-json3-dev
  fonts-dejavu-core fonts-symbola fonts-freefont-ttf fonts-wqy-microhei fonts-lohit-deva
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gnuchess-book pgn-extract stockfish"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
