#!/usr/bin/env bash
# Runs every benchmark script in bench/, each printing its figures beside a reference from the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
# The soak runs for half an hour on its own: bench/soak.sh [MINUTES].
for script in bench/*.sh; do
  [[ $script == bench/soak.sh ]] && continue
  echo "== $script"
  "$script"
done
