#!/usr/bin/env bash
# Huge files that are no alignment: each must be refused within about 1 s
# per GB read, in the memory of one line bound (1 MiB) plus the program's
# own. Makes sparse files (a first line or a header, then a hole, so they
# take no disk; the program passes over holes unread) or, with DENSE=1,
# files whose zeros are written (GB of disk each), and prints the time, the
# peak memory and the message of each run, for the given binaries side by
# side.
#   [DENSE=1] bench/huge_inputs.sh [GB] BINARY...
set -euo pipefail
gigabytes=1
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then gigabytes=$1; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [GB] BINARY..." >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

sparse() {  # NAME TEXT: TEXT, then a hole (or zeros) up to the size
  printf '%b' "$2" > "$dir/$1"
  if [ "${DENSE:-0}" = 1 ]; then
    head -c "$(( gigabytes * 1073741824 - $(stat -c %s "$dir/$1") ))" /dev/zero >> "$dir/$1"
  else
    truncate -s "${gigabytes}G" "$dir/$1"
  fi
}
sparse phylip-header.phy '2 8\n'
sparse phylip-row.phy '2 8\nx '
sparse nexus-header.nex '#NEXUS\nbegin data;\n'
sparse nexus-comment.nex '#NEXUS\nbegin data;\n['
sparse nexus-dimensions.nex '#NEXUS\nbegin data;\ndimensions '
sparse nexus-name.nex '#NEXUS\nbegin data;\ndimensions ntax=2 nchar=4;\nmatrix\n'
sparse zeros.phy ''

printf '%-22s %-20s %7s %6s %6s %9s  %s\n' file binary wall user system 'peak KB' message
for file in phylip-header.phy phylip-row.phy nexus-header.nex nexus-comment.nex nexus-dimensions.nex nexus-name.nex zeros.phy; do
  for binary in "$@"; do
    /usr/bin/time -o "$dir/time" -f '%e %U %S %M' "$binary" "$dir/$file" > /dev/null 2> "$dir/err" || true
    message=$(grep -m 1 '^ERROR: ' "$dir/err" | cut -c 8- || true)
    read -r wall user system peak < <(tail -n 1 "$dir/time")
    printf '%-22s %-20s %7s %6s %6s %9s  %s\n' "$file" "$(basename "$(dirname "$binary")")/$(basename "$binary")" \
      "$wall" "$user" "$system" "$peak" "$message"
  done
done
