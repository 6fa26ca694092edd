#!/usr/bin/env bash
# Soak benchmark: the client's memory, engine processes, threads and
# descriptors over many round trips between the server list and the game,
# beside a bare engine window with --compare-bare. Installs what is missing,
# builds both, provides a display when there is none, runs the demo site.
#   tools/bench/soak.sh [--rounds N] [--compare-bare] [--game-seconds S]
#                         [--readings N]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

run_bench soak_bench "$@"
