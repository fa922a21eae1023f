// What the fuzz targets share: the guard of one input's run, the number of
// pages they fetch, the document they read files into through a PDF file
// reader of their own, and the walk over its objects.
#pragma once

#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "TargetsOnlyDocument.h"
#include "Tsl/Exception.h"

#include <cstdint>
#include <cstdio>

namespace FuzzSupport {

using CFuzzDocument = QuillonTest::CTargetsOnlyDocument;

// The pages a target fetches: every page, as a host walks a document. The
// walk down the tree resumes where the last one left it, so fetching them in
// order costs in proportion to the tree. The bound keeps the blank pages made
// of kids that are no pages (two bytes of input each) within the fuzzer's
// memory.
constexpr std::int32_t MaxPages = 100000;

// Runs the work of one input. A check error ends it, as file content may;
// any other error (an internal error, exhausted memory) is what file content
// must never cause, and stops the run with its description.
template <class F> void RunGuarded(F&& work)
{
    try {
        work();
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        std::fprintf(stderr, "%s\n", e->GetDescription().ToUtf8().c_str());
        __builtin_trap();
    }
}

// Loads every object of the document and hands it to the work; a damaged
// object is a check error of its own.
template <class F> void ForEachObject(Quillon::CDocument& document, F&& work)
{
    Tsl::CArray<Tsl::CPtr<Quillon::IPdfObject>> objects;
    document.GetObjectsManager().GetAllObjects(objects);
    for (const Tsl::CPtr<Quillon::IPdfObject>& object : objects) {
        try {
            Quillon::CPdfObject& loaded = *Tsl::CheckedCast<Quillon::CPdfObject>(object.Get());
            loaded.GetValue();
            work(loaded);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
}

} // namespace FuzzSupport
