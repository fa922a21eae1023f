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
#include "Quillon/ICCProfileStorage.h"
#include "Typified.CatalogDict.h"
#include "Typified.Enumerations.h"
#include "Typified.OutputIntentDict.h"
#include "Typified/TypifiedItem.h"

namespace Quillon {

namespace {

constexpr const char16_t* GenericRgbCondition = u"Generic RGB Profile";

// The first output intent of the catalog whose S is the subtype, direct or
// through a reference; null when there is none.
Tsl::CPtr<AutoTypified::IOutputIntentDict> FindOutputIntent(AutoTypified::ICatalogDict& catalog,
                                                            TOutputIntentDictS subtype)
{
    const std::int32_t count = catalog.GetOutputIntentsCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<AutoTypified::IOutputIntentDict> intent = catalog.GetOutputIntentsAt(i);
        if (intent && intent->GetS() == subtype)
            return intent;
    }
    return nullptr;
}

} // namespace

void CPdfServicesImpl::EnsureOutputIntent(CPdfDocument* document, IPdfSavingParams* savingParams)
{
    if (!document || !savingParams)
        TSL_INTERNAL_ERROR();
    TOutputIntentDictS subtype = OutputIntentDictS_NotInTable;
    if (savingParams->GetPdfAMode() != 0)
        subtype = OutputIntentDictS_GTS_PDFA1;
    else if (savingParams->GetPdfEMode())
        subtype = OutputIntentDictS_ISO_PDFE1;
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
    Tsl::CPtr<AutoTypified::ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
    if (!catalog)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);

    Tsl::CPtr<AutoTypified::IOutputIntentDict> intent = FindOutputIntent(*catalog, subtype);
    // A destination profile the file chose stays: replacing it would change
    // what the file's colours mean.
    if (intent && intent->HasDestOutputProfile())
        return;
    // The profile first: when it cannot be made, nothing has changed.
    IICCProfileStorage* profiles = document->GetICCProfilesManager();
    profiles->GetProfileStream(ICCProfileStorageRgb);
    if (!intent) {
        // A new intent in an object of its own, with its Type, at the end.
        intent = catalog->AppendNewOutputIntents(true);
        if (!intent)
            TSL_INTERNAL_ERROR();
        intent->SetS(subtype);
    }
    intent->SetOutputConditionIdentifier(Tsl::CUnicodeString(GenericRgbCondition));
    intent->SetInfo(Tsl::CUnicodeString(GenericRgbCondition));
    profiles->SetOutputIntentProfile(intent.Get(), ICCProfileStorageRgb);
}

} // namespace Quillon
