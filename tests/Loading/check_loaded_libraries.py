#!/usr/bin/env python3
"""Checks which libraries a host maps for what it does.

- quillon-info on a file reads no text: neither the font library nor the
  shaping library (nor FreeType, nor HarfBuzz) is mapped.
- quillon-content --items on a page of text in a standard font measures
  glyphs: the font library is mapped, the shaping library and HarfBuzz are
  not, nor fontconfig (which only looks for installed fonts), nor FreeType
  (the standard fonts are answered from the font library's table); on a page
  of text in an embedded font, FreeType is mapped (it reads the program).
- Neither maps nettle (which only ciphers, hashes and masks the temporary
  file of stream data), Little CMS (which only converts colours and reads ICC
  profiles) nor ICU (which only converts text that is not ASCII, orders
  bidirectional text, shapes Arabic and reads locales) for a file without
  encryption, in the device colour spaces, with ASCII font names; quillon-info
  on an encrypted file maps nettle, and reads the file.

The loader reports each library it maps (LD_DEBUG=files). With --system-only
(the sanitizer builds, which link the font libraries with libquillon.so, and
with them HarfBuzz and the FreeType under it), only the last point is checked.

Usage: check_loaded_libraries.py --info HOST --content HOST --file PDF --embedded PDF --encrypted PDF [--system-only]
"""
import argparse
import os
import re
import subprocess
import sys


def mapped(command):
    """The file names of the libraries the command's process mapped."""
    environment = dict(os.environ, LD_DEBUG="files")
    done = subprocess.run(command, capture_output=True, text=True, env=environment)
    if done.returncode != 0:
        raise SystemExit("%s exited with %d:\n%s" % (" ".join(command), done.returncode, done.stderr[-2000:]))
    return {os.path.basename(name) for name in re.findall(r"file=(\S+)\s+\[\d+\];\s+generating link map", done.stderr)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--info", required=True)
    parser.add_argument("--content", required=True)
    parser.add_argument("--file", required=True)
    parser.add_argument("--embedded", required=True)
    parser.add_argument("--encrypted", required=True)
    parser.add_argument("--system-only", action="store_true")
    arguments = parser.parse_args()

    def has(libraries, prefix):
        return any(name.startswith(prefix) for name in libraries)

    failures = []
    info = mapped([arguments.info, arguments.file])
    content = mapped([arguments.content, arguments.file, "1", "--items"])
    if not arguments.system_only:
        for prefix in ("libtypeloom", "libharfbuzz"):
            if has(info, prefix):
                failures.append("quillon-info mapped %s" % prefix)
        if not has(content, "libtypeloom.so"):
            failures.append("quillon-content --items did not map libtypeloom.so")
        for prefix in ("libtypeloom_shaping", "libharfbuzz", "libfontconfig"):
            if has(content, prefix):
                failures.append("quillon-content --items mapped %s" % prefix)
        for name, libraries in (("quillon-info", info), ("quillon-content --items in the standard fonts", content)):
            if has(libraries, "libfreetype"):
                failures.append("%s mapped libfreetype" % name)
        if not has(mapped([arguments.content, arguments.embedded, "1", "--items"]), "libfreetype"):
            failures.append("quillon-content --items in an embedded font did not map libfreetype")
    for name, libraries in (("quillon-info", info), ("quillon-content --items", content)):
        for prefix in ("libnettle", "liblcms2", "libicu"):
            if has(libraries, prefix):
                failures.append("%s mapped %s" % (name, prefix))
    if not has(mapped([arguments.info, arguments.encrypted]), "libnettle"):
        failures.append("quillon-info on an encrypted file did not map libnettle")
    if failures:
        sys.stderr.write("\n".join(failures) + "\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
