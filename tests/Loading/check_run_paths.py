#!/usr/bin/env python3
"""Checks the run paths of the build tree's libraries and of a host.

- Every shared library of the build sits in the libraries' folder, and its run
  path is "$ORIGIN" alone: it finds the others beside itself, in the build tree
  as once installed.
- The host's run path names that folder, and no run path has an empty entry
  (which the loader reads as the current folder: a library of that name there
  would be loaded instead).
- The host, started from a folder that holds a decoy of a system library the
  platform libraries need, runs and does not open the decoy.

Usage: check_run_paths.py --readelf READELF --libraries DIR --host HOST --file PDF
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def run_path(readelf, path):
    """The run path of the file (RUNPATH or RPATH), None when it has none."""
    text = subprocess.run([readelf, "-d", path], capture_output=True, text=True, check=True).stdout
    found = re.search(r"\((?:RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[(.*)\]", text)
    return found.group(1) if found else None


def needed(readelf, path):
    text = subprocess.run([readelf, "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--libraries", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--file", required=True)
    args = parser.parse_args()
    failures = []
    libraries = sorted(name for name in os.listdir(args.libraries) if name.endswith(".so"))
    if "libquillon.so" not in libraries or "libtessal.so" not in libraries:
        failures.append("%s lacks libquillon.so or libtessal.so: %s" % (args.libraries, libraries))
    system_needed = set()
    for name in libraries:
        path = os.path.join(args.libraries, name)
        found = run_path(args.readelf, path)
        if found != "$ORIGIN":
            failures.append("%s: run path %r, not $ORIGIN" % (name, found))
        system_needed.update(n for n in needed(args.readelf, path) if n not in libraries)
    host = run_path(args.readelf, args.host)
    entries = host.split(":") if host is not None else []
    if os.path.realpath(args.libraries) not in [os.path.realpath(e) for e in entries if e]:
        failures.append("%s: run path %r does not name %s" % (args.host, host, args.libraries))
    if "" in entries:
        failures.append("%s: run path %r has an empty entry" % (args.host, host))

    # A decoy of each system library the platform libraries need, in the
    # folder the host starts from: it must be neither loaded nor opened.
    decoys = sorted(n for n in system_needed if n.startswith("lib") and ".so" in n)
    with tempfile.TemporaryDirectory() as folder:
        for name in decoys:
            with open(os.path.join(folder, name), "wb") as handle:
                handle.write(b"not a library\n")
        env = dict(os.environ, LD_DEBUG="libs")
        env.pop("LD_LIBRARY_PATH", None)
        done = subprocess.run([os.path.abspath(args.host), os.path.abspath(args.file)], cwd=folder, env=env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            failures.append("%s exited with %d beside the decoys:\n%s" % (args.host, done.returncode,
                                                                          done.stderr[-2000:]))
        tried = [line for line in done.stderr.splitlines() if "trying file=" in line and
                 not re.search(r"trying file=/", line)]
        if tried:
            failures.append("the loader tried files in the current folder:\n" + "\n".join(tried[:10]))
    if not decoys:
        failures.append("no system library found among the needed ones of %s" % libraries)

    if failures:
        print("\n".join(failures))
        return 1
    print("%d libraries, run paths as installed; %d decoys left alone" % (len(libraries), len(decoys)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
