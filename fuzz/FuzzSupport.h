// What the fuzz targets share: the guard of one input's run, the document
// they read files into (a PDF document with the library's font services,
// which a target reads through a PDF file reader of its own) and the walk
// over its objects.
#pragma once

#include "PdfDocumentImpl.h"
#include "PdfObject.h"
#include "PdfObjectsManager.h"
#include "PdfServicesImpl.h"
#include "Tsl/Exception.h"

#include <cstdio>

namespace FuzzSupport {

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

class CFuzzDocument final : public Quillon::CPdfDocument {
public:
    CFuzzDocument() : CPdfDocument(Quillon::CPdfServicesImpl::CreateFontServices().Get()) {}

private:
    ~CFuzzDocument() override = default;
};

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
