#!/usr/bin/env bash
# The layer check refuses what it must: a tree whose sales folder includes the cycle,
# whose core includes Widgets, and a folder that has no place; a clean tree passes.
set -euo pipefail
check=$1
tree=$(mktemp -d); trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/service/sales" "$tree/service/core" "$tree/service/cycle"
echo '#include "service/core/contexto.h"' >"$tree/service/sales/ok.cpp"
echo '#include "service/sales/ok.h"' >"$tree/service/cycle/ok.cpp"
python3 "$check" "$tree" >/dev/null || { echo "a clean tree was refused"; exit 1; }
echo '#include "service/cycle/driver.h"' >"$tree/service/sales/errado.cpp"
echo '#include <QMessageBox>' >"$tree/service/core/janela.cpp"
mkdir -p "$tree/service/novo"; echo '' >"$tree/service/novo/x.cpp"
if out=$(python3 "$check" "$tree"); then echo "violations passed"; exit 1; fi
for expected in "service/sales/errado.cpp:1" "service/core/janela.cpp:1: Widgets" "folder service/novo has no place"; do
  grep -qF "$expected" <<<"$out" || { echo "not reported: $expected"; echo "$out"; exit 1; }
done
echo "check-layers refuses what it must"
