#!/bin/sh
# A host's start-up, and a run of one process per file, beside mutool.
#
# 1. Start-up: `quillon-info` on the one-page examples/data/sample.pdf beside
#    `mutool info` on the same file, in pairs of runs (the order of the two
#    alternating from pair to pair, so that both see the same load of the
#    machine); the row gives the median wall time of each and their ratio,
#    with the medians of the processor time (user and system) beside them.
# 2. One process per file: `quillon-content FILE 1 --items` (the first page
#    interpreted into high-level items and listed) beside `mutool trace FILE 1`
#    on every corpus file that qpdf --check reads cleanly
#    (tests/corpus/*/manifest.tsv), both outputs thrown away. A round runs each
#    file once with each tool, the order alternating from file to file; the
#    row gives the median over the rounds of the summed wall time of each.
# Below the rows it prints whether the targets are met: the start-up within
# 1.5 x mutool info's, the run over the corpus within 1.0 x mutool trace's.
#
# The hosts are those of the release preset (build/release/examples), built
# here when missing.
#
# Usage: bench/startup_vs_mutool.sh [build folder of the release preset] [pairs] [rounds]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
pairs=${2:-40}
rounds=${3:-3}

. "$here/bench/bench_files.sh"
bench_require
if [ ! -f "$build/build.ninja" ]; then
    cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" -j6 --target quillon-info quillon-content >/dev/null

python3 - "$build/examples" "$here" "$pairs" "$rounds" <<'PY'
import os, statistics, sys, time
examples, here, pairs, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
sys.path.insert(0, os.path.join(here, "tests"))
from corpus_manifest import given_password, manifest_rows


def run(command):
    """Wall and processor seconds of one process, its output thrown away, and
    its exit status."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        start = time.perf_counter()
        pid = os.posix_spawnp(command[0], command, os.environ,
                              file_actions=[(os.POSIX_SPAWN_DUP2, null, 0), (os.POSIX_SPAWN_DUP2, null, 1),
                                            (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(null)
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def paired(ours, theirs, count):
    """Medians of the wall and processor times of each command over paired runs."""
    times = {0: ([], []), 1: ([], [])}
    for index in range(count):
        order = (0, 1) if index % 2 == 0 else (1, 0)
        for which in order:
            wall, cpu, code = run(ours if which == 0 else theirs)
            if code != 0:
                raise SystemExit("%s exited with %d" % (" ".join(ours if which == 0 else theirs), code))
            times[which][0].append(wall)
            times[which][1].append(cpu)
    return [(statistics.median(times[w][0]), statistics.median(times[w][1])) for w in (0, 1)]


def verdict(met):
    return "met" if met else "MISSED"


sample = os.path.join(here, "examples", "data", "sample.pdf")
(ours_wall, ours_cpu), (their_wall, their_cpu) = paired(
    [os.path.join(examples, "quillon-info"), sample], ["mutool", "info", sample], pairs)

# Every qpdf-clean corpus file with a page and a password known.
files = []
for folder, row in manifest_rows(os.path.join(here, "tests", "corpus")):
    if row["qpdf_check"] != "0" or row["pages"] in ("-", "0") or row["password"] == "?":
        continue
    files.append((os.path.join(here, "tests", "corpus", folder, row["path"]), given_password(row)))

content = os.path.join(examples, "quillon-content")
totals = ([], [])
failed = ([0] * rounds, [0] * rounds)
for round_index in range(rounds):
    sums = [0.0, 0.0]
    for index, (path, password) in enumerate(files):
        ours = [content, path, "1", "--items"] + (["--password", password] if password else [])
        theirs = ["mutool", "trace"] + (["-p", password] if password else []) + [path, "1"]
        order = (0, 1) if (index + round_index) % 2 == 0 else (1, 0)
        for which in order:
            wall, _, code = run(ours if which == 0 else theirs)
            sums[which] += wall
            # quillon-content exits with 1 to 3 on a file it cannot read or
            # a page with an error; a signal is a crash.
            if code < 0 or (which == 1 and code != 0):
                failed[which][round_index] += 1
    totals[0].append(sums[0])
    totals[1].append(sums[1])
ours_total, their_total = statistics.median(totals[0]), statistics.median(totals[1])

print("| work | file | quillon | quillon s | peer | peer s | time ratio | processor ratio |")
print("|---|---|---|---:|---|---:|---:|---:|")
print("| start-up | sample.pdf | quillon-info | %.4f | mutool info | %.4f | %.2f | %.2f |"
      % (ours_wall, their_wall, ours_wall / their_wall, ours_cpu / their_cpu))
print("| one process per file | %d qpdf-clean corpus files | quillon-content FILE 1 --items | %.2f "
      "| mutool trace FILE 1 | %.2f | %.2f | |" % (len(files), ours_total, their_total, ours_total / their_total))
print()
print("Medians of %d paired runs of the start-up and of %d rounds over the corpus; processes that crashed "
      "in a round: quillon-content %d, mutool trace (or exited with an error) %d."
      % (pairs, rounds, max(failed[0]), max(failed[1])))
print()
print("Targets:")
print("- start-up within 1.5 x mutool info: %s (%.2f)" % (verdict(ours_wall <= 1.5 * their_wall), ours_wall / their_wall))
print("- one process per file within 1.0 x mutool trace: %s (%.2f)"
      % (verdict(ours_total <= their_total), ours_total / their_total))
PY
