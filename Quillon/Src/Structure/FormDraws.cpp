// Which pages draw which forms: the resources each page names, followed
// through the forms, and the Do operators of the streams that reach a form
// with a key (StructParents, or the StructParent of a form the structure
// names as a whole).
#include "Structure/FormDraws.h"

#include "Content/ContentStreamParser.h"
#include "Documents/ParentClimb.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/ContentItems.h"
#include "Streams/CommonStreams.h"
#include "Structure/StructureRecord.h"
#include "Tsl/Exception.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.Type1FormDict.h"
#include "Typified.Type1FormDictImpl.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

namespace {

// Far enough for any content, short of a stream built to exhaust memory.
constexpr std::int64_t MaxStreamLength = std::int64_t{256} * 1024 * 1024;
// Forms painted inside forms deeper than this are not followed (a reader
// refuses such nesting, or loops).
constexpr int MaxDepth = 28;

void AppendBodyData(IPdfObjectStream* stream, CByteArray& data)
{
    auto* body = dynamic_cast<CPdfObjectStream*>(stream);
    if (!body || !body->GetBody())
        return;
    CByteArray piece;
    try {
        body->ReadDecodedData(piece, MaxStreamLength);
    } catch (Tsl::CCheckException* error) {
        // Data that does not decode draw nothing; the renderer reports them.
        Tsl::CExceptionHolder holder(error);
        return;
    }
    data.Append(piece.GetData(), piece.GetSize());
    data.Add(' ');
}

void AppendStreamData(ITypifiedStream* stream, CByteArray& data)
{
    if (stream)
        AppendBodyData(stream->GetStream(), data);
}

// The names of the XObjects the Do operators of the content draw.
std::set<std::string> DrawnNames(const Quillon::IContent& content)
{
    std::set<std::string> names;
    for (std::int32_t i = 0, count = content.GetSize(); i < count; ++i) {
        Quillon::IContentItem* item = content.GetAt(i);
        auto* draw = item && item->GetType() == ContentDrawExternalObject
                         ? dynamic_cast<Quillon::IDrawExternalObject*>(item)
                         : nullptr;
        if (draw)
            names.insert(draw->GetXObjectName().Std());
    }
    return names;
}

// The size and hash (FNV-1a) of data, to tell data written from data
// changed since.
std::uint64_t DataHash(const BYTE* data, std::size_t size)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ULL;
    return hash;
}

// Whether the record of a stream is of these data: their size and hash.
template <class T>
bool RecordsData(const CStructureRecord::TDraws::TKnown<T>& known, const BYTE* data, std::size_t size)
{
    return known.size == size && known.hash == DataHash(data, size);
}

// The record of a stream made of these data and what was read of them.
template <class T>
void Record(CStructureRecord::TDraws::TKnown<T>& known, const CByteArray& data, T value)
{
    known.size = data.GetSize();
    known.hash = DataHash(data.GetData(), data.GetSize());
    known.value = std::move(value);
}

std::int64_t StreamId(ITypifiedStream* stream)
{
    Tsl::CPtr<IPdfObject> object = stream ? stream->GetObject() : nullptr;
    return object ? object->GetUniqueId() : 0;
}

// The names of the XObjects the Do operators of the content data draw, as
// the content parser reads them; for the data of one stream written here
// and unchanged since, as they were written.
std::set<std::string> DrawnNames(CDocument& document, const CByteArray& data, std::int64_t oneStream,
                                 CStructureRecord::TDraws* record)
{
    if (data.GetSize() == 0)
        return {};
    if (record && oneStream) {
        // The data of one stream end with the space that parts streams.
        const auto known = record->streams.find(oneStream);
        const std::size_t size = data.GetSize() - 1;
        if (known != record->streams.end() && RecordsData(known->second, data.GetData(), size))
            return known->second.value;
    }
    if (record)
        ++record->parsed;
    Tsl::CPtr<Quillon::IContent> content = Tsl::CreateObject<Quillon::IContent>(ContentClassName);
    if (!content)
        TSL_INTERNAL_ERROR();
    Image::CReadImageStreamPtr stream(new CHeldBytesReadStream(data.GetData(), data.GetSize(), u"ContentStream"));
    try {
        ParseContentStream(document, *stream, *content, nullptr);
    } catch (Tsl::CCheckException* error) {
        // Data that does not parse draw what was read of them.
        Tsl::CExceptionHolder holder(error);
    }
    return DrawnNames(*content);
}

// The dictionary a resources entry stands for, read from the values as the
// typed classes read it: a dictionary, or a reference to an object that holds
// one (or holds nothing yet: resources with no entries).
struct TResources {
    bool present = false;
    CPdfDictionary* dictionary = nullptr;
};

TResources ResourcesOf(CPdfValue* value, CDocument* document)
{
    TResources resources;
    if (!value)
        return resources;
    if (value->GetType() == PdfValueDictionary) {
        resources.present = true;
        resources.dictionary = value->AsDictionary();
        return resources;
    }
    if (value->GetType() != PdfValueObjRef)
        return resources;
    Tsl::CPtr<CPdfObject> object;
    value->AsObjRef()->GetObject(object, document);
    const Tsl::CPtr<CPdfValue> content = object ? object->GetValue() : nullptr;
    if (!object || (content && content->GetType() != PdfValueDictionary))
        return resources;
    resources.present = true;
    resources.dictionary = content ? content->AsDictionary() : nullptr;
    return resources;
}

// The XObject map of the resources, its reference followed.
CPdfDictionary* XObjectsOf(const TResources& resources, CDocument* document)
{
    CPdfValue* map = resources.dictionary ? resources.dictionary->GetResolvedValue(Key_XObject, document) : nullptr;
    return map && map->GetType() == PdfValueDictionary ? map->AsDictionary() : nullptr;
}

// A form XObject an XObject entry names, read from the values as the typed
// form is: a reference to an object that holds a dictionary naming no other
// kind (or nothing yet), with the object's unique id; a form with no object
// of its own counts for nothing.
struct TForm {
    std::int64_t id = 0;
    Tsl::CPtr<CPdfObject> object;
    CPdfDictionary* dictionary = nullptr;

    bool Has(const Tsl::CString& key) const { return dictionary && dictionary->HasKey(key); }
    // The key's whole number, 0 when it holds none.
    std::int64_t Number(const Tsl::CString& key, CDocument* document) const
    {
        CPdfValue* stored = dictionary ? dictionary->Lookup(key) : nullptr;
        Tsl::CPtr<CPdfValue> value(stored);
        if (stored && stored->GetType() == PdfValueObjRef)
            stored->Resolve(value, document);
        std::int64_t number = 0;
        return CTypifiedItem::ReadWholeNumber(value.Get(), number) ? number : 0;
    }
};

bool FormOf(CPdfValue* entry, CDocument* document, TForm& form)
{
    if (!entry || entry->GetType() != PdfValueObjRef)
        return false;
    Tsl::CPtr<CPdfValue> resolved(entry);
    entry->Resolve(resolved, document);
    if (resolved && resolved->GetType() == PdfValueDictionary) {
        CDocument* owner = CTypifiedObjectManager::GetValueDocument(resolved.Get());
        if (!CTypifiedItem::AgreesWithFixedNames(*resolved->AsDictionary(), owner ? owner : document,
                                                 CType1FormDictImpl::FixedNames))
            return false;
    }
    entry->AsObjRef()->GetObject(form.object, document);
    const Tsl::CPtr<CPdfValue> content = form.object ? form.object->GetValue() : nullptr;
    if (!form.object || (content && content->GetType() != PdfValueDictionary))
        return false;
    form.dictionary = content ? content->AsDictionary() : nullptr;
    form.id = form.object->GetUniqueId();
    return form.id != 0;
}

// The walk reads the resources and the forms from their values: a page read
// again after its write-back makes no typed view of what it names.
class CWalk {
public:
    explicit CWalk(CStructureRecord::TDraws* record) : m_record(record) {}

    // The document the values of the pages walked stand in.
    void SetDocument(CDocument* document) { m_document = document; }

    // Whether a form with a key can be reached from the resources.
    bool ReachesKeyedForm(const TResources& resources, int depth)
    {
        CPdfDictionary* map = depth < MaxDepth ? XObjectsOf(resources, m_document) : nullptr;
        const std::int32_t count = map ? map->GetCount() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            TForm form;
            if (FormOf(map->GetValueAt(i), m_document, form) && Reaches(form, resources, depth + 1))
                return true;
        }
        return false;
    }

    // Records the forms and keys the content of the data, under the
    // resources, draws.
    // The data are those of one stream of the unique id, or 0.
    void Draw(const CByteArray& data, std::int64_t oneStream, const TResources& resources,
              std::set<std::int64_t>& forms, std::set<std::int32_t>& keys, int depth)
    {
        if (resources.present && depth < MaxDepth)
            DrawNames(DrawnNames(*m_document, data, oneStream, m_record), resources, forms, keys, depth);
    }

private:
    // The names the content of the form draws, read once for the walk: a
    // form that every page draws is parsed once.
    const std::set<std::string>& NamesOf(const TForm& form)
    {
        auto known = m_names.find(form.id);
        if (known != m_names.end())
            return known->second;
        CByteArray data;
        AppendBodyData(form.object->GetStream(), data);
        return m_names[form.id] = DrawnNames(*m_document, data, form.id, m_record);
    }

    TResources OwnResources(const TForm& form, const TResources& inherited) const
    {
        const TResources own =
            ResourcesOf(form.dictionary ? form.dictionary->Lookup(Key_Resources) : nullptr, m_document);
        return own.present ? own : inherited;
    }

    void DrawNames(const std::set<std::string>& names, const TResources& resources, std::set<std::int64_t>& forms,
                   std::set<std::int32_t>& keys, int depth)
    {
        CPdfDictionary* map = resources.present && depth < MaxDepth ? XObjectsOf(resources, m_document) : nullptr;
        if (!map)
            return;
        for (const std::string& name : names) {
            TForm form;
            if (!FormOf(map->Lookup(Tsl::CString(name.c_str())), m_document, form) ||
                !Reaches(form, resources, depth + 1))
                continue;
            if (!forms.insert(form.id).second)
                continue;
            if (form.Has(Key_StructParents))
                keys.insert(static_cast<std::int32_t>(form.Number(Key_StructParents, m_document)));
            if (form.Has(Key_StructParent))
                keys.insert(static_cast<std::int32_t>(form.Number(Key_StructParent, m_document)));
            DrawNames(NamesOf(form), OwnResources(form, resources), forms, keys, depth + 1);
        }
    }

    bool Reaches(const TForm& form, const TResources& inherited, int depth)
    {
        auto known = m_reaches.find(form.id);
        if (known != m_reaches.end())
            return known->second;
        // A loop of forms reaches nothing new.
        m_reaches[form.id] = false;
        const bool reaches = form.Has(Key_StructParents) || form.Has(Key_StructParent) ||
                             ReachesKeyedForm(OwnResources(form, inherited), depth);
        m_reaches[form.id] = reaches;
        return reaches;
    }

    CDocument* m_document = nullptr;
    CStructureRecord::TDraws* m_record;
    std::map<std::int64_t, bool> m_reaches;
    std::map<std::int64_t, std::set<std::string>> m_names;
};

// What the page of the listing draws, by the walk.
void ReadPage(CWalk& walk, IPageObject* page, std::set<std::int64_t>& forms, std::set<std::int32_t>& keys)
{
    auto* item = page ? dynamic_cast<CTypifiedItem*>(page) : nullptr;
    CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
    if (!dictionary)
        return;
    // The page's own key: a page listed twice, or pages that share a key,
    // draw its entries from each listing.
    if (page->HasStructParents() && page->GetStructParents() >= 0 &&
        page->GetStructParents() <= std::numeric_limits<std::int32_t>::max())
        keys.insert(static_cast<std::int32_t>(page->GetStructParents()));
    const Tsl::CPtr<CPdfValue> value = CParentClimb::PageValue(*dictionary, Key_Resources, item->GetDocument());
    walk.SetDocument(item->GetDocument());
    const TResources resources = ResourcesOf(value.Get(), item->GetDocument());
    if (!walk.ReachesKeyedForm(resources, 0))
        return;
    CByteArray data;
    const std::int32_t streams = page->GetContentsCount();
    std::int64_t oneStream = 0;
    for (std::int32_t s = 0; s < streams; ++s) {
        Tsl::CPtr<ITypifiedStream> stream = page->GetContentsAt(s);
        AppendStreamData(stream.Get(), data);
        if (streams == 1)
            oneStream = StreamId(stream.Get());
    }
    walk.Draw(data, oneStream, resources, forms, keys, 0);
}

CStructureRecord::TDraws* RecordOf(IPdfDocument& document)
{
    auto* pdf = dynamic_cast<CPdfDocument*>(&document);
    return pdf ? &CStructureRecord::Of(*pdf).GetDraws() : nullptr;
}

} // namespace

CFormDraws::CFormDraws(IPdfDocument& document)
{
    const std::int32_t count = std::max(document.GetPageCount(), 0);
    m_listings.resize(static_cast<std::size_t>(count));
    m_pageIds.assign(static_cast<std::size_t>(count), 0);
    CWalk walk(RecordOf(document));
    for (std::int32_t i = 0; i < count; ++i) {
        IPageObject* page = document.GetPage(i);
        if (page) {
            m_pageIds[static_cast<std::size_t>(i)] = page->GetUniqueId();
            m_listingsOfPage[page->GetUniqueId()].push_back(i);
        }
        TListing& listing = m_listings[static_cast<std::size_t>(i)];
        ReadPage(walk, page, listing.forms, listing.keys);
        for (const std::int64_t form : listing.forms)
            m_formPages[form].insert(i);
        for (const std::int32_t key : listing.keys)
            m_keyPages[key].insert(i);
    }
}

void CFormDraws::ReadPagesAgain(IPdfDocument& document, const std::set<std::int64_t>& pages)
{
    CWalk walk(RecordOf(document));
    for (const std::int64_t id : pages) {
        const auto found = m_listingsOfPage.find(id);
        if (found == m_listingsOfPage.end())
            continue;
        for (const std::int32_t i : found->second) {
            TListing& listing = m_listings[static_cast<std::size_t>(i)];
            for (const std::int64_t form : listing.forms)
                if (auto at = m_formPages.find(form); at != m_formPages.end() && at->second.erase(i) && at->second.empty())
                    m_formPages.erase(at);
            for (const std::int32_t key : listing.keys)
                if (auto at = m_keyPages.find(key); at != m_keyPages.end() && at->second.erase(i) && at->second.empty())
                    m_keyPages.erase(at);
            listing = TListing();
            ReadPage(walk, document.GetPage(i), listing.forms, listing.keys);
            for (const std::int64_t form : listing.forms)
                m_formPages[form].insert(i);
            for (const std::int32_t key : listing.keys)
                m_keyPages[key].insert(i);
        }
    }
}

std::shared_ptr<const CFormDraws> CFormDraws::Of(IPdfDocument& document)
{
    auto* pdf = dynamic_cast<CPdfDocument*>(&document);
    if (!pdf)
        return std::make_shared<CFormDraws>(document);
    CStructureRecord::TDraws& record = CStructureRecord::Of(*pdf).GetDraws();
    if (!record.draws || record.everything || record.listings != pdf->GetListingsStamp()) {
        record.draws = std::make_shared<CFormDraws>(document);
    } else if (!record.written.empty()) {
        // Read again in place unless a caller still holds what it was given.
        if (record.draws.use_count() > 1)
            record.draws = std::make_shared<CFormDraws>(*record.draws);
        record.draws->ReadPagesAgain(document, record.written);
    }
    record.written.clear();
    record.everything = false;
    // Taken after the read: a page tree repaired on the way has other listings.
    record.listings = pdf->GetListingsStamp();
    return record.draws;
}

void CFormDraws::NotePageWritten(IPdfDocument& document, std::int64_t page)
{
    if (auto* pdf = dynamic_cast<CPdfDocument*>(&document))
        CStructureRecord::Of(*pdf).GetDraws().written.insert(page);
}

void CFormDraws::NoteContentWritten(IPdfDocument& document)
{
    if (auto* pdf = dynamic_cast<CPdfDocument*>(&document))
        CStructureRecord::Of(*pdf).GetDraws().everything = true;
}

void CFormDraws::NoteStreamWritten(IPdfDocument& document, ITypifiedStream& stream, const Quillon::IContent& content,
                                   const CByteArray& data)
{
    CStructureRecord::TDraws* record = RecordOf(document);
    const std::int64_t id = StreamId(&stream);
    if (!record || !id)
        return;
    Record(record->streams[id], data, DrawnNames(content));
}

const CFormDraws::TResourceNames* CFormDraws::KnownResourceNames(IPdfDocument& document, std::int64_t stream,
                                                                const CByteArray& data)
{
    CStructureRecord::TDraws* record = RecordOf(document);
    if (!record)
        return nullptr;
    const auto known = record->resourceNames.find(stream);
    if (known == record->resourceNames.end() || !RecordsData(known->second, data.GetData(), data.GetSize()))
        return nullptr;
    return &known->second.value;
}

void CFormDraws::NoteResourceNames(IPdfDocument& document, std::int64_t stream, const CByteArray& data,
                                   TResourceNames names)
{
    CStructureRecord::TDraws* record = RecordOf(document);
    if (!record || !stream)
        return;
    ++record->parsed;
    Record(record->resourceNames[stream], data, std::move(names));
}

std::int64_t CFormDraws::GetContentsParsed(IPdfDocument& document)
{
    const CStructureRecord::TDraws* record = RecordOf(document);
    return record ? record->parsed : 0;
}

std::int32_t CFormDraws::CountOthers(const std::set<std::int32_t>& listings, std::int64_t exceptPage) const
{
    // All but the listings of that page: a form every page draws is not
    // counted over at each page.
    std::int32_t others = static_cast<std::int32_t>(listings.size());
    const auto own = m_listingsOfPage.find(exceptPage);
    if (own != m_listingsOfPage.end())
        for (const std::int32_t listing : own->second)
            others -= listings.count(listing) > 0 ? 1 : 0;
    return others;
}

std::int32_t CFormDraws::PagesDrawingForm(std::int64_t form, std::int64_t exceptPage) const
{
    auto found = m_formPages.find(form);
    return found == m_formPages.end() ? 0 : CountOthers(found->second, exceptPage);
}

std::int32_t CFormDraws::OtherPageDrawingForm(std::int64_t form, std::int64_t exceptPage) const
{
    auto found = m_formPages.find(form);
    if (found == m_formPages.end())
        return -1;
    for (std::int32_t listing : found->second)
        if (m_pageIds[static_cast<std::size_t>(listing)] != exceptPage)
            return listing;
    return -1;
}

std::int32_t CFormDraws::PagesDrawingKey(std::int32_t key, std::int64_t exceptPage) const
{
    auto found = m_keyPages.find(key);
    return found == m_keyPages.end() ? 0 : CountOthers(found->second, exceptPage);
}

bool CFormDraws::PageDrawsKey(std::int64_t page, std::int32_t key) const
{
    const auto listings = m_listingsOfPage.find(page);
    if (listings == m_listingsOfPage.end())
        return false;
    for (const std::int32_t listing : listings->second)
        if (m_listings[static_cast<std::size_t>(listing)].keys.count(key))
            return true;
    return false;
}

} // namespace HighlevelContent
