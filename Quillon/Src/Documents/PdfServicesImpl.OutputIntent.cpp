// The output intent of a PDF/A or PDF/E save.
//
// The save gives the catalog the output intent the parameters ask for, and
// nothing more: it neither makes nor checks a conforming file. An intent of
// the subtype that the catalog holds already is used again, so a second
// save adds no second intent; one that names a destination profile of its
// own keeps it. When the intent cannot be made, the save fails before the
// catalog is changed.
#include "Documents/PdfServicesImpl.h"

#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Metadata/PlainTypifiedItem.h"
#include "Quillon/ICCProfileStorage.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedItem.h"

namespace Quillon {

namespace {

using AutoTypified::Key_Info;
using AutoTypified::Key_OutputIntents;
using AutoTypified::Key_S;
using AutoTypified::Key_Type;
// Keys of the output intent, whose typed class the library does not build yet.
const Tsl::CString KeyOutputConditionIdentifier("OutputConditionIdentifier");
const Tsl::CString KeyDestOutputProfile("DestOutputProfile");

constexpr const char* PdfASubtype = "GTS_PDFA1";
constexpr const char* PdfESubtype = "ISO_PDFE1";
constexpr const char16_t* GenericRgbCondition = u"Generic RGB Profile";
constexpr const char* OutputIntentType = "OutputIntent";

// The first output intent of the catalog whose S is the subtype, direct or
// through a reference; null when there is none.
Tsl::CPtr<CPdfDictionary> FindOutputIntent(AutoTypified::CTypifiedItem& catalog, const Tsl::CString& subtype)
{
    const std::int32_t count = catalog.GetArraySize(Key_OutputIntents);
    for (std::int32_t i = 0; i < count; ++i) {
        const Tsl::CPtr<CPdfValue> element = catalog.GetArrayElement(Key_OutputIntents, i);
        Tsl::CPtr<CPdfDictionary> intent(element ? element->GetResolvedDictionary(catalog.GetDocument()) : nullptr);
        if (!intent)
            continue;
        CPdfValue* s = intent->GetResolvedValue(Key_S, catalog.GetDocument());
        if (s && s->GetType() == PdfValueName && s->AsName()->GetName() == subtype)
            return intent;
    }
    return nullptr;
}

} // namespace

void CPdfServicesImpl::EnsureOutputIntent(CPdfDocument* document, IPdfSavingParams* savingParams)
{
    if (!document || !savingParams)
        TSL_INTERNAL_ERROR();
    Tsl::CString subtype;
    if (savingParams->GetPdfAMode() != 0)
        subtype = PdfASubtype;
    else if (savingParams->GetPdfEMode())
        subtype = PdfESubtype;
    else
        return;

    // What the writer refuses is refused here, before the catalog changes:
    // settings the output version does not suffice for, and an incremental
    // update, which does not carry the changed catalog yet.
    if (!savingParams->IsVersionSufficient())
        TSL_INTERNAL_ERROR();
    if (document->GetIncrementalSave() != 0)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);

    AutoTypified::IFileTrailerDict* trailer = document->GetTrailer();
    Tsl::CPtr<AutoTypified::ICatalogDict> catalogDict = trailer ? trailer->GetRoot() : nullptr;
    if (!catalogDict)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    AutoTypified::CTypifiedItem& catalog = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalogDict.Get());
    AutoTypified::CTypifiedObjectsFactory& factory = *document->GetTypifiedFactory();

    Tsl::CPtr<CPdfDictionary> found = FindOutputIntent(catalog, subtype);
    Tsl::CPtr<CPlainTypifiedItem> intent;
    if (found) {
        // A destination profile the file chose stays: replacing it would
        // change what the file's colours mean.
        if (found->HasKey(KeyDestOutputProfile))
            return;
        intent = factory.CreateTypifiedFromDictionary<CPlainTypifiedItem>(found);
    }
    // The profile first: when it cannot be made, nothing has changed.
    IICCProfileStorage* profiles = document->GetICCProfilesManager();
    profiles->GetProfileStream(ICCProfileStorageRgb);
    if (!intent) {
        Tsl::CPtr<CPdfValue> reference = catalog.GetObjectManager().CreateIndirectDictionary();
        Tsl::CPtr<CPdfObject> object;
        reference->AsObjRef()->GetObject(object, document);
        if (!object)
            TSL_INTERNAL_ERROR();
        intent = factory.CreateTypifiedFromObject<CPlainTypifiedItem>(object.Get());
        intent->SetName(Key_Type, OutputIntentType);
        intent->SetName(Key_S, subtype);
        catalog.AppendArrayElement(Key_OutputIntents, reference.Get());
    }
    intent->SetTextString(KeyOutputConditionIdentifier, GenericRgbCondition);
    intent->SetTextString(Key_Info, GenericRgbCondition);
    profiles->SetOutputIntentProfile(intent.Get(), ICCProfileStorageRgb);
}

} // namespace Quillon
