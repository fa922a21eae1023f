#!/bin/sh
# Open, load, decode and save through bench/quillon-bench beside the same work
# done by qpdf and mutool, on a generated file of 10,000 pages and on the
# largest files of the corpus:
#
#   open    quillon-bench open           qpdf --show-npages
#   load    quillon-bench load           qpdf --check
#   decode  quillon-bench decode         qpdf --check
#   save    quillon-bench save           qpdf IN OUT --object-streams=generate
#                                        mutool clean IN OUT
#   linearize quillon-bench linearize    qpdf --linearize IN OUT
#
# Every command runs as its own process under GNU time (-v) several times;
# the table gives the median wall time and the median peak resident memory,
# and the ratios ours / theirs. Below the table, the targets of the large
# file: open no slower than qpdf, load and decode within half of qpdf --check,
# save within half of qpdf's rewrite and twice mutool clean, and less memory
# than qpdf everywhere.
#
# The large file is 10,000 pages of text and images: pages of corpus files
# joined by qpdf into one unit, and copies of that unit joined again (each
# copy brings objects of its own). It is made once and kept in the build
# folder, with a copy that qpdf rewrote with object streams.
#
# bench/scale_vs_peers.sh follows with the files of the scale targets.
#
# Usage: bench/vs_qpdf.sh [build folder of the bench preset] [runs] [corpus files]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/perf}
runs=${2:-3}
largest=${3:-5}
corpus=$here/tests/corpus
cache=$build/vs_qpdf
pages=10000

. "$here/bench/bench_files.sh"
bench_require
bench_build "$build"
bench=$build/bench/quillon-bench

mkdir -p "$cache/work"
big=$cache/pages-$pages.pdf
bigObjstm=$cache/pages-$pages-objstm.pdf
if [ ! -f "$big" ]; then
    bench_unit "$cache/work/unit.pdf"
    bench_join "$cache/work/unit.pdf" "$pages" "$big" distinct
    rm -f "$cache/work/unit.pdf"
fi
if [ ! -f "$bigObjstm" ]; then
    qpdf "$big" "$cache/work/objstm.pdf" --object-streams=generate
    mv "$cache/work/objstm.pdf" "$bigObjstm"
fi

# The largest files of the corpus that qpdf reads, without a password.
for folder in "$corpus"/*/; do
    awk -F '\t' -v folder="$folder" 'NR > 1 && $3 != 2 && $4 != "-" && $5 == "no" {print $2 "\t" folder $1}' \
        "$folder/manifest.tsv"
done | sort -rn | head -"$largest" | cut -f2 > "$cache/work/largest"

python3 - "$bench" "$runs" "$cache/work" "$big" "$cache/work/largest" "$here/bench" "$big" "$bigObjstm" <<'PY'
import os, re, subprocess, sys
bench, runs, work, target_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
files = sys.argv[7:] + open(sys.argv[5]).read().splitlines()
sys.path.insert(0, sys.argv[6])
from peer_runs import figure, passes_check
import peer_runs
out = os.path.join(work, "out.pdf")

def measure(command):
    return peer_runs.measure(command, runs)

rows = []
targets = []
print("| file | size MB | pages | work | quillon s | quillon MB | peer | peer s | peer MB | time ratio | memory ratio |")
print("|---|---:|---:|---|---:|---:|---|---:|---:|---:|---:|")
for path in files:
    name = os.path.basename(path)
    size = os.path.getsize(path) / 1e6
    npages = subprocess.run(["qpdf", "--show-npages", path], capture_output=True).stdout.decode().strip()
    work_list = [
        ("open", ["open", path], [("qpdf --show-npages", ["qpdf", "--show-npages", path])]),
        ("load", ["load", path], [("qpdf --check", ["qpdf", "--check", path])]),
        ("decode", ["decode", path], [("qpdf --check", ["qpdf", "--check", path])]),
        ("save", ["save", path, out], [("qpdf --object-streams=generate",
                                        ["qpdf", path, out, "--object-streams=generate"]),
                                       ("mutool clean", ["mutool", "clean", path, out])]),
        ("linearize", ["linearize", path, out], [("qpdf --linearize", ["qpdf", "--linearize", path, out])]),
    ]
    peer_cache = {}
    for work_name, ours_args, peers in work_list:
        ours_s, ours_mb, ours_out = measure([bench] + ours_args)
        if ours_s is not None and work_name == "open":
            ours_pages = re.search(r"pages: (\d+)", ours_out).group(1)
            if ours_pages != npages:
                print("| %s | | | page count %s here, %s by qpdf | | | | | | | |" % (name, ours_pages, npages))
        if ours_s is not None and work_name in ("save", "linearize"):
            if not passes_check(out):
                ours_out = "written file fails qpdf --check"
                ours_s = None
        if ours_s is not None and work_name == "linearize":
            check = subprocess.run(["qpdf", "--check-linearization", out], capture_output=True)
            if check.returncode != 0:
                ours_out = "written file fails qpdf --check-linearization"
                ours_s = None
        for peer_name, peer_command in peers:
            key = tuple(peer_command)
            if key not in peer_cache:
                peer_cache[key] = measure(peer_command)
            peer_s, peer_mb, _ = peer_cache[key]
            if ours_s is None:
                cells = ("n/a: " + ours_out.strip(), "", figure(peer_s), "%.0f" % peer_mb, "", "")
            else:
                cells = (figure(ours_s), "%.0f" % ours_mb, figure(peer_s), "%.0f" % peer_mb,
                         "%.2f" % (ours_s / peer_s), "%.2f" % (ours_mb / peer_mb))
            print("| %s | %.1f | %s | %s | %s | %s | %s | %s | %s | %s | %s |"
                  % (name[:40], size, npages, work_name, cells[0], cells[1], peer_name, *cells[2:]))
            sys.stdout.flush()
            if path == target_file:
                targets.append((work_name, peer_name, ours_s, ours_mb, peer_s, peer_mb))

# What the large file must meet: the most of the peer's time each work may take.
limits = {("open", "qpdf --show-npages"): 1.0, ("load", "qpdf --check"): 0.5, ("decode", "qpdf --check"): 0.5,
          ("save", "qpdf --object-streams=generate"): 0.5, ("save", "mutool clean"): 2.0,
          ("linearize", "qpdf --linearize"): 1.0}
print()
print("Targets on %s:" % os.path.basename(target_file))
for work_name, peer_name, ours_s, ours_mb, peer_s, peer_mb in targets:
    limit = limits[(work_name, peer_name)]
    if ours_s is None:
        print("- %s: not measured" % work_name)
        continue
    time_met = ours_s <= limit * peer_s
    line = "- %s within %.1f x %s: %s (%.2f)" % (work_name, limit, peer_name, "met" if time_met else "MISSED",
                                                 ours_s / peer_s)
    if not peer_name.startswith("mutool"):
        line += "; memory below it: %s (%.2f)" % ("met" if ours_mb < peer_mb else "MISSED", ours_mb / peer_mb)
    print(line)
PY

# The files of the scale targets: a file of 18,879 pages and one of a
# million objects, beside mutool and qpdf.
echo
"$here/bench/scale_vs_peers.sh" "$build" "$runs"
