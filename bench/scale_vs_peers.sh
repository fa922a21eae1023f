#!/bin/sh
# The work of a large document through bench/quillon-bench beside MuPDF and
# qpdf, on two generated files:
#
#   pages-18879.pdf   18,879 pages in 25 MB: the bench's unit of 252 corpus
#                     pages (bench_unit) joined 75 times by qpdf under one
#                     name, so that the copies share their contents, fonts
#                     and images (about 100,000 objects)
#   pages-302064.pdf  that file joined 16 times, each copy with objects of
#                     its own, as qpdf --empty --pages joins copies named
#                     apart (bench/join_copies.py, which writes the copies
#                     one after the other where qpdf holds them all, in more
#                     memory than this machine has to spare): 302,064 pages,
#                     1.6 million objects, 419 MB
#
# and the work compared:
#
#   save    quillon-bench save IN OUT     mutool clean -z IN OUT
#   open    quillon-bench open            qpdf --show-npages
#   load    quillon-bench load            qpdf --check; mutool show IN grep
#                                         (every object, for the memory)
#   decode  quillon-bench decode          qpdf --check; mutool clean -d
#                                         (every stream decoded, for the
#                                         memory)
#
# and fetching every page of a root of one flat Kids array
# (bench/page_tree_shapes.py) at two sizes, to show that it is linear.
# Each command runs as its own process under GNU time, several times; the
# table gives the median wall time and peak resident memory, with the ratios
# ours / theirs, and below it whether each target is met. A file written by
# the save must pass qpdf --check. qpdf --check holds every object of a file
# (about 6 KiB each): on a file where that would take more memory than
# QUILLON_BENCH_PEER_MIB (6144 by default), as estimated from its run on the
# smaller file, it is left out, and the written file is only checked for its
# page count.
#
# The files are made once and kept in the build folder (scale/).
#
# Usage: bench/scale_vs_peers.sh [--quick] [build folder of the bench preset] [runs]
#   runs     runs of each command (3; 1 with --quick)
#   --quick  a large file of 2 copies (37,758 pages) instead of 16, and flat
#            roots of 20,000 and 80,000 pages instead of 80,000 and 320,000
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
quick=
if [ "${1:-}" = --quick ]; then
    quick=1
    shift
fi
build=${1:-$here/build/perf}
runs=${2:-${quick:+1}}
runs=${runs:-3}
cache=$build/scale
small=18879
copies=16
flat="80000 320000"
if [ -n "$quick" ]; then
    copies=2
    flat="20000 80000"
fi
large=$((small * copies))

. "$here/bench/bench_files.sh"
bench_require
bench_build "$build"
bench=$build/bench/quillon-bench

mkdir -p "$cache/work"
if [ ! -f "$cache/pages-$small.pdf" ]; then
    bench_unit "$cache/work/unit.pdf"
    bench_join "$cache/work/unit.pdf" "$small" "$cache/pages-$small.pdf" shared
    rm -f "$cache/work/unit.pdf"
fi
if [ ! -f "$cache/pages-$large.pdf" ]; then
    python3 "$here/bench/join_copies.py" "$cache/pages-$small.pdf" "$copies" "$cache/work/joined.pdf"
    mv "$cache/work/joined.pdf" "$cache/pages-$large.pdf"
fi
for pages in $flat; do
    if [ ! -f "$cache/flat-root-$pages.pdf" ]; then
        python3 "$here/bench/page_tree_shapes.py" "$cache/work" "$pages"
        mv "$cache/work/flat-root-$pages.pdf" "$cache/"
    fi
done
rm -f "$cache"/work/*.pdf

python3 - "$here/bench" "$bench" "$runs" "$cache/work" "$cache/pages-$small.pdf" "$cache/pages-$large.pdf" \
    $(for pages in $flat; do echo "$cache/flat-root-$pages.pdf"; done) <<'PY'
import os, subprocess, sys
sys.path.insert(0, sys.argv[1])
import peer_runs
from peer_runs import counted, figure, passes_check
bench, runs, work = sys.argv[2], int(sys.argv[3]), sys.argv[4]
small, large = sys.argv[5], sys.argv[6]
flat = sys.argv[7:]
out = os.path.join(work, "out.pdf")
peer_out = os.path.join(work, "peer.pdf")

def measure(command):
    return peer_runs.measure(command, runs)

def mib(value):
    return "%.0f" % value

results = {}
limit_mib = int(os.environ.get("QUILLON_BENCH_PEER_MIB", "6144"))
# qpdf --check's memory by object on the first file.
check_mib = None
print("| file | size MB | pages | objects | work | quillon s | quillon MiB | peer | peer s | peer MiB "
      "| time ratio | memory ratio |")
print("|---|---:|---:|---:|---|---:|---:|---|---:|---:|---:|---:|")
for path in (small, large):
    name = os.path.basename(path)
    size = os.path.getsize(path) / 1e6
    npages = subprocess.run(["qpdf", "--show-npages", path], capture_output=True).stdout.decode().strip()
    objects = counted(subprocess.run([bench, "load", path], capture_output=True).stdout.decode(), "objects") or "?"
    check = ("qpdf --check", ["qpdf", "--check", path])
    works = [
        ("save", ["save", path, out], [("mutool clean -z", ["mutool", "clean", "-z", path, peer_out])]),
        ("open", ["open", path], [("qpdf --show-npages", ["qpdf", "--show-npages", path])]),
        ("load", ["load", path], [check, ("mutool show grep", ["mutool", "show", "-o", os.devnull, path, "grep"])]),
        ("decode", ["decode", path], [check, ("mutool clean -d", ["mutool", "clean", "-d", path, peer_out])]),
    ]
    peers = {}
    checked = True
    if check_mib and objects.isdigit() and int(objects) * check_mib[1] > limit_mib:
        need = int(objects) * check_mib[1]
        peers[check[0]] = (None, None, "left out: would need about %.0f MiB" % need)
        checked = False
    for work_name, ours_args, peer_list in works:
        ours_s, ours_mb, ours_out = measure([bench] + ours_args)
        if ours_s is not None and work_name == "open" and counted(ours_out, "pages") != npages:
            ours_s, ours_out = None, "page count %s, %s by qpdf" % (counted(ours_out, "pages"), npages)
        if ours_s is not None and work_name == "save":
            if checked and not passes_check(out):
                ours_s, ours_out = None, "written file fails qpdf --check"
            if not checked and counted("pages: " + subprocess.run(["qpdf", "--show-npages", out], capture_output=True)
                                       .stdout.decode(), "pages") != npages:
                ours_s, ours_out = None, "written file has not the pages"
        for peer_name, peer_command in peer_list:
            if peer_name not in peers:
                peers[peer_name] = measure(peer_command)
            peer_s, peer_mb, peer_text = peers[peer_name]
            results[(path, work_name, peer_name)] = (ours_s, ours_mb, peer_s, peer_mb)
            if peer_s is None:
                peer_cells = ("n/a: " + peer_text.strip(), "")
            else:
                peer_cells = (figure(peer_s), mib(peer_mb))
            if ours_s is None:
                ours_cells = ("n/a: " + ours_out.strip(), "")
            else:
                ours_cells = (figure(ours_s), mib(ours_mb))
            ratios = ("%.2f" % (ours_s / peer_s), "%.2f" % (ours_mb / peer_mb)) \
                if ours_s is not None and peer_s is not None else ("", "")
            print("| %s | %.1f | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |"
                  % (name, size, npages, objects, work_name, *ours_cells, peer_name, *peer_cells, *ratios))
            sys.stdout.flush()
    if check[0] in peers and peers[check[0]][0] is not None and objects.isdigit():
        check_mib = (path, peers[check[0]][1] / int(objects))
    for leftover in (out, peer_out):
        if os.path.exists(leftover):
            os.remove(leftover)

print()
print("Fetching every page of a root of one flat Kids array (quillon-bench pages):")
print()
print("| file | pages | quillon s | quillon MiB | microseconds a page |")
print("|---|---:|---:|---:|---:|")
per_page = []
for path in flat:
    ours_s, ours_mb, ours_out = measure([bench, "pages", path])
    fetched = counted(ours_out, "fetched")
    if ours_s is None or not fetched:
        print("| %s | | n/a: %s | | |" % (os.path.basename(path), (ours_out or "").strip()))
        per_page.append(None)
        continue
    pages = int(fetched)
    per_page.append((pages, ours_s / pages))
    print("| %s | %d | %s | %s | %.1f |" % (os.path.basename(path), pages, figure(ours_s), mib(ours_mb),
                                              1e6 * ours_s / pages))

def verdict(met):
    return "met" if met else "MISSED"

print()
print("Targets:")
for path in (small, large):
    ours_s, ours_mb, peer_s, peer_mb = results[(path, "save", "mutool clean -z")]
    name = os.path.basename(path)
    if ours_s is None or peer_s is None:
        print("- %s: save not measured" % name)
        continue
    print("- %s: save within 0.8 x mutool clean -z: %s (%.2f); memory within 0.5 x: %s (%.2f)"
          % (name, verdict(ours_s <= 0.8 * peer_s), ours_s / peer_s, verdict(ours_mb <= 0.5 * peer_mb),
             ours_mb / peer_mb))
large_name = os.path.basename(large)
ours_s, ours_mb, _, _ = results[(large, "save", "mutool clean -z")]
if ours_s is not None:
    print("- %s: save peak under 300 MiB: %s (%.0f MiB)" % (large_name, verdict(ours_mb < 300), ours_mb))
ours_s, ours_mb, _, _ = results[(large, "open", "qpdf --show-npages")]
if ours_s is not None:
    print("- %s: open and page count under 0.1 s: %s (%s s); under 50 MiB: %s (%.0f MiB)"
          % (large_name, verdict(ours_s < 0.1), figure(ours_s), verdict(ours_mb < 50), ours_mb))
for path in (small, large):
    for work_name, mutool in (("load", "mutool show grep"), ("decode", "mutool clean -d")):
        ours_s, ours_mb, peer_s, peer_mb = results[(path, work_name, "qpdf --check")]
        if ours_s is None:
            print("- %s: %s not measured" % (os.path.basename(path), work_name))
            continue
        _, _, mutool_s, mutool_mb = results[(path, work_name, mutool)]
        memory = "%.0f MiB beside %s MiB of %s" % (ours_mb, mib(mutool_mb) if mutool_s is not None else "?", mutool)
        if peer_s is None:
            timing = "not measured (qpdf --check left out)"
        else:
            timing = "%s (%.2f)" % (verdict(ours_s <= 0.1 * peer_s), ours_s / peer_s)
        print("- %s: %s within 0.1 x qpdf --check: %s; %s" % (os.path.basename(path), work_name, timing, memory))
        if path == large and mutool_s is not None:
            # The peak of loading (and decoding) every object of the large
            # file at most mutool's, and the time no worse than the figure
            # these targets were set against.
            before = {"load": 9.87, "decode": 10.58}[work_name]
            print("- %s: %s peak within 1.0 x %s: %s (%.2f); time no worse than %.2f s: %s (%s s)"
                  % (large_name, work_name, mutool, verdict(ours_mb <= mutool_mb), ours_mb / mutool_mb, before,
                     verdict(ours_s <= before), figure(ours_s)))
if len(per_page) == 2 and None not in per_page:
    (few, few_each), (many, many_each) = per_page
    print("- fetching every page of a flat root is linear (the time a page at %d pages within 1.5 x that at %d): "
          "%s (%.2f)" % (many, few, verdict(many_each <= 1.5 * few_each), many_each / few_each))
PY
