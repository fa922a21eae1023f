/*
 * Follows Parent links one step per Next call, keeping the dictionary last reached and the ids met
 * so far. FindInherited drives that loop and puts each node to HeldValue, while PageValue tries
 * the page itself first. HeldValue judges an entry by its resolved value.
 */
#include "Documents/ParentClimb.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Typified.KeyNames.h"
#include "Values/PdfEntities.h"

namespace Quillon {

namespace {

// The initial table size of the set of nodes met.
constexpr std::uint32_t MetSetSize = 31;

} // namespace

CParentClimb::CParentClimb(CPdfDictionary& start, CDocument* document) : m_document(document), m_at(&start)
{
    m_met.InitHashTable(MetSetSize);
}

CPdfDictionary* CParentClimb::Next()
{
    // Once the chain has ended m_at is null, so later calls go on answering null.
    if (!m_at)
        return nullptr;
    // A Parent the file holds damaged where it is read ends the chain.
    CPdfValue* parent = nullptr;
    PassingOverDamage([&] { parent = m_at->GetResolvedValue(AutoTypified::Key_Parent, m_document); });
    CPdfDictionary* node = parent && parent->GetType() == PdfValueDictionary ? parent->AsDictionary() : nullptr;
    // Add fails for an id already in the set: with A under B and B under A, a climb from a page
    // under A yields A, B, then null.
    if (node && !m_met.Add(node->CObjectUniqueId::Get())) {
        m_cameRound = true;
        node = nullptr;
    }
    m_at = node;
    return node;
}

CPdfValue* CParentClimb::HeldValue(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document)
{
    CPdfValue* stored = dictionary.Lookup(key);
    if (!stored)
        return nullptr;
    CPdfValue* value = nullptr;
    PassingOverDamage([&] { value = dictionary.GetResolvedValue(key, document); });
    if (!value)
        return nullptr;
    const TPdfValueType kind = value->GetType();
    // A Rotate written as the real 90.0 does not count, so the climb goes on past it.
    bool counts = kind != PdfValueNull;
    if (key == AutoTypified::Key_Resources)
        counts = kind == PdfValueDictionary;
    else if (key == AutoTypified::Key_MediaBox || key == AutoTypified::Key_CropBox)
        counts = kind == PdfValueArray;
    else if (key == AutoTypified::Key_Rotate)
        counts = kind == PdfValueInt;
    return counts ? stored : nullptr;
}

Tsl::CPtr<CPdfValue> CParentClimb::FindInherited(CPdfDictionary& start, const Tsl::CString& key, CDocument* document)
{
    CParentClimb climb(start, document);
    while (CPdfDictionary* node = climb.Next()) {
        if (CPdfValue* value = HeldValue(*node, key, document))
            return Tsl::CPtr<CPdfValue>(value);
    }
    return nullptr;
}

Tsl::CPtr<CPdfValue> CParentClimb::PageValue(CPdfDictionary& page, const Tsl::CString& key, CDocument* document)
{
    if (CPdfValue* own = HeldValue(page, key, document))
        return Tsl::CPtr<CPdfValue>(own);
    // Also reached when the page has the entry but with the wrong kind, such as a null MediaBox.
    return FindInherited(page, key, document);
}

} // namespace Quillon
