#!/usr/bin/env bash
# Start-up, hand-off, memory, CPU and frame-rate benchmark of the client beside
# a bare engine window, with the least window a launcher can be for the map
# time. Installs what is missing, builds them, provides a display when there is
# none, and runs the demo site itself, which also serves the build's Flash
# player to the bare window.
#   tools/bench/startup.sh [--runs N] [--fps-seconds S] [--cpu-seconds S]
#                          [--pss-seconds S] [--no-flash-start-page]
#                          [--game-page URL] [--mappings] [--threads]
#                          [--no-warm-up]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

run_bench startup_bench --least "$BUILD_DIR/tools/bench/least_window" "$@"
