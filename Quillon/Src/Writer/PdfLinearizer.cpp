#include "Writer/PdfLinearizer.h"

#include "Base/QuillonMessages.h"
#include "Documents/ParentClimb.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Base/CheckFile.h"
#include "Objects/PdfValueVisitors.h"
#include "Tsl/Exception.h"
#include "Typified/TypifiedItem.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Writer/PdfStoredDocument.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace Quillon {

namespace {

const Tsl::CString KeyRoot("Root");
const Tsl::CString KeyInfo("Info");
const Tsl::CString KeyParent("Parent");
const Tsl::CString KeyThumb("Thumb");
const Tsl::CString KeyKids("Kids");
const Tsl::CString KeyContents("Contents");
const Tsl::CString KeyPages("Pages");
const Tsl::CString KeyOutlines("Outlines");
const Tsl::CString KeyPageMode("PageMode");
const Tsl::CString KeyLength("Length");
const Tsl::CString KeyS("S");
const Tsl::CString KeyO("O");

// What a viewer reads of the catalog before it shows the first page.
const char* const OpenDocumentKeys[] = {"ViewerPreferences", "PageMode", "Threads", "OpenAction", "AcroForm"};
// Deeper page trees are damage.
constexpr std::int32_t MaxTreeDepth = 256;

[[noreturn]] void CannotLinearize(const char* why)
{
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED, Tsl::CUnicodeString::FromUtf8(why));
}

bool IsOneOf(const Tsl::CString& key, const char* const* keys, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (key == keys[i])
            return true;
    }
    return false;
}

CPdfDictionary* ResolvedDictionary(CPdfValue* value, CDocument* document)
{
    return value ? value->GetResolvedDictionary(document) : nullptr;
}

} // namespace

// Follows references to the objects the file holds, each once per walk,
// never into a page object; every object reached is marked.
class CPdfLinearizer::CUsageWalk final : public CPdfValueVisitor {
public:
    template <class TMark>
    CUsageWalk(CPdfLinearizer& owner, TMark mark)
        : CPdfValueVisitor(owner.m_document.GetDocument()), m_owner(owner), m_stamp(++owner.m_stamp),
          m_mark(std::move(mark))
    {
        // The writer gives every stream a direct Length: an object that
        // holds one is read by nobody in the file written.
        GetSkippedKeys().Add(KeyLength);
        // An object the file holds damaged is one the file written holds
        // not, as in a full save.
        SetPassOverUnreadable(true);
    }

    // Walks the value of a dictionary entry.
    void WalkEntry(CPdfValue* value)
    {
        NoteEntry(value);
        Walk(value);
    }

    bool VisitDictionary(CPdfDictionary* dictionary) override
    {
        Tsl::CString key;
        for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
            dictionary->GetKeyAt(key, position);
            if (std::find(GetSkippedKeys().begin(), GetSkippedKeys().end(), key) == GetSkippedKeys().end())
                NoteEntry(dictionary->GetValueAt(position));
        }
        return true;
    }

    bool VisitReference(CPdfObjRef* reference) override
    {
        const bool entry = TakeEntry(reference);
        const std::int32_t index = m_owner.FindRecord(reference);
        if (index < 0)
            return false;
        TRecord& record = m_owner.m_records[static_cast<std::size_t>(index)];
        if (record.pageOf >= 0 || record.stamp == m_stamp)
            return false;
        // A dictionary entry whose value is null is no entry at all: a
        // reader does not count an object holding null that only such an
        // entry names (an array element naming it is an element all the
        // same).
        if (entry) {
            const Tsl::CPtr<CPdfValue> value = record.object->GetValue();
            if (!value || value->GetType() == PdfValueNull)
                return false;
        }
        record.stamp = m_stamp;
        m_mark(index);
        return true;
    }

private:
    // The references that are values of dictionary entries, from when their
    // dictionary is walked until they are visited; the walk holds them
    // meanwhile.
    // One reference can be the value of several entries (the reader hands
    // out one value for a reference met again), so each is counted.
    void NoteEntry(CPdfValue* value)
    {
        if (value && value->GetType() == PdfValueObjRef)
            ++m_entries[reinterpret_cast<std::intptr_t>(value)];
    }
    bool TakeEntry(CPdfObjRef* reference)
    {
        const auto found = m_entries.find(reinterpret_cast<std::intptr_t>(reference));
        if (found == m_entries.end())
            return false;
        if (--found->second == 0)
            m_entries.erase(found);
        return true;
    }

    CPdfLinearizer& m_owner;
    std::int32_t m_stamp;
    std::function<void(std::int32_t)> m_mark;
    std::unordered_map<std::intptr_t, std::int32_t> m_entries;
};

CPdfLinearizer::CPdfLinearizer(CPdfDocument& document, CPdfDictionary& trailer, CPdfStoredDocument& stored,
                               const CObjectIdSet& written, CPdfStoredObject* encryptionDictionary)
    : m_document(document), m_trailer(trailer), m_stored(stored), m_written(written),
      m_encryptionDictionary(encryptionDictionary)
{
}

CPdfLinearizer::~CPdfLinearizer() = default;

void CPdfLinearizer::AddObject(CPdfObject& object, CPdfStoredObject& stored)
{
    if (m_recordById.Lookup(object.GetUniqueId()))
        TSL_INTERNAL_ERROR();
    TRecord record;
    record.object = &object;
    record.stored = &stored;
    m_recordById.SetAt(object.GetUniqueId(), static_cast<std::int32_t>(m_records.GetSize()));
    m_records.Add(std::move(record));
}

std::int32_t CPdfLinearizer::FindRecord(const CPdfObject* object) const
{
    if (!object)
        return -1;
    const std::int32_t* found = m_recordById.Lookup(object->GetUniqueId());
    return found ? *found : -1;
}

std::int32_t CPdfLinearizer::FindRecord(CPdfValue* reference) const
{
    if (!reference || reference->GetType() != PdfValueObjRef)
        return -1;
    Tsl::CPtr<CPdfObject> object;
    // A target the file holds damaged has no record: the walk passed over it.
    if (!PassingOverDamage([&] { reference->AsObjRef()->GetObject(object, m_document.GetDocument()); }))
        return -1;
    return FindRecord(object.Get());
}

CPdfLinearizer::TPart CPdfLinearizer::GetPartOf(const CPdfObject& object) const
{
    const std::int32_t index = FindRecord(&object);
    return index < 0 ? PartUnplaced : m_records[static_cast<std::size_t>(index)].part;
}

void CPdfLinearizer::Run()
{
    CollectPages();
    FindUsage();
    Classify();
    Layout();
}

// Pages and usage ---------------------------------------------------------------------------------

void CPdfLinearizer::FetchPages(CPdfDocument& document)
{
    if (document.GetPageCount() < 1)
        CannotLinearize("a linearised file needs a page");
    // The file holds the pages the tree holds, as a full save writes them.
    FetchEveryPage(document);
    if (document.GetPageCount() < 1)
        CannotLinearize("a linearised file needs a page");
}

void CPdfLinearizer::CollectPages()
{
    const std::int32_t count = m_document.GetPageCount();
    if (count < 1)
        TSL_INTERNAL_ERROR();
    m_pages.SetSize(static_cast<std::size_t>(count));
    // Pages with no object of their own: a second place of a page object,
    // or a direct dictionary.
    Tsl::CArray<std::int32_t> copied;
    for (std::int32_t i = 0; i < count; ++i) {
        AutoTypified::IPageObject* page = m_document.GetPage(i);
        if (!page)
            GenerateInvalidFileError();
        const auto* item = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page);
        const Tsl::CPtr<CPdfObject> object = item->GetBoundObject();
        CPdfDictionary* dictionary = item->GetDictionary();
        if (!dictionary)
            GenerateInvalidFileError();
        TPage& entry = m_pages[static_cast<std::size_t>(i)];
        const std::int32_t index = FindRecord(object.Get());
        if (object && index < 0)
            CannotLinearize("a page the file does not hold");
        if (index >= 0 && m_records[static_cast<std::size_t>(index)].pageOf < 0) {
            m_records[static_cast<std::size_t>(index)].pageOf = i;
            entry.record = index;
        } else {
            entry.record = index;
            entry.source = dictionary;
            copied.Add(i);
        }
    }
    if (copied.IsEmpty())
        return;
    // The hint tables place each page once, and a reader finds a page by
    // its object: each such page is written as an object of its own, a copy
    // of its dictionary, which its place in the page tree names.
    Tsl::CArray<TKidPlace> places;
    if (!LocatePages(places) || places.GetSize() != static_cast<std::size_t>(count))
        CannotLinearize("a page tree whose places do not match its pages");
    for (const std::int32_t i : copied) {
        TPage& entry = m_pages[static_cast<std::size_t>(i)];
        const TKidPlace& place = places[static_cast<std::size_t>(i)];
        if (place.record != entry.record || place.holder < 0)
            CannotLinearize("a page tree whose places do not match its pages");
        entry.record = CopyPage(*entry.source, place);
        m_records[static_cast<std::size_t>(entry.record)].pageOf = i;
    }
}

bool CPdfLinearizer::LocatePages(Tsl::CArray<TKidPlace>& places) const
{
    CDocument* document = m_document.GetDocument();
    const std::int32_t catalog = FindRecord(m_trailer.Lookup(KeyRoot));
    if (catalog < 0)
        return false;
    const Tsl::CPtr<CPdfValue> catalogValue = m_records[static_cast<std::size_t>(catalog)].object->GetValue();
    CPdfDictionary* catalogDictionary = ResolvedDictionary(catalogValue.Get(), document);
    if (!catalogDictionary)
        return false;
    const Tsl::CPtr<CPdfDictionary> heldCatalog(catalogDictionary);

    struct TFrame {
        Tsl::CPtr<CPdfArray> kids;
        std::int32_t holder;
        bool holderIsArray;
        std::int32_t next;
    };
    Tsl::CArray<TFrame> frames;
    Tsl::CHashTable<std::int64_t> seen;
    // Enters the node the reference names; false for a tree the pages
    // cannot be placed in.
    const auto enter = [&](CPdfValue* reference) {
        const std::int32_t index = FindRecord(reference);
        if (index < 0 || frames.GetSize() >= static_cast<std::size_t>(MaxTreeDepth))
            return false;
        CPdfObject& object = *m_records[static_cast<std::size_t>(index)].object;
        if (!seen.Add(object.GetUniqueId()))
            return false;
        const Tsl::CPtr<CPdfValue> value = object.GetValue();
        CPdfDictionary* node = ResolvedDictionary(value.Get(), document);
        CPdfValue* kids = node ? node->Lookup(KeyKids) : nullptr;
        if (!kids)
            return false;
        TFrame frame{nullptr, index, false, 0};
        if (kids->GetType() == PdfValueObjRef) {
            frame.holder = FindRecord(kids);
            frame.holderIsArray = true;
            if (frame.holder < 0)
                return false;
            const Tsl::CPtr<CPdfValue> array = m_records[static_cast<std::size_t>(frame.holder)].object->GetValue();
            if (!array || array->GetType() != PdfValueArray)
                return false;
            frame.kids = array->AsArray();
        } else if (kids->GetType() == PdfValueArray) {
            frame.kids = kids->AsArray();
        } else {
            return false;
        }
        frames.Add(std::move(frame));
        return true;
    };
    CPdfValue* root = catalogDictionary->Lookup(KeyPages);
    if (!root || root->GetType() != PdfValueObjRef || !enter(root))
        return false;
    while (!frames.IsEmpty()) {
        const std::size_t top = frames.GetSize() - 1;
        if (frames[top].next >= frames[top].kids->GetSize()) {
            frames.RemoveAt(top);
            continue;
        }
        const std::int32_t position = frames[top].next++;
        const Tsl::CPtr<CPdfValue> kid(frames[top].kids->GetAt(position));
        CPdfDictionary* dictionary = ResolvedDictionary(kid.Get(), document);
        if (!dictionary)
            return false;
        const CPdfName* type = dictionary->LookupName(Tsl::CString("Type"));
        if (type ? type->IsName("Pages") : dictionary->HasKey(KeyKids)) {
            if (kid->GetType() != PdfValueObjRef || !enter(kid.Get()))
                return false;
            continue;
        }
        TKidPlace place;
        place.holder = frames[top].holder;
        place.holderIsArray = frames[top].holderIsArray;
        place.position = position;
        place.record = kid->GetType() == PdfValueObjRef ? FindRecord(kid.Get()) : -1;
        if (kid->GetType() == PdfValueObjRef && place.record < 0)
            return false;
        places.Add(place);
    }
    return true;
}

std::int32_t CPdfLinearizer::CopyIntoObject(CPdfDictionary& source)
{
    Tsl::CPtr<CPdfDictionary> copy;
    Tsl::CPtr<CPdfStoredObject> stored = m_stored.CreateDictionaryObject(copy);
    CPdfValueCreator& creator = m_stored.GetScratchDocument().GetValueCreator();
    Tsl::CString key;
    for (std::int32_t position = 0; position < source.GetCount(); ++position) {
        source.GetKeyAt(key, position);
        Tsl::CPtr<CPdfValue> value;
        creator.CloneValue(value, source.GetValueAt(position));
        copy->SetAt(key, value.Get());
    }
    AddObject(*stored->GetImpl()->GetSource(), *stored);
    return static_cast<std::int32_t>(m_records.GetSize() - 1);
}

std::int32_t CPdfLinearizer::CopyPage(CPdfDictionary& page, const TKidPlace& place)
{
    const std::int32_t index = CopyIntoObject(page);
    CPdfValue* holder = m_records[static_cast<std::size_t>(place.holder)].stored->GetWritableValue();
    CPdfValue* kids = holder;
    if (!place.holderIsArray)
        kids = holder && holder->GetType() == PdfValueDictionary ? holder->AsDictionary()->Lookup(KeyKids) : nullptr;
    if (!kids || kids->GetType() != PdfValueArray || place.position >= kids->AsArray()->GetSize())
        TSL_INTERNAL_ERROR();
    kids->AsArray()->SetAt(place.position,
                           m_records[static_cast<std::size_t>(index)].stored->GetImpl()->MakeReference().Get());
    return index;
}

template <class TMark> void CPdfLinearizer::WalkFor(CPdfValue* value, TMark mark)
{
    if (!value)
        return;
    CUsageWalk walk(*this, std::move(mark));
    walk.WalkEntry(value);
}

void CPdfLinearizer::WalkPage(std::int32_t index)
{
    TPage& page = m_pages[static_cast<std::size_t>(index)];
    TRecord& pageRecord = m_records[static_cast<std::size_t>(page.record)];
    CDocument* document = m_document.GetDocument();
    // A copied page is walked through the dictionary it copies.
    const Tsl::CPtr<CPdfValue> value = pageRecord.object->GetValue();
    CPdfDictionary* dictionary = page.source ? page.source.Get() : ResolvedDictionary(value.Get(), document);
    if (!dictionary)
        GenerateInvalidFileError();
    const Tsl::CPtr<CPdfDictionary> held(dictionary);

    CUsageWalk walk(*this, [this, index](std::int32_t used) {
        TRecord& record = m_records[static_cast<std::size_t>(used)];
        m_pages[static_cast<std::size_t>(index)].used.Add(used);
        if (index == 0)
            record.firstPage = true;
        else if (record.page < 0)
            record.page = index;
        else if (record.page != index)
            record.manyPages = true;
    });
    Tsl::CString key;
    for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
        dictionary->GetKeyAt(key, position);
        if (key == KeyParent || key == KeyThumb)
            continue;
        walk.WalkEntry(dictionary->GetValueAt(position));
    }
    // What the page inherits is the page's as much as what it says itself,
    // and is written into the page: the page tree's nodes hand nothing down
    // in a linearised file.
    for (const char* inherited : InheritedPageKeys) {
        const Tsl::CString name(inherited);
        if (CParentClimb::HeldValue(*dictionary, name, document))
            continue;
        if (const Tsl::CPtr<CPdfValue> found = CParentClimb::FindInherited(*dictionary, name, document)) {
            walk.WalkEntry(found.Get());
            Tsl::CPtr<CPdfValue> copy;
            m_stored.GetScratchDocument().GetValueCreator().CloneValue(copy, found.Get());
            pageRecord.stored->GetWritableValue()->AsDictionary()->SetAt(name, copy.Get());
        }
    }
    // The page's first content stream, for the page's entry; contents the
    // file holds damaged where they are read name none.
    CPdfValue* contents = dictionary->Lookup(KeyContents);
    if (contents && contents->GetType() == PdfValueObjRef) {
        Tsl::CPtr<CPdfValue> resolved;
        PassingOverDamage([&] { contents->Resolve(resolved, document); });
        if (resolved && resolved->GetType() == PdfValueArray && resolved->AsArray()->GetSize() > 0)
            contents = resolved->AsArray()->GetAt(0);
    } else if (contents && contents->GetType() == PdfValueArray && contents->AsArray()->GetSize() > 0) {
        contents = contents->AsArray()->GetAt(0);
    }
    page.content = FindRecord(contents);
    // A thumbnail is not needed to show its page: what only thumbnails use
    // goes with the other objects, and a thumbnail's use of an object does
    // not take it from the page that uses it.
}

void CPdfLinearizer::FindUsage()
{
    for (std::int32_t i = 0; i < GetPageCount(); ++i)
        WalkPage(i);

    CDocument* document = m_document.GetDocument();
    m_catalog = FindRecord(m_trailer.Lookup(KeyRoot));
    if (m_catalog < 0)
        GenerateInvalidFileError();
    // The catalog opens the file, a page follows the first page's part: one
    // object cannot stand in both places.
    if (m_records[static_cast<std::size_t>(m_catalog)].pageOf >= 0)
        CannotLinearize("a catalog that is one of the pages");
    const Tsl::CPtr<CPdfValue> catalogValue = m_records[static_cast<std::size_t>(m_catalog)].object->GetValue();
    CPdfDictionary* catalog = ResolvedDictionary(catalogValue.Get(), document);
    if (!catalog)
        GenerateInvalidFileError();
    const Tsl::CPtr<CPdfDictionary> heldCatalog(catalog);
    const auto markOther = [this](std::int32_t used) { m_records[static_cast<std::size_t>(used)].other = true; };
    Tsl::CString key;
    for (std::int32_t position = 0; position < catalog->GetCount(); ++position) {
        catalog->GetKeyAt(key, position);
        CPdfValue* value = catalog->GetValueAt(position);
        if (IsOneOf(key, OpenDocumentKeys, std::size(OpenDocumentKeys)))
            WalkFor(value, [this](std::int32_t used) { m_records[static_cast<std::size_t>(used)].openDocument = true; });
        else if (key == KeyOutlines)
            WalkFor(value, [this](std::int32_t used) { m_records[static_cast<std::size_t>(used)].outlines = true; });
        else if (key == KeyPages)
            WalkPageTree(value);
        else
            WalkFor(value, markOther);
    }
    WalkFor(m_trailer.Lookup(KeyInfo), markOther);

    m_outlineRoot = FindRecord(catalog->Lookup(KeyOutlines));
    if (CPdfValue* outlines = catalog->Lookup(KeyOutlines); outlines && outlines->GetType() == PdfValueDictionary)
        m_outlineRoot = GiveOutlinesAnObject(*outlines->AsDictionary());
    Tsl::CPtr<CPdfValue> mode;
    if (CPdfValue* value = catalog->Lookup(KeyPageMode))
        value->Resolve(mode, document);
    m_outlinesFirst = mode && mode->GetType() == PdfValueName && mode->AsName()->IsName("UseOutlines");
}

std::int32_t CPdfLinearizer::GiveOutlinesAnObject(CPdfDictionary& outlines)
{
    // A reader finds the outlines of a linearised file through the object
    // that holds their root: a root written inside the catalog is copied
    // into an object of the writer's own, which the catalog refers to.
    const std::int32_t index = CopyIntoObject(outlines);
    CPdfValue* catalog = m_records[static_cast<std::size_t>(m_catalog)].stored->GetWritableValue();
    if (!catalog || catalog->GetType() != PdfValueDictionary)
        TSL_INTERNAL_ERROR();
    catalog->AsDictionary()->SetAt(KeyOutlines,
                                   m_records[static_cast<std::size_t>(index)].stored->GetImpl()->MakeReference().Get());
    m_records[static_cast<std::size_t>(index)].outlines = true;
    return index;
}

void CPdfLinearizer::WalkPageTree(CPdfValue* root)
{
    // The nodes' own entries, without their kids and without what their
    // pages inherit, which counts as the pages' own.
    CDocument* document = m_document.GetDocument();
    CUsageWalk walk(*this, [this](std::int32_t used) { m_records[static_cast<std::size_t>(used)].other = true; });
    Tsl::CHashTable<std::int64_t> seen;
    Tsl::CArray<Tsl::CPtr<CPdfValue>> pending;
    pending.Add(Tsl::CPtr<CPdfValue>(root));
    while (!pending.IsEmpty()) {
        const Tsl::CPtr<CPdfValue> value = pending.GetLast();
        pending.RemoveAt(pending.GetSize() - 1);
        if (!value || value->GetType() != PdfValueObjRef)
            continue;
        const std::int32_t index = FindRecord(value.Get());
        if (index < 0 || m_records[static_cast<std::size_t>(index)].pageOf >= 0)
            continue;
        TRecord& record = m_records[static_cast<std::size_t>(index)];
        if (!seen.Add(record.object->GetUniqueId()))
            continue;
        record.other = true;
        const Tsl::CPtr<CPdfValue> nodeValue = record.object->GetValue();
        CPdfDictionary* node = ResolvedDictionary(nodeValue.Get(), document);
        if (!node)
            continue;
        Tsl::CString key;
        for (std::int32_t position = 0; position < node->GetCount(); ++position) {
            node->GetKeyAt(key, position);
            CPdfValue* entry = node->GetValueAt(position);
            if (key == KeyKids) {
                Tsl::CPtr<CPdfValue> kids;
                entry->Resolve(kids, document);
                if (kids && kids->GetType() == PdfValueArray) {
                    for (std::int32_t i = 0; i < kids->AsArray()->GetSize(); ++i)
                        pending.Add(Tsl::CPtr<CPdfValue>(kids->AsArray()->GetAt(i)));
                }
            } else if (key != KeyParent && !IsOneOf(key, InheritedPageKeys, std::size(InheritedPageKeys))) {
                walk.WalkEntry(entry);
            }
        }
        m_treeNodes.Add(index);
    }
    // Each page now says what it inherited.
    for (const std::int32_t index : m_treeNodes) {
        CPdfValue* written = m_records[static_cast<std::size_t>(index)].stored->GetWritableValue();
        if (written->GetType() != PdfValueDictionary)
            continue;
        for (const char* inherited : InheritedPageKeys)
            written->AsDictionary()->RemoveKey(Tsl::CString(inherited));
    }
}

// Placing -----------------------------------------------------------------------------------------

void CPdfLinearizer::Classify()
{
    // Where an object that several users need is placed, the first that
    // applies: the catalog opens the file; then the outlines, with every
    // object an outline item reaches, also one a page needs (a font of every
    // page, a GoTo action that a link of the first page shares) and one the
    // catalog's open-document entries reach (a structure element that both
    // an outline item and the OpenAction's structure destination name, and
    // the whole structure tree behind it): readers of the hint tables (qpdf's
    // check among them) count such an object with the outlines, and the
    // pages that use it find it there by its offset, not through their
    // shared object references; then what a viewer reads before it shows a
    // page, after the catalog; then the first page, with every object it
    // needs, also one later pages need; then a later page with what it alone
    // needs; what several later pages need is shared, after the last page;
    // the rest follows. So every object written between the catalog and the
    // hint stream is one no outline reaches, and every object of the first
    // page's part is counted in the first page's entry.
    for (TPage& page : m_pages)
        page.own.Add(page.record);
    // Outlines without a root of their own are no group: their objects are
    // placed by their other users.
    const bool outlineGroup = m_outlineRoot >= 0 && m_outlineRoot != m_catalog &&
                              m_records[static_cast<std::size_t>(m_outlineRoot)].pageOf < 0 &&
                              m_records[static_cast<std::size_t>(m_outlineRoot)].outlines;
    for (std::size_t i = 0; i < m_records.GetSize(); ++i) {
        TRecord& record = m_records[i];
        const auto index = static_cast<std::int32_t>(i);
        if (index == m_catalog) {
            record.part = PartOpenDocument;
        } else if (record.pageOf >= 0) {
            record.part = record.pageOf == 0 ? PartFirstPage : PartPage;
        } else if (record.outlines && outlineGroup) {
            record.part = PartOutlines;
            m_outlineGroup.Add(index);
        } else if (record.openDocument) {
            record.part = PartOpenDocument;
            m_openDocument.Add(index);
        } else if (record.firstPage) {
            record.part = PartFirstPage;
            m_firstPart.Add(index);
        } else if (record.page > 0 && !record.manyPages && !record.other) {
            record.part = PartPage;
            m_pages[static_cast<std::size_t>(record.page)].own.Add(index);
        } else if (record.manyPages) {
            record.part = PartShared;
            m_shared.Add(index);
        } else {
            record.part = PartOther;
            m_otherObjects.Add(index);
        }
    }
    // The first page's part starts with its page object.
    m_firstPart.InsertAt(0, m_pages[0].record);
    // The outlines start with their root, when they are a group of their own.
    if (outlineGroup) {
        const auto root = std::find(m_outlineGroup.begin(), m_outlineGroup.end(), m_outlineRoot);
        if (root == m_outlineGroup.end())
            TSL_INTERNAL_ERROR();
        m_outlineGroup.RemoveAt(static_cast<std::size_t>(root - m_outlineGroup.begin()));
        m_outlineGroup.InsertAt(0, m_outlineRoot);
    } else {
        // Outlines without a root of their own are other objects.
        for (const std::int32_t index : m_outlineGroup)
            m_records[static_cast<std::size_t>(index)].part = PartOther;
        m_otherObjects.Append(m_outlineGroup);
        std::sort(m_otherObjects.begin(), m_otherObjects.end());
        m_outlineGroup.RemoveAll();
    }
    // A document that opens showing its outlines needs them with the first page.
    if (m_outlinesFirst && !m_outlineGroup.IsEmpty()) {
        for (const std::int32_t index : m_outlineGroup)
            m_records[static_cast<std::size_t>(index)].part = PartFirstPage;
        m_firstPart.Append(m_outlineGroup);
    }

    // The shared object hint table: the first part's objects, then the
    // shared ones; a later page refers to those of them it uses.
    for (std::size_t i = 0; i < m_firstPart.GetSize(); ++i)
        m_records[static_cast<std::size_t>(m_firstPart[i])].sharedId = static_cast<std::int32_t>(i);
    for (std::size_t i = 0; i < m_shared.GetSize(); ++i)
        m_records[static_cast<std::size_t>(m_shared[i])].sharedId =
            static_cast<std::int32_t>(m_firstPart.GetSize() + i);
}

void CPdfLinearizer::Place(std::int32_t index, CPdfStoredXrefSection& section, std::int32_t number)
{
    CPdfStoredObject& stored = *m_records[static_cast<std::size_t>(index)].stored;
    CPdfStoredObjectImpl& body = *stored.GetImpl();
    body.SetNewNumber(number);
    body.SetXrefSection(&section);
    m_entityOf[static_cast<std::size_t>(index)] = m_stored.GetEntityCount();
    m_stored.AddObject(&stored);
}

void CPdfLinearizer::Layout()
{
    if (m_stored.GetEntityCount() != 0)
        TSL_INTERNAL_ERROR();
    m_mainSection = new CPdfStoredXrefSection(CPdfStoredXrefSection::KindMain, nullptr);
    m_firstPageSection = new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFirstPage, m_mainSection.Get());
    m_mainSection->SetStartSection(m_firstPageSection.Get());
    m_entityOf.SetSize(m_records.GetSize());
    for (std::size_t& entity : m_entityOf)
        entity = 0;

    // Numbers: the parts after the first page from 1 in file order, then
    // the first part in file order, the hint stream last.
    Tsl::CArray<std::int32_t> rest;
    for (std::size_t i = 1; i < m_pages.GetSize(); ++i)
        rest.Append(m_pages[i].own);
    rest.Append(m_shared);
    if (!m_outlinesFirst)
        rest.Append(m_outlineGroup);
    rest.Append(m_otherObjects);
    // The main table lists what follows the first page; a file whose every
    // object serves the first page (a page tree that is the page itself)
    // has nothing there.
    if (rest.IsEmpty())
        CannotLinearize("nothing follows the first page");
    std::int32_t number = static_cast<std::int32_t>(rest.GetSize()) + 1;

    BuildDictionary();
    const auto placeScratch = [&](CPdfStoredObject& object) {
        CPdfStoredObjectImpl& body = *object.GetImpl();
        body.SetNewNumber(number++);
        body.SetXrefSection(m_firstPageSection.Get());
        m_stored.AddObject(&object);
    };
    placeScratch(*m_dictionaryObject);
    m_stored.AddXrefSection(m_firstPageSection.Get());
    Place(m_catalog, *m_firstPageSection, number++);
    for (const std::int32_t index : m_openDocument)
        Place(index, *m_firstPageSection, number++);
    if (m_encryptionDictionary)
        placeScratch(*m_encryptionDictionary);
    m_hintEntity = m_stored.GetEntityCount();
    // Numbered once the first page's part has its numbers.
    BuildHintStream();
    m_stored.AddObject(m_hintObject.Get());
    m_firstPageEntity = m_stored.GetEntityCount();
    for (const std::int32_t index : m_firstPart)
        Place(index, *m_firstPageSection, number++);
    m_endOfFirstPart = m_stored.GetEntityCount() - 1;
    {
        CPdfStoredObjectImpl& body = *m_hintObject->GetImpl();
        body.SetNewNumber(number);
        body.SetXrefSection(m_firstPageSection.Get());
    }
    m_firstPageSection->CloseEntries();

    number = 1;
    for (const std::int32_t index : rest)
        Place(index, *m_mainSection, number++);
    m_mainSection->CloseEntries();
    m_stored.AddXrefSection(m_mainSection.Get());

    // The counts of the hint tables are known now; their room is reserved.
    const std::size_t pageCount = m_pages.GetSize();
    m_hintData.pages.SetSize(pageCount);
    m_hintData.pages[0].objects = static_cast<std::int32_t>(m_firstPart.GetSize());
    for (std::size_t i = 1; i < pageCount; ++i) {
        TPdfPageHint& hint = m_hintData.pages[i];
        hint.objects = static_cast<std::int32_t>(m_pages[i].own.GetSize());
        for (const std::int32_t used : m_pages[i].used) {
            const TRecord& record = m_records[static_cast<std::size_t>(used)];
            if (record.sharedId >= 0)
                hint.sharedIds.Add(record.sharedId);
        }
        std::sort(hint.sharedIds.begin(), hint.sharedIds.end());
    }
    m_hintData.firstPageEntries = static_cast<std::int32_t>(m_firstPart.GetSize());
    m_hintData.sharedLengths.SetSize(m_firstPart.GetSize() + m_shared.GetSize());
    for (std::int64_t& length : m_hintData.sharedLengths)
        length = 0;
    m_hintData.hasOutlines = !m_outlineGroup.IsEmpty();
    m_hintData.outlineObjects = static_cast<std::int32_t>(m_outlineGroup.GetSize());
    m_hintRoom = CPdfLinearizationHints::Reserve(m_hintData);

    CByteArray zeros;
    zeros.SetSize(static_cast<std::size_t>(m_hintRoom.size));
    std::fill(zeros.begin(), zeros.end(), BYTE{0});
    m_hintStream->Write(zeros.GetData(), static_cast<std::int32_t>(zeros.GetSize()));
    m_hintDictionary->SetAt(KeyS, CPdfInt::Create(m_hintRoom.sharedOffset).Get());
    if (m_hintData.hasOutlines)
        m_hintDictionary->SetAt(KeyO, CPdfInt::Create(m_hintRoom.outlineOffset).Get());
    m_hintDictionary->SetAt(KeyLength, CPdfInt::Create(m_hintRoom.size).Get());
}

void CPdfLinearizer::BuildDictionary()
{
    m_dictionaryObject = m_stored.CreateDictionaryObject(m_dictionary);
    CPdfStoredObjectImpl& body = *m_dictionaryObject->GetImpl();
    body.SetSpacedArrays(true);
    // Its values are set again once the file is written: it stays in memory.
    body.GetSource()->SetPinned(true);
    CPdfValueCreator& creator = m_stored.GetScratchDocument().GetValueCreator();
    Tsl::CPtr<CPdfArray> hints;
    creator.CreateArray(hints);
    hints->Add(CPdfInt::Create(OffsetPlaceholder).Get());
    hints->Add(CPdfInt::Create(OffsetPlaceholder).Get());
    m_dictionary->SetAt(Tsl::CString("Linearized"), CPdfInt::Create(1).Get());
    m_dictionary->SetAt(Tsl::CString("L"), CPdfInt::Create(OffsetPlaceholder).Get());
    m_dictionary->SetAt(Tsl::CString("H"), hints.Get());
    m_dictionary->SetAt(Tsl::CString("O"), CPdfInt::Create(NumberPlaceholder).Get());
    m_dictionary->SetAt(Tsl::CString("E"), CPdfInt::Create(OffsetPlaceholder).Get());
    m_dictionary->SetAt(Tsl::CString("N"), CPdfInt::Create(GetPageCount()).Get());
    m_dictionary->SetAt(Tsl::CString("T"), CPdfInt::Create(OffsetPlaceholder).Get());
}

void CPdfLinearizer::BuildHintStream()
{
    m_hintObject = m_stored.CreateStreamDictionaryObject(nullptr, true, m_hintStream, m_hintDictionary);
    // The tables are written as they are, and encrypted like every stream:
    // compressed, they would not keep their length from one pass to the next.
    m_hintObject->GetImpl()->SetCompress(false);
}

// The written file --------------------------------------------------------------------------------

std::int64_t CPdfLinearizer::StartOf(std::size_t entity) const
{
    IPdfStoredEntity* stored = m_stored.GetEntity(entity);
    if (stored->GetKind() == IPdfStoredEntity::KindXrefSection) {
        const std::int64_t offset = Tsl::CheckedCast<CPdfStoredXrefSection>(stored)->GetWrittenOffset();
        if (offset < 0)
            TSL_INTERNAL_ERROR();
        return offset;
    }
    return Tsl::CheckedCast<CPdfStoredObject>(stored)->GetImpl()->GetOffset();
}

void CPdfLinearizer::Measure()
{
    const std::int64_t hintStart = StartOf(m_hintEntity);
    const std::int64_t hintLength = StartOf(m_hintEntity + 1) - hintStart;
    // Offsets as a reader sees them with the hint stream taken out.
    const auto adjusted = [&](std::int64_t offset) { return offset > hintStart ? offset - hintLength : offset; };
    // The bytes of the entities first..last, up to the start of the next.
    const auto span = [&](std::size_t first, std::size_t last) { return StartOf(last + 1) - StartOf(first); };

    for (std::size_t i = 0; i < m_pages.GetSize(); ++i) {
        TPdfPageHint& hint = m_hintData.pages[i];
        const Tsl::CArray<std::int32_t>& own = i == 0 ? m_firstPart : m_pages[i].own;
        const std::size_t first = m_entityOf[static_cast<std::size_t>(own[0])];
        const std::size_t last = m_entityOf[static_cast<std::size_t>(own.GetLast())];
        hint.length = span(first, last);
        hint.contentOffset = 0;
        hint.contentLength = 0;
        const std::int32_t content = m_pages[i].content;
        if (content >= 0 && std::find(own.begin(), own.end(), content) != own.end()) {
            const std::size_t entity = m_entityOf[static_cast<std::size_t>(content)];
            hint.contentOffset = StartOf(entity) - StartOf(first);
            hint.contentLength = span(entity, entity);
        }
    }
    m_hintData.firstPageOffset = adjusted(StartOf(m_firstPageEntity));
    std::size_t entry = 0;
    for (const Tsl::CArray<std::int32_t>* list : {&m_firstPart, &m_shared}) {
        for (const std::int32_t index : *list) {
            const std::size_t entity = m_entityOf[static_cast<std::size_t>(index)];
            m_hintData.sharedLengths[entry++] = span(entity, entity);
        }
    }
    if (!m_shared.IsEmpty()) {
        CPdfStoredObject& first = *m_records[static_cast<std::size_t>(m_shared[0])].stored;
        m_hintData.firstSharedNumber = first.GetNewNumber();
        m_hintData.firstSharedOffset = adjusted(first.GetImpl()->GetOffset());
    }
    if (m_hintData.hasOutlines) {
        const std::size_t first = m_entityOf[static_cast<std::size_t>(m_outlineGroup[0])];
        const std::size_t last = m_entityOf[static_cast<std::size_t>(m_outlineGroup.GetLast())];
        m_hintData.outlineNumber = m_records[static_cast<std::size_t>(m_outlineGroup[0])].stored->GetNewNumber();
        m_hintData.outlineOffset = adjusted(StartOf(first));
        m_hintData.outlineLength = span(first, last);
    }

    // The dictionary's final values.
    const std::int64_t length = m_stored.GetEndOffset();
    const std::int64_t mark = m_mainSection->GetMainTableMark();
    if (length <= 0 || mark <= 0)
        TSL_INTERNAL_ERROR();
    CPdfStoredObject& endOfFirstPart = *Tsl::CheckedCast<CPdfStoredObject>(m_stored.GetEntity(m_endOfFirstPart));
    const std::int64_t end = endOfFirstPart.GetImpl()->GetEndOffset();
    const std::int32_t firstPage = m_records[static_cast<std::size_t>(m_pages[0].record)].stored->GetNewNumber();
    for (const std::int64_t value : {length, hintStart, hintLength, end, mark}) {
        if (value > OffsetPlaceholder)
            CannotLinearize("a file too large for its placeholders");
    }
    Tsl::CPtr<CPdfArray> hints;
    m_stored.GetScratchDocument().GetValueCreator().CreateArray(hints);
    hints->Add(CPdfInt::Create(hintStart).Get());
    hints->Add(CPdfInt::Create(hintLength).Get());
    m_dictionary->SetAt(Tsl::CString("L"), CPdfInt::Create(length).Get());
    m_dictionary->SetAt(Tsl::CString("H"), hints.Get());
    m_dictionary->SetAt(Tsl::CString("O"), CPdfInt::Create(firstPage).Get());
    m_dictionary->SetAt(Tsl::CString("E"), CPdfInt::Create(end).Get());
    m_dictionary->SetAt(Tsl::CString("T"), CPdfInt::Create(mark).Get());
}

void CPdfLinearizer::Finish(Tsl::CPtr<CPdfStoredObject>& dictionary, Tsl::CPtr<CPdfStoredObject>& hints)
{
    if (!m_hintObject || !m_dictionaryObject)
        TSL_INTERNAL_ERROR();
    Measure();
    CByteArray data;
    CPdfLinearizationHints::Write(m_hintData, m_hintRoom, data);
    if (static_cast<std::int64_t>(data.GetSize()) != m_hintRoom.size || m_hintStream->GetLength() != m_hintRoom.size)
        TSL_INTERNAL_ERROR();
    m_hintStream->SetLength(0);
    m_hintStream->SetWritePosition(0);
    m_hintStream->Write(data.GetData(), static_cast<std::int32_t>(data.GetSize()));
    dictionary = m_dictionaryObject;
    hints = m_hintObject;
}

} // namespace Quillon
