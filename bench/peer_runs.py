"""Whole processes timed under GNU time (-v), for the bench scripts."""
import re
import statistics
import subprocess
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
