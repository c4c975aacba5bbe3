#!/usr/bin/env bash
# Makes the Wine template prefix of a build tree (once; parallel callers wait for the first).
# Usage: scripts/wine-template.sh DIR
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
# shellcheck source=wine-env.sh
source "$(dirname "$0")/wine-env.sh"
_WINE_T0=$(date +%s.%N)
wine_template "$1"
