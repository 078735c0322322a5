#!/bin/bash
# Runs PNRgenerator and EMBL2Kavodra of two builds on the test data, the
# shared data and the inputs of bench/peers.py, and compares what they print,
# their exit statuses and the files they write (project archives unpacked:
# their time stamps differ between any two runs). Prints the differences;
# exits 0 when there are none.
#
#   bench/compare_builds.sh OLD_BUILD NEW_BUILD
#
# The shared data folder is $PELNORA_SHARED_DATA, else shared/data beside the
# source folder.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OLD=$(cd "$1" && pwd); NEW=$(cd "$2" && pwd)
DATA=${PELNORA_SHARED_DATA:-$(dirname "$ROOT")/shared/data}
RES=$ROOT/resources
WORK=$(mktemp -d /tmp/pelnora-compare-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# The proteome and genome of bench/peers.py.
/usr/bin/python3 - "$ROOT" "$DATA" "$WORK" <<'EOF'
import os, sys
root, data, work = sys.argv[1:4]
sys.path.insert(0, os.path.join(root, 'bench'))
import peers
peers.make_proteome(data, os.path.join(work, 'proteome.fa'))
embl = os.path.join(data, 'embl')
largest = max((os.path.join(embl, n) for n in os.listdir(embl)), key=os.path.getsize)
entry = open(largest, 'rb').read()
with open(os.path.join(work, 'genome.embl'), 'wb') as out:
    for _ in range(max(1, round(peers.GENOME_BYTES / len(entry)))):
        out.write(entry)

# Files the renderer must refuse or read in part, made from a real entry.
src = open(os.path.join(embl, 'AE017046.embl'), 'rb').read().split(b'\n')
ft = [i for i, l in enumerate(src) if l.startswith(b'FT   CDS')]
def put(name, lines):
    os.makedirs(os.path.join(work, 'odd'), exist_ok=True)
    open(os.path.join(work, 'odd', name), 'wb').write(b'\n'.join(lines))
empty = b'FT                   /note=""'
long_note = b'FT                   /note="' + b'x' * 2000000 + b'"'
put('overlong.embl', src[:ft[0] + 1] + [empty] + src[ft[0] + 1:ft[-1]] + [long_note] + src[ft[-1]:])
put('huge.embl', src[:ft[-1]] + [b'FT   CDS             1..2147483648'] + src[ft[-1]:])
put('dots.embl', [b'OS   ..' if l.startswith(b'OS   ') else l for l in src])
put('slash.embl', [b'OS   a/b' if l.startswith(b'OS   ') else l for l in src[:ft[0] + 1]] + [empty] + src[ft[0] + 1:])
cut = src[:ft[0]] + [b'FT   CDS             1..99999999', b'FT                   /translation="MKV"'] + src[ft[0]:]
text = b'\n'.join(cut)
open(os.path.join(work, 'odd', 'outside.embl'), 'wb').write(text[:text.rfind(b'//')])
EOF

runall() { # build folder, output folder
  local B=$1 O=$2
  mkdir -p "$O/bare" "$O/tmh"
  cp "$RES/tmh.obj" "$O/tmh/"
  run() { # name, working folder, command...
    local n=$1; shift; local cwd=$1; shift
    (cd "$cwd" && "$@" > "$O/$n.out" 2> "$O/$n.err" < /dev/null; echo $? > "$O/$n.rc")
  }
  for f in "$DATA"/fasta/* "$DATA"/embl/* "$WORK/proteome.fa" "$ROOT"/tests/data/*.fasta; do
    local b; b=$(basename "$f")
    : > "$O/gen-$b.pnr"; : > "$O/gensp-$b.pnr"; : > "$O/gentmh-$b.pnr"
    run "gen-$b" "$O/bare" "$B/PNRgenerator" "$f" "$O/gen-$b.pnr"
    run "gensp-$b" "$O/bare" "$B/PNRgenerator" -sp "$RES" "$f" "$O/gensp-$b.pnr"
    run "gentmh-$b" "$O/tmh" "$B/PNRgenerator" "$f" "$O/gentmh-$b.pnr"
  done
  for f in "$DATA"/embl/* "$WORK/genome.embl"; do
    local b; b=$(basename "$f")
    mkdir -p "$O/r-$b" "$O/rt-$b"
    run "r-$b" "$O/bare" "$B/EMBL2Kavodra" "$f" "$O/r-$b/gel.png"
    run "rt-$b" "$O/bare" "$B/EMBL2Kavodra" -t "$f" "$O/rt-$b/gel.png"
    run "r2-$b" "$O/bare" "$B/EMBL2Kavodra" "$f" "$O/r-$b/gel.png" # accumulates
  done
  # Error cases.
  for f in "$WORK"/odd/*; do
    local b; b=$(basename "$f")
    mkdir -p "$O/x-$b"
    run "x-$b" "$O/bare" "$B/EMBL2Kavodra" "$f" "$O/x-$b/gel.png"
    run "xt-$b" "$O/bare" "$B/EMBL2Kavodra" -t "$f" "$O/x-$b/gel.png"
  done
  mkdir -p "$O/e"
  head -c 30000 "$DATA/embl/AE017046.embl" > "$O/trunc.embl"
  run err-missing "$O/bare" "$B/EMBL2Kavodra" /nonexistent.embl "$O/e/gel.png"
  run err-fasta "$O/bare" "$B/EMBL2Kavodra" "$DATA/fasta/crap.fasta" "$O/e/gel.png"
  run err-dir "$O/bare" "$B/EMBL2Kavodra" "$DATA/embl" "$O/e/gel.png"
  run err-usage "$O/bare" "$B/EMBL2Kavodra"
  run err-trunc "$O/bare" "$B/EMBL2Kavodra" "$O/trunc.embl" "$O/e/t.png"
  run gerr-missing "$O/bare" "$B/PNRgenerator" /nonexistent.fa "$O/e/x.pnr"
  run gerr-usage "$O/bare" "$B/PNRgenerator"
  mkdir -p "$O/in" "$O/batch" "$O/batchtmh" "$O/batchsp"
  cp "$DATA"/embl/*.embl "$DATA/fasta/wormpep.fa" "$O/in/"
  run batch "$O/bare" "$B/PNRgenerator" "$O/in" "$O/batch"
  run batchtmh "$O/tmh" "$B/PNRgenerator" "$O/in" "$O/batchtmh"
  run batchsp "$O/bare" "$B/PNRgenerator" -sp "$RES" "$O/in" "$O/batchsp"
  find "$O" -name '*.pnr' \( -path "$O/r*-*/*" -o -path "$O/x-*/*" -o -path "$O/e/*" \) -print0 |
    while IFS= read -r -d '' z; do
      mkdir -p "$z.x" && (cd "$z.x" && unzip -qo "$z" && unzip -Z1 "$z" > .entries) && rm -f "$z"
    done
  sed -i "s#$O#OUT#g" "$O"/*.out "$O"/*.err
}

runall "$OLD" "$WORK/old"
runall "$NEW" "$WORK/new"
if diff -r "$WORK/old" "$WORK/new"; then
  echo "identical"
else
  exit 1
fi
