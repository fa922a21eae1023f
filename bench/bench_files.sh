# Shared by the bench scripts (sourced, with $here the checkout): the tools
# they need, the build of quillon-bench, and the files they generate.

# Stops with the Debian packages that are missing.
bench_require()
{
    missing=
    [ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1 || missing="$missing time"
    command -v qpdf >/dev/null || missing="$missing qpdf"
    command -v mutool >/dev/null || missing="$missing mupdf-tools"
    if [ -n "$missing" ]; then
        echo "missing Debian packages:$missing (scripts/packages.sh installs them)" >&2
        exit 1
    fi
}

# Builds quillon-bench in the build folder (configured with the bench preset
# when it is new).
bench_build()
{
    if [ ! -f "$1/build.ninja" ]; then
        cmake --preset bench -B "$1" >/dev/null
    fi
    cmake --build "$1" -j6 --target quillon-bench >/dev/null
}

# bench_unit OUT: 252 pages of corpus files joined by qpdf: pdflatex text
# with figures, office and web producers, outlines, forms, annotations,
# right-to-left text, grey, CMYK and LZW images.
bench_unit()
{
    s=$here/tests/corpus/sample-files
    q=$here/tests/corpus/qpdf/qpdf/qtest/qpdf
    qpdf --empty --pages \
        "$s/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf" \
        "$q/deterministic-id-in.pdf" "$q/overlay-copy-annotations.pdf" "$q/merge-implicit-ranges.pdf" \
        "$s/004-pdflatex-4-pages/pdflatex-4-pages.pdf" "$s/003-pdflatex-image/pdflatex-image.pdf" \
        "$s/007-imagemagick-images/imagemagick-images.pdf" "$s/011-google-doc-document/google-doc-document.pdf" \
        "$s/014-outlines/mistitled_outlines_example.pdf" "$s/015-arabic/habibi-rotated.pdf" \
        "$s/019-grayscale-image/grayscale-image.pdf" "$s/023-cmyk-image/cmyk-image.pdf" \
        "$s/026-latex-multicolumn/multicolumn.pdf" \
        -- "$1" || [ $? -eq 3 ]
}

# bench_join IN PAGES OUT distinct|shared: copies of IN joined by qpdf up to
# PAGES pages (the last copy cut short). qpdf copies the objects of a file
# once: "distinct" names every copy apart, so that each brings objects of
# its own; "shared" names them all alike, so that the copies' pages share
# their contents, fonts and images.
bench_join()
{
    joinWork=$(dirname "$3")/join-work
    rm -rf "$joinWork"
    mkdir -p "$joinWork"
    inPages=$(qpdf --show-npages "$1")
    joinSource="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    joinLeft=$2 joinOut=$3 joinNaming=$4
    set --
    joinCopy=0
    while [ "$joinLeft" -gt 0 ]; do
        joinCopy=$((joinCopy + 1))
        joinName=$joinWork/copy.pdf
        if [ "$joinNaming" = distinct ]; then
            joinName=$joinWork/copy-$joinCopy.pdf
        fi
        ln -sf "$joinSource" "$joinName"
        if [ "$joinLeft" -ge "$inPages" ]; then
            set -- "$@" "$joinName"
            joinLeft=$((joinLeft - inPages))
        else
            set -- "$@" "$joinName" "1-$joinLeft"
            joinLeft=0
        fi
    done
    # qpdf exits with 3 when it wrote the file with warnings.
    qpdf --empty --pages "$@" -- "$joinWork/joined.pdf" || [ $? -eq 3 ]
    mv "$joinWork/joined.pdf" "$joinOut"
    rm -rf "$joinWork"
}

# bench_form_page HERE BUILD RUNS KIND: writes the page bench/form_pages.py
# makes for KIND and the same page with plain forms into the build's vs_qpdf
# folder, then times both and `mutool trace` (bench/form_bench.py).
bench_form_page()
{
    formHere=$1
    formBuild=$2
    formRuns=$3
    formKind=$4
    bench_require
    bench_build "$formBuild"
    mkdir -p "$formBuild/vs_qpdf"
    formPage=$formBuild/vs_qpdf/$formKind.pdf
    formPlain=$formBuild/vs_qpdf/$formKind-plain.pdf
    python3 "$formHere/bench/form_pages.py" "$formKind" "$formPage"
    python3 "$formHere/bench/form_pages.py" "$formKind" "$formPlain" --plain
    python3 "$formHere/bench/form_bench.py" "$formBuild/bench/quillon-bench" "$formRuns" "$formPage" "$formPlain"
}
