#!/usr/bin/env bash
# Sets up, builds and starts the game in a window. Extra arguments go to
# the game (for example --fps 30 or --data-dir ~/paw-save).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/pawclinic "$@"
