#!/usr/bin/env bash
# Runs every benchmark script in bench/, each printing its figures beside a reference from the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
for script in bench/*.sh; do
  echo "== $script"
  "$script"
done
