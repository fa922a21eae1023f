"""What the listing scripts beside this file share: their arguments, running
qpdf --json=2 on a file and following references through its objects.

A script imports it as `import qpdf_json` after putting its own folder on
sys.path (see `arguments`)."""

import json
import subprocess
import sys


def arguments():
    """(QPDF, FILE, PASSWORD) from the command line; the password is empty
    when not given."""
    return sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else ""


def document(qpdf, path, password, keys=("qpdf",), extra=(), timeout=120):
    """qpdf's JSON of the file with the given top-level keys, or None when qpdf
    shows none."""
    command = [qpdf, "--json=2"] + ["--json-key=" + key for key in keys] + ["--password=" + password]
    run = subprocess.run(command + list(extra) + [path], capture_output=True, timeout=timeout)
    try:
        shown = json.loads(run.stdout)
        shown["qpdf"][1].items()
        return shown
    except (ValueError, KeyError, IndexError, TypeError, AttributeError):
        return None


def objects(qpdf, path, password, extra=(), timeout=120):
    """The objects of qpdf's JSON ("obj:n g R" -> entry), or None."""
    shown = document(qpdf, path, password, extra=extra, timeout=timeout)
    return None if shown is None else shown["qpdf"][1]


def entry_value(objects_shown, reference):
    """The value an object holds: a stream's dictionary for a stream."""
    found = objects_shown.get("obj:" + reference, {})
    return found.get("value", found.get("stream", {}).get("dict"))


def resolve(objects_shown, value, depth=0):
    """The value itself, or what the chain of references it starts names."""
    while isinstance(value, str) and value.endswith(" R") and depth < 32:
        value = entry_value(objects_shown, value)
        depth += 1
    return value


def is_integer(value):
    return isinstance(value, int) and not isinstance(value, bool)


def from_arguments(timeout=120):
    """The objects of the file the command line names and a resolve over
    them; (None, None) when qpdf shows none."""
    shown = objects(*arguments(), timeout=timeout)
    if shown is None:
        return None, None
    return shown, lambda value: resolve(shown, value)
