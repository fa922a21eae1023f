// Which pages draw which forms: the resources each page names, followed
// through the forms, and the Do operators of the streams that reach a form
// with a StructParents key.
#include "Structure/FormDraws.h"

#include "Base/PdfCharacterClasses.h"
#include "Documents/ParentClimb.h"
#include "Objects/PdfObjectStream.h"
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
#include <atomic>
#include <string>
#include <vector>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

namespace {

std::atomic<std::int64_t> Written{0};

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

// The names of the Do operators of the content text: a name directly before
// the operator. Strings and comments are passed over.
std::set<std::string> DrawnNames(const CByteArray& data)
{
    std::set<std::string> names;
    std::string previous, word;
    const std::size_t size = data.GetSize();
    for (std::size_t i = 0; i <= size; ++i) {
        const BYTE c = i < size ? data[i] : ' ';
        if (i < size && (PdfChars::IsRegular(c) || (c == '/' && word.empty()))) {
            word += static_cast<char>(c);
            continue;
        }
        if (!word.empty()) {
            if (word == "Do" && previous.size() > 1 && previous[0] == '/')
                names.insert(previous.substr(1));
            previous = std::move(word);
            word.clear();
        }
        if (c == '/') {
            word = "/";
        } else if (c == '%') {
            while (i < size && data[i] != '\r' && data[i] != '\n')
                ++i;
        } else if (c == '(') {
            int depth = 1;
            while (++i < size && depth > 0) {
                if (data[i] == '\\')
                    ++i;
                else if (data[i] == '(')
                    ++depth;
                else if (data[i] == ')')
                    --depth;
            }
            --i;
            previous.clear();
        } else if (!PdfChars::IsWhite(c)) {
            previous.clear();
        }
    }
    return names;
}

class CWalk {
public:
    CWalk(std::map<std::int64_t, std::set<std::int32_t>>& forms, std::map<std::int32_t, std::set<std::int32_t>>& keys)
        : m_forms(forms), m_keys(keys)
    {
    }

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

    // Records what the content of the data, under the resources, draws for
    // the page.
    void Draw(const CByteArray& data, IResourceDict* resources, std::int32_t page, int depth)
    {
        if (!resources || depth >= MaxDepth)
            return;
        for (const std::string& name : DrawnNames(data)) {
            Tsl::CPtr<IXObjectDict> entry = resources->GetXObjectEntry(Tsl::CString(name.c_str()));
            Tsl::CPtr<IType1FormDict> form = entry ? entry->AsType1Form() : nullptr;
            const std::int64_t id = form ? IdOf(*form) : 0;
            if (!id || !Reaches(*form, resources, depth + 1))
                continue;
            if (!m_forms[id].insert(page).second)
                continue;
            if (form->HasStructParents())
                m_keys[static_cast<std::int32_t>(form->GetStructParents())].insert(page);
            CByteArray inner;
            AppendStreamData(form->GetStream().Get(), inner);
            Tsl::CPtr<IResourceDict> own = form->GetResources();
            Draw(inner, own ? own.Get() : resources, page, depth + 1);
        }
    }

private:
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
        const bool reaches = form.HasStructParents() || ReachesKeyedForm(own ? own.Get() : inherited, depth);
        m_reaches[id] = reaches;
        return reaches;
    }

    std::map<std::int64_t, std::set<std::int32_t>>& m_forms;
    std::map<std::int32_t, std::set<std::int32_t>>& m_keys;
    std::map<std::int64_t, bool> m_reaches;
};

} // namespace

CFormDraws::CFormDraws(IPdfDocument& document)
{
    CWalk walk(m_formPages, m_keyPages);
    const std::int32_t count = document.GetPageCount();
    m_pageIds.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    for (std::int32_t i = 0; i < count; ++i) {
        IPageObject* page = document.GetPage(i);
        if (page)
            m_pageIds[static_cast<std::size_t>(i)] = page->GetUniqueId();
        auto* item = page ? dynamic_cast<CTypifiedItem*>(page) : nullptr;
        CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
        if (!dictionary)
            continue;
        const Tsl::CPtr<CPdfValue> value = CParentClimb::PageValue(*dictionary, Key_Resources, item->GetDocument());
        Tsl::CPtr<IResourceDict> resources;
        if (value)
            item->GetObjectManager().TryGetTypified<CResourceDictImpl>(value.Get(), resources);
        if (!walk.ReachesKeyedForm(resources.Get(), 0))
            continue;
        CByteArray data;
        for (std::int32_t s = 0, streams = page->GetContentsCount(); s < streams; ++s)
            AppendStreamData(page->GetContentsAt(s).Get(), data);
        walk.Draw(data, resources.Get(), i, 0);
    }
}

std::shared_ptr<const CFormDraws> CFormDraws::Of(IPdfDocument& document)
{
    struct TCached {
        const IPdfDocument* document = nullptr;
        std::int64_t generation = -1;
        std::int32_t pages = -1;
        // Unique ids are never given twice: another document at the same
        // address has other pages.
        std::int64_t firstPage = 0;
        std::shared_ptr<const CFormDraws> draws;
    };
    thread_local TCached cached;
    const std::int32_t pages = document.GetPageCount();
    IPageObject* first = pages > 0 ? document.GetPage(0) : nullptr;
    const std::int64_t firstPage = first ? first->GetUniqueId() : 0;
    const std::int64_t generation = Written.load();
    if (!cached.draws || cached.document != &document || cached.generation != generation || cached.pages != pages ||
        cached.firstPage != firstPage) {
        cached.draws = std::make_shared<const CFormDraws>(document);
        cached.document = &document;
        cached.generation = generation;
        cached.pages = pages;
        cached.firstPage = firstPage;
    }
    return cached.draws;
}

void CFormDraws::NoteContentWritten() noexcept
{
    ++Written;
}

std::int32_t CFormDraws::CountOthers(const std::set<std::int32_t>& listings, std::int64_t exceptPage) const
{
    std::int32_t others = 0;
    for (std::int32_t listing : listings)
        others += m_pageIds[static_cast<std::size_t>(listing)] != exceptPage ? 1 : 0;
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

} // namespace HighlevelContent
