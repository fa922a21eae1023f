#!/usr/bin/env python3
"""Compiles every header of an installed prefix on its own.

Each header under INCLUDE is the only include of a translation unit of its
own, compiled (syntax only) with INCLUDE as the only include folder: a
header that needs another the package does not hold, or that needs one its
includer must give first, fails. Prints the failures and answers 1 when
there is one.

  CompileHeaders.py INCLUDE COMPILER [--jobs N]
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("include")
    parser.add_argument("compiler")
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()

    headers = []
    for root, _, files in os.walk(arguments.include):
        for name in files:
            if name.endswith(".h"):
                headers.append(os.path.relpath(os.path.join(root, name), arguments.include))
    headers.sort()
    if not headers:
        sys.stderr.write("no headers under %s\n" % arguments.include)
        return 1

    def compile_one(header):
        run = subprocess.run([arguments.compiler, "-std=c++20", "-fsyntax-only", "-x", "c++", "-I",
                              arguments.include, "-"], input='#include "%s"\n' % header, capture_output=True,
                             text=True)
        return header, run.returncode, run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        for header, code, errors in pool.map(compile_one, headers):
            if code != 0:
                failed += 1
                sys.stderr.write("%s does not compile on its own:\n%s\n" % (header, "\n".join(errors.splitlines()[:8])))
    print("-- %d headers, %d fail to compile on their own" % (len(headers), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
