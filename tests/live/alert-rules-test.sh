#!/usr/bin/env bash
# The fleet alert rules: valid, and their unit tests over synthetic series pass.
# Exits 77 (skipped) without promtool, unless CI=true.
set -euo pipefail
rules=$1
if ! command -v promtool >/dev/null; then
  echo "missing promtool"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
promtool check rules "$rules/velquor-alerts.yml"
promtool test rules "$rules/velquor-alerts.test.yml"
