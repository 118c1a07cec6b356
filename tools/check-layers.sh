#!/usr/bin/env bash
# Checks the order of the layers under src/: a file includes headers of its own layer and of the
# layers below it, never of one above. The shell and the game screen build into one target and
# include each other. Every offending include is printed with its file and line; the exit status is
# 1 when there is one.
#
#   tools/check-layers.sh [tree]     the tree's src/ (by default this one's)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# The layers, lowest first; folders that share a layer are joined by "/".
order="platform base framework logic campaign fenwix gamescreen/shell minigames"

find src -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.c' -o -name '*.cpp' \) -print0 |
  sort -z | xargs -0 awk -v order="$order" '
# The path without "." and ".." steps.
function normal(path,    parts, count, out, n, i) {
  count = split(path, parts, "/")
  n = 0
  for (i = 1; i <= count; i++) {
    if (parts[i] == "" || parts[i] == ".")
      continue
    if (parts[i] == ".." && n > 0 && out[n] != "..")
      n--
    else
      out[++n] = parts[i]
  }
  path = ""
  for (i = 1; i <= n; i++)
    path = path (i > 1 ? "/" : "") out[i]
  return path
}
function exists(path,    line) {
  if ((getline line < path) >= 0) {
    close(path)
    return 1
  }
  return 0
}
# The layer folder (the first folder under src/) of a path, or "" outside src/.
function folder(path,    parts) {
  split(path, parts, "/")
  return parts[1] == "src" ? parts[2] : ""
}
BEGIN {
  count = split(order, layers, " ")
  for (i = 1; i <= count; i++) {
    names = split(layers[i], shared, "/")
    for (j = 1; j <= names; j++)
      rank[shared[j]] = i
  }
  failed = 0
}
FNR == 1 {
  own = folder(FILENAME)
  dir = FILENAME
  sub(/\/[^\/]*$/, "", dir)
  if (!(own in rank)) {
    print FILENAME ": the folder src/" own " is in no layer (add it to tools/check-layers.sh)"
    failed = 1
  }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  if (!(own in rank))
    next
  line = $0
  quoted = line ~ /^[ \t]*#[ \t]*include[ \t]*"/
  sub(/^[^<"]*[<"]/, "", line)
  sub(/[>"].*$/, "", line)
  # As the compiler looks: a quoted name beside the including file first, then from src/.
  target = quoted ? normal(dir "/" line) : ""
  if (!quoted || !exists(target))
    target = normal("src/" line)
  used = folder(target)
  if (used in rank && rank[used] > rank[own]) {
    printf "%s:%d: includes %s: src/%s stands above src/%s\n", FILENAME, FNR, quoted ? "\"" line "\"" : "<" line ">", used, own
    failed = 1
  }
}
END { exit failed }
' || {
  echo "check-layers: a file includes a layer above its own (order, lowest first: $order)" >&2
  exit 1
}
