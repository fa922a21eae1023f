#!/bin/sh
# A tagged page of N marked-content sequences that paint nothing (a PDF
# writer's empty /Link sequences), each before a painted P of its own, at two
# sizes 4x apart: `quillon-rewrite IN OUT` interprets the page into items and
# writes it back with the sequences where they stood, beside `mutool trace`
# of the same page (its output thrown away) and `qpdf IN OUT` (a copy of the
# file, whose structure tree of 2N elements it writes too; the ratios are to
# these two). Each row gives the wall time and
# peak memory of the process (GNU time), and the ratio of the larger size's
# time to the smaller's (the target: at most 5 for 4x the sequences).
#
# Usage: bench/unpainted_sequences.sh [folder of quillon-rewrite] [N]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
tools=${1:-$here/build/release/examples}
small=${2:-20000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_page() {
    python3 - "$1" "$2" <<'PY'
import sys
n, path = int(sys.argv[1]), sys.argv[2]
parts = ["/Sect BMC"]
for i in range(n):
    parts.append("/Link <</MCID %d>> BDC EMC /P <</MCID %d>> BDC %d %d 1 1 re f EMC" % (2 * i, 2 * i + 1, i % 600, i // 600 % 800))
parts.append("EMC")
data = "\n".join(parts).encode()
refs = " ".join("%d 0 R" % (10 + m) for m in range(2 * n))
objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /StructParents 0 /Contents 5 0 R >>",
    5: b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream",
    6: b"<< /Type /StructTreeRoot /K 7 0 R /ParentTree 8 0 R /ParentTreeNextKey 1 >>",
    7: ("<< /Type /StructElem /S /Document /P 6 0 R /K [%s] >>" % refs).encode(),
    8: ("<< /Nums [0 [%s]] >>" % refs).encode(),
}
for m in range(2 * n):
    objects[10 + m] = ("<< /Type /StructElem /S /%s /P 7 0 R /Pg 3 0 R /K %d >>" % ("P" if m % 2 else "Link", m)).encode()
out = bytearray(b"%PDF-1.7\n")
offsets = {}
for number in sorted(objects):
    offsets[number] = len(out)
    out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
size = max(objects) + 1
xref = len(out)
out += b"xref\n0 %d\n" % size
for number in range(size):
    out += (b"%010d 00000 n \n" % offsets[number]) if number in offsets else b"0000000000 65535 f \n"
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(path, "wb").write(bytes(out))
PY
}

# Prints "seconds peak-KB" of the command.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}

for n in "$small" $((4 * small)); do
    make_page "$n" "$work/page-$n.pdf"
    set -- $(measure "$tools/quillon-rewrite" "$work/page-$n.pdf" "$work/out-$n.pdf")
    q_time=$1 q_mem=$2
    set -- $(measure mutool trace "$work/page-$n.pdf" 1)
    m_time=$1 m_mem=$2
    stream=$(qpdf --show-pages "$work/out-$n.pdf" | sed -n 's/^ *\([0-9]*\) 0 R$/\1/p' | head -1)
    written=$(qpdf --show-object="$stream" --filtered-stream-data "$work/out-$n.pdf" 2>/dev/null |
        grep -o "/Link <</MCID [0-9]* >> BDC EMC" | wc -l) || written=?
    set -- $(measure qpdf "$work/page-$n.pdf" "$work/copy-$n.pdf")
    c_time=$1 c_mem=$2
    echo "$n sequences: quillon-rewrite $q_time s, $q_mem KB; mutool trace $m_time s, $m_mem KB;" \
        "qpdf copy $c_time s, $c_mem KB; ratios $(echo "$q_time $m_time $c_time" |
        awk '{ printf "%.2f / %.2f", ($2 > 0 ? $1 / $2 : 0), ($3 > 0 ? $1 / $3 : 0) }'); $written written back"
    eval "time_$n=$q_time"
done
eval "a=\$time_$small; b=\$time_$((4 * small))"
echo "4x the sequences: $(echo "$a $b" | awk '{ printf "%.2f", ($1 > 0 ? $2 / $1 : 0) }')x the time (target at most 5)"
