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
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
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

void AppendStreamData(ITypifiedStream* stream, CByteArray& data)
{
    auto* body = stream ? dynamic_cast<CPdfObjectStream*>(stream->GetStream()) : nullptr;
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
        if (known != record->streams.end() && known->second.size == size &&
            known->second.hash == DataHash(data.GetData(), size))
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

class CWalk {
public:
    explicit CWalk(CStructureRecord::TDraws* record) : m_record(record) {}

    // Whether a form with a key can be reached from the resources.
    bool ReachesKeyedForm(IResourceDict* resources, int depth)
    {
        const std::int32_t count = resources && depth < MaxDepth ? resources->GetXObjectEntryCount() : 0;
        for (std::int32_t i = 0; i < count; ++i) {
            Tsl::CPtr<IXObjectDict> entry = resources->GetXObjectEntryAt(i);
            Tsl::CPtr<IType1FormDict> form = entry ? entry->AsType1Form() : nullptr;
            if (form && Reaches(*form, resources, depth + 1))
                return true;
        }
        return false;
    }

    // Records the forms and keys the content of the data, under the
    // resources, draws.
    // The data are those of one stream of the unique id, or 0.
    void Draw(CDocument& document, const CByteArray& data, std::int64_t oneStream, IResourceDict* resources,
              std::set<std::int64_t>& forms, std::set<std::int32_t>& keys, int depth)
    {
        if (resources && depth < MaxDepth)
            DrawNames(document, DrawnNames(document, data, oneStream, m_record), resources, forms, keys, depth);
    }

private:
    // The names the content of the form draws, read once for the walk: a
    // form that every page draws is parsed once.
    const std::set<std::string>& NamesOf(CDocument& document, IType1FormDict& form, std::int64_t id)
    {
        auto known = m_names.find(id);
        if (known != m_names.end())
            return known->second;
        CByteArray data;
        Tsl::CPtr<ITypifiedStream> stream = form.GetStream();
        AppendStreamData(stream.Get(), data);
        return m_names[id] = DrawnNames(document, data, StreamId(stream.Get()), m_record);
    }

    void DrawNames(CDocument& document, const std::set<std::string>& names, IResourceDict* resources,
                   std::set<std::int64_t>& forms, std::set<std::int32_t>& keys, int depth)
    {
        if (!resources || depth >= MaxDepth)
            return;
        for (const std::string& name : names) {
            Tsl::CPtr<IXObjectDict> entry = resources->GetXObjectEntry(Tsl::CString(name.c_str()));
            Tsl::CPtr<IType1FormDict> form = entry ? entry->AsType1Form() : nullptr;
            const std::int64_t id = form ? IdOf(*form) : 0;
            if (!id || !Reaches(*form, resources, depth + 1))
                continue;
            if (!forms.insert(id).second)
                continue;
            if (form->HasStructParents())
                keys.insert(static_cast<std::int32_t>(form->GetStructParents()));
            if (form->HasStructParent())
                keys.insert(static_cast<std::int32_t>(form->GetStructParent()));
            Tsl::CPtr<IResourceDict> own = form->GetResources();
            DrawNames(document, NamesOf(document, *form, id), own ? own.Get() : resources, forms, keys, depth + 1);
        }
    }

    static std::int64_t IdOf(IType1FormDict& form)
    {
        Tsl::CPtr<IPdfObject> object = form.GetObject();
        return object ? object->GetUniqueId() : 0;
    }

    bool Reaches(IType1FormDict& form, IResourceDict* inherited, int depth)
    {
        const std::int64_t id = IdOf(form);
        if (!id)
            return false;
        auto known = m_reaches.find(id);
        if (known != m_reaches.end())
            return known->second;
        // A loop of forms reaches nothing new.
        m_reaches[id] = false;
        Tsl::CPtr<IResourceDict> own = form.GetResources();
        const bool reaches = form.HasStructParents() || form.HasStructParent() ||
                             ReachesKeyedForm(own ? own.Get() : inherited, depth);
        m_reaches[id] = reaches;
        return reaches;
    }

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
    Tsl::CPtr<IResourceDict> resources;
    if (value)
        item->GetObjectManager().TryGetTypified<CResourceDictImpl>(value.Get(), resources);
    if (!walk.ReachesKeyedForm(resources.Get(), 0))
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
    walk.Draw(*item->GetDocument(), data, oneStream, resources.Get(), forms, keys, 0);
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
    auto& known = record->streams[id];
    known.size = data.GetSize();
    known.hash = DataHash(data.GetData(), data.GetSize());
    known.value = DrawnNames(content);
}

const CFormDraws::TResourceNames* CFormDraws::KnownResourceNames(IPdfDocument& document, std::int64_t stream,
                                                                const CByteArray& data)
{
    CStructureRecord::TDraws* record = RecordOf(document);
    if (!record)
        return nullptr;
    const auto known = record->resourceNames.find(stream);
    if (known == record->resourceNames.end() || known->second.size != data.GetSize() ||
        known->second.hash != DataHash(data.GetData(), data.GetSize()))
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
    auto& known = record->resourceNames[stream];
    known.size = data.GetSize();
    known.hash = DataHash(data.GetData(), data.GetSize());
    known.value = std::move(names);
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
