"""Whole processes timed under GNU time (-v), for the bench scripts."""
import os
import re
import statistics
import subprocess
import sys
import time

# qpdf exits with 3 when it read the file with warnings.
ACCEPTED = {0, 3}


def measure(command, runs):
    """Median wall seconds and median peak RSS in MiB of the runs, and the
    standard output of the last; or None, None and the first line of the
    error."""
    walls, peaks = [], []
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v"] + command, capture_output=True)
        walls.append(time.perf_counter() - start)
        if done.returncode not in ACCEPTED:
            lines = [l for l in done.stderr.decode(errors="replace").splitlines()
                     if l.strip() and not l.startswith("\t")]
            return None, None, (lines[0] if lines else "exit %d" % done.returncode)[:60]
        rss = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
        peaks.append(int(rss.group(1)) / 1024)
    return statistics.median(walls), statistics.median(peaks), done.stdout.decode(errors="replace")


def figure(seconds):
    return "%.3f" % seconds if seconds < 1 else "%.2f" % seconds


def passes_check(path):
    """Whether qpdf --check reads the file without an error."""
    return subprocess.run(["qpdf", "--check", path], capture_output=True).returncode in ACCEPTED


def counted(output, name):
    """The count that a line of quillon-bench gives under the name, or None."""
    found = re.search(r"\b%s: (\d+)" % name, output or "")
    return found.group(1) if found else None


def bench_arguments(default_runs, subfolder):
    """The repository's folder, then the build folder, the runs and the
    folder for the files, as the scripts take them: [build] [runs]
    [folder]; the folder is made."""
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "build", "release")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else default_runs
    folder = sys.argv[3] if len(sys.argv) > 3 else os.path.join(build, subfolder)
    os.makedirs(folder, exist_ok=True)
    return here, build, runs, folder
