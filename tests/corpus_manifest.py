"""The rows of the corpus manifests (tests/corpus/<folder>/manifest.tsv), as
the corpus scripts read them: one dictionary a file, with qpdf's verdicts."""

import csv
import os


def manifest_rows(corpus):
    """(folder, row) for every file of every folder's manifest, folders in
    name order, rows in manifest order."""
    for folder in sorted(os.listdir(corpus)):
        manifest = os.path.join(corpus, folder, "manifest.tsv")
        if not os.path.isfile(manifest):
            continue
        with open(manifest, newline="", encoding="utf-8") as handle:
            for row in csv.DictReader(handle, delimiter="\t"):
                yield folder, row


def given_password(row):
    """The password to open the file with: empty for none ("-") or an empty
    one ("<empty>"); "?" (unknown) gives the empty password too."""
    return "" if row["password"] in ("-", "<empty>", "?") else row["password"]
