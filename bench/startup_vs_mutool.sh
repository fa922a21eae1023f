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
# here when missing. With the release build of another tree as the fourth
# argument (the build before a change, say), its hosts take turns with these
# and mutool in every pair and every file, so that the two builds are timed
# at the same load of the machine, and a row for each is printed.
#
# Usage: bench/startup_vs_mutool.sh [build folder of the release preset] [pairs] [rounds] [build to compare]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
pairs=${2:-40}
rounds=${3:-3}
other=${4:-}

. "$here/bench/bench_files.sh"
bench_require
if [ ! -f "$build/build.ninja" ]; then
    cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" -j6 --target quillon-info quillon-content >/dev/null
if [ -n "$other" ]; then
    cmake --build "$other" -j6 --target quillon-info quillon-content >/dev/null
    other="$other/examples"
fi

python3 - "$build/examples" "$here" "$pairs" "$rounds" "$other" <<'PY'
import os, statistics, sys, time
examples, here, pairs, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
# The hosts of each build timed: this one's, then the one compared with.
builds = [examples] + ([sys.argv[5]] if sys.argv[5] else [])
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


def rotation(index, count):
    """The order of `count` commands in the index-th turn: each first in turn,
    the rest following round."""
    return [(index + k) % count for k in range(count)]


def paired(commands, count):
    """Medians of the wall and processor times of each command over runs in
    turns, each turn running every command once."""
    times = [([], []) for _ in commands]
    for index in range(count):
        for which in rotation(index, len(commands)):
            wall, cpu, code = run(commands[which])
            if code != 0:
                raise SystemExit("%s exited with %d" % (" ".join(commands[which]), code))
            times[which][0].append(wall)
            times[which][1].append(cpu)
    return [(statistics.median(wall), statistics.median(cpu)) for wall, cpu in times]


def verdict(met):
    return "met" if met else "MISSED"


sample = os.path.join(here, "examples", "data", "sample.pdf")
startups = paired([[os.path.join(folder, "quillon-info"), sample] for folder in builds] +
                  [["mutool", "info", sample]], pairs)
their_wall, their_cpu = startups[-1]

# Every qpdf-clean corpus file with a page and a password known.
files = []
for folder, row in manifest_rows(os.path.join(here, "tests", "corpus")):
    if row["qpdf_check"] != "0" or row["pages"] in ("-", "0") or row["password"] == "?":
        continue
    files.append((os.path.join(here, "tests", "corpus", folder, row["path"]), given_password(row)))

# The sums of each build's hosts, then mutool's, over each round.
totals = [[] for _ in range(len(builds) + 1)]
failed = [[0] * rounds for _ in range(len(builds) + 1)]
for round_index in range(rounds):
    sums = [0.0] * (len(builds) + 1)
    for index, (path, password) in enumerate(files):
        commands = [[os.path.join(folder, "quillon-content"), path, "1", "--items"] +
                    (["--password", password] if password else []) for folder in builds]
        commands.append(["mutool", "trace"] + (["-p", password] if password else []) + [path, "1"])
        for which in rotation(index + round_index, len(commands)):
            wall, _, code = run(commands[which])
            sums[which] += wall
            # quillon-content exits with 1 to 3 on a file it cannot read or
            # a page with an error; a signal is a crash.
            mutool = which == len(builds)
            if code < 0 or (mutool and code != 0):
                failed[which][round_index] += 1
    for which, total in enumerate(sums):
        totals[which].append(total)
corpus = [statistics.median(total) for total in totals]
their_total = corpus[-1]

names = ["quillon-info"] + ["quillon-info of %s" % os.path.dirname(folder) for folder in builds[1:]]
print("| work | file | quillon | quillon s | peer | peer s | time ratio | processor ratio |")
print("|---|---|---|---:|---|---:|---:|---:|")
for which, name in enumerate(names):
    ours_wall, ours_cpu = startups[which]
    print("| start-up | sample.pdf | %s | %.4f | mutool info | %.4f | %.2f | %.2f |"
          % (name, ours_wall, their_wall, ours_wall / their_wall, ours_cpu / their_cpu))
for which, name in enumerate(names):
    print("| one process per file | %d qpdf-clean corpus files | %s FILE 1 --items | %.2f "
          "| mutool trace FILE 1 | %.2f | %.2f | |"
          % (len(files), name.replace("quillon-info", "quillon-content"), corpus[which], their_total,
             corpus[which] / their_total))
print()
print("Medians of %d runs in turns of the start-up and of %d rounds over the corpus; processes that crashed "
      "in a round: quillon-content %s, mutool trace (or exited with an error) %d."
      % (pairs, rounds, " and ".join(str(max(f)) for f in failed[:-1]), max(failed[-1])))
print()
print("Targets:")
ours_wall = startups[0][0]
print("- start-up within 1.5 x mutool info: %s (%.2f)" % (verdict(ours_wall <= 1.5 * their_wall), ours_wall / their_wall))
print("- one process per file within 1.0 x mutool trace: %s (%.2f)"
      % (verdict(corpus[0] <= their_total), corpus[0] / their_total))
PY
