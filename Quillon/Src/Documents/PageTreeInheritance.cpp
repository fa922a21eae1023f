// What a page inherits: the MediaBox, CropBox and Resources that its
// Parent chain hands down, written into the page when it is first fetched.
#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Documents/PageTreeKids.h"
#include "Documents/PageTreeTools.h"
#include "Documents/ParentClimb.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Values/PdfEntities.h"

namespace Quillon {

using AutoTypified::IPageObject;

namespace {

// A page whose Resources is a value of another kind, read as a page without.
const Tsl::CMessage MSG_QUILLON_RESOURCES_OF_ANOTHER_KIND("MSG_QUILLON_RESOURCES_OF_ANOTHER_KIND");

// What the host is told of the page's Resources when the page is read
// without them: a value that is no dictionary (a number, an array, a name,
// or a reference to one), or one the file holds damaged where it is read
// (an object its object stream does not hold, say). Null for a dictionary,
// and for a null or a reference that names nothing, which are as good as
// absent.
const Tsl::CMessage* ResourcesReadPast(CPdfDictionary& page, CDocument* document)
{
    if (!page.Lookup(AutoTypified::Key_Resources))
        return nullptr;
    CPdfValue* value = nullptr;
    if (!PassingOverDamage([&] { value = page.GetResolvedValue(AutoTypified::Key_Resources, document); }))
        return &MSG_QUILLON_NULL_OBJECT;
    if (value && value->GetType() != PdfValueNull && value->GetType() != PdfValueDictionary)
        return &MSG_QUILLON_RESOURCES_OF_ANOTHER_KIND;
    return nullptr;
}

} // namespace

void CPageTreeWalk::Changed(std::int64_t id)
{
    // An answer holds for every node climbed to find it, and a node was
    // climbed from each node below it that the table holds: a node that the
    // table does not hold is above none of them.
    if (m_inherited.Contains(id))
        m_inherited.RemoveAll();
}

CPageTreeWalk::THanded CPageTreeWalk::Inherited(IPageObject& page, TInheritable entry)
{
    static const Tsl::CString* const keys[InheritableCount] = {&AutoTypified::Key_MediaBox, &AutoTypified::Key_CropBox,
                                                               &AutoTypified::Key_Resources};
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CDocument* document = item.GetDocument();
    // The climb ends at the first node that holds the entry, at the end of
    // the chain (or where it comes round), or at a node whose answer is
    // known, since the chain goes on above it as it did.
    THanded handed;
    handed.known = true;
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary)
        return handed;
    Tsl::CArray<std::int64_t> climbed;
    CParentClimb climb(*dictionary, document);
    while (CPdfDictionary* node = climb.Next()) {
        const std::int64_t id = node->CObjectUniqueId::Get();
        if (const TInherited* known = m_inherited.Lookup(id); known && known->of[entry].known) {
            handed = known->of[entry];
            break;
        }
        ++m_steps;
        climbed.Add(id);
        m_watchedNodes.Add(id);
        if (CPdfValue* value = CParentClimb::HeldValue(*node, *keys[entry], document)) {
            handed.value = Tsl::CPtr<CPdfValue>(value);
            break;
        }
    }
    for (const std::int64_t id : climbed)
        m_inherited[id].of[entry] = handed;
    return handed;
}

void CPageTreeWalk::InheritAttributes(IPageObject& page)
{
    CCallGuard guard(*this);
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CDocument* document = item.GetDocument();
    CPdfDictionary* dictionary = item.GetDictionary();
    const auto lacks = [&](const Tsl::CString& key) {
        return !dictionary || !CParentClimb::HeldValue(*dictionary, key, document);
    };
    // A box handed down is read as the page reads its own: a copy of the
    // value is stored in the page and written back as the rectangle it reads.
    const auto take = [&](const Tsl::CString& key, const THanded& handed) {
        Tsl::CPtr<CPdfValue> copy;
        document->GetValueCreator().CloneValue(copy, handed.value.Get());
        item.SetValue(key, copy.Get());
    };
    // A box the page holds or is handed whose numbers cannot be read (an
    // element names an object the file holds damaged) is damage read past:
    // the page is read as one without that box, and the host hears of it.
    const auto readPast = [&](const Tsl::CString& key, const auto& read) {
        if (PassingOverDamage(read))
            return false;
        document->Warning(MSG_QUILLON_NULL_OBJECT, ERR_QUILLON_INVALID_FILE);
        item.RemoveKey(key);
        return true;
    };
    const auto readMediaBox = [&] { page.GetMediaBox(); };
    const auto readCropBox = [&] { page.GetCropBox(); };
    if (!lacks(AutoTypified::Key_MediaBox))
        readPast(AutoTypified::Key_MediaBox, readMediaBox);
    if (!lacks(AutoTypified::Key_CropBox))
        readPast(AutoTypified::Key_CropBox, readCropBox);
    if (lacks(AutoTypified::Key_MediaBox)) {
        const THanded handed = Inherited(page, MediaBox);
        if (handed.value)
            take(AutoTypified::Key_MediaBox, handed);
        const bool read = handed.value && !readPast(AutoTypified::Key_MediaBox, readMediaBox);
        page.SetMediaBox(read ? page.GetMediaBox() : CPdfRect());
    }
    if (lacks(AutoTypified::Key_CropBox)) {
        const THanded handed = Inherited(page, CropBox);
        if (handed.value)
            take(AutoTypified::Key_CropBox, handed);
        const bool read = handed.value && !readPast(AutoTypified::Key_CropBox, readCropBox);
        page.SetCropBox(read ? page.GetCropBox() : page.GetMediaBox());
    }
    if (lacks(AutoTypified::Key_Resources)) {
        // Resources of another kind, or that cannot be read, are damage read
        // past, as other readers do: the page is drawn with what its
        // ancestors hand down, else with none, and the host hears of it.
        if (const Tsl::CMessage* readPast = dictionary ? ResourcesReadPast(*dictionary, document) : nullptr) {
            document->Warning(*readPast, ERR_QUILLON_INVALID_FILE);
            item.RemoveKey(AutoTypified::Key_Resources);
        }
        const THanded handed = Inherited(page, Resources);
        Tsl::CPtr<AutoTypified::IResourceDict> inherited;
        if (handed.value)
            item.GetObjectManager().TryGetTypified<AutoTypified::CResourceDictImpl>(handed.value.Get(), inherited);
        if (inherited) {
            Tsl::CPtr<AutoTypified::IResourceDict> copy;
            inherited->Clone(copy);
            page.SetResources(copy.Get());
        } else {
            page.GetOrCreateResources(true);
        }
    }
    // A file may name a page as a Parent, which makes it a node climbed.
    Changed(page.GetUniqueId());
}

} // namespace Quillon
