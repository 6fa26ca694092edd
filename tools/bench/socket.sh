#!/usr/bin/env bash
# Flash sockets through the client's bridge beside websockify in front of the
# same servers (see socket_bench.py). Installs what is missing, builds, provides
# a display when there is none, and runs the demo site with its echo server
# and master policy (port 843: run as root, or in a namespace of your own).
#   tools/bench/socket.sh [--runs N]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

run_bench socket_bench "$@"
