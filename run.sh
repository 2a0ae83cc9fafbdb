#!/bin/sh
# Installs what is missing, builds, and starts the GUI.
set -e
cd "$(dirname "$0")"
./setup.sh
./build.sh
if [ -x build/bin/marovant_gui ]; then
  exec build/bin/marovant_gui
fi
exec build/bin/marovant
