#include "Highlevel/InheritedResourceNames.h"

#include "Base/QuillonMessages.h"
#include "Content/ContentStreamParser.h"
#include "Content/InlineImage.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/Types.h"
#include "Streams/CommonStreams.h"
#include "Structure/FormDraws.h"
#include "Tsl/Exception.h"
#include "Typified.ResourceDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace HighlevelContent::InheritedResourceNames {

namespace {

// Forms painted inside forms are followed only so far, and each once.
constexpr std::size_t MaxForms = 256;
// As far as a content stream is read.
constexpr std::int64_t MaxFormData = std::int64_t{256} * 1024 * 1024;

class CNameWalk {
public:
    CNameWalk(Quillon::AutoTypified::IResourceDict* inherited, const TVisit& visit)
        : m_inherited(inherited), m_visit(visit)
    {
    }

    void Form(Quillon::AutoTypified::IType1FormDict& first)
    {
        m_pending.emplace_back(&first);
        while (!m_pending.empty()) {
            Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form = m_pending.back();
            m_pending.pop_back();
            // A Resources value that is no dictionary counts as none.
            if (form->GetResources() || m_seen.size() >= MaxForms || !m_seen.insert(form->GetUniqueId()).second)
                continue;
            Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = form->GetStream();
            Quillon::IPdfObjectStream* data = stream ? stream->GetStream() : nullptr;
            if (!data)
                continue;
            m_form = form.Get();
            Content(*form, *data);
        }
    }

private:
    // The names the form's content uses, read again from what its data
    // were read to name before while they stay as they were.
    void Content(Quillon::AutoTypified::IType1FormDict& form, Quillon::IPdfObjectStream& data)
    {
        auto* body = dynamic_cast<Quillon::CPdfObjectStream*>(&data);
        Quillon::CDocument* document = form.GetDocument();
        Quillon::CPdfDocument* pdf = document ? document->GetPdfDocumentPtr() : nullptr;
        Tsl::CPtr<Quillon::IPdfObject> object = form.GetObject();
        if (!body || !pdf || !object) {
            Tsl::CPtr<Quillon::IContent> content;
            try {
                data.ParseContent(content);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
                return;
            }
            Items(content.Get());
            return;
        }
        // As the stream's own parse: no data name nothing, data that do not
        // decode are told and name nothing.
        if (!body->GetBody())
            return;
        Quillon::CByteArray bytes;
        try {
            body->ReadDecodedData(bytes, MaxFormData);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            document->Warning(Quillon::MSG_QUILLON_DAMAGED_CONTENT_STREAM, Quillon::ERR_QUILLON_INVALID_FILE);
            return;
        }
        const std::int64_t id = object->GetUniqueId();
        if (const CFormDraws::TResourceNames* known = CFormDraws::KnownResourceNames(*pdf, id, bytes)) {
            for (const auto& [category, name] : *known)
                Visit(category, name);
            return;
        }
        Tsl::CPtr<Quillon::IContent> content = Tsl::CreateObject<Quillon::IContent>(Quillon::ContentClassName);
        TSL_CHECK_INTERNAL(content);
        if (bytes.GetSize() > 0) {
            Image::CReadImageStreamPtr stream(
                new Quillon::CHeldBytesReadStream(bytes.GetData(), bytes.GetSize(), u"ContentStream"));
            try {
                Quillon::ParseContentStream(*document, *stream, *content, nullptr);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
                return;
            }
        }
        m_names.clear();
        Items(content.Get());
        CFormDraws::NoteResourceNames(*pdf, id, bytes, std::move(m_names));
    }

    void Items(Quillon::IContent* content)
    {
        for (std::int32_t i = 0; content && i < content->GetSize(); ++i)
            Item(content->GetAt(i));
    }

    void Name(const char* category, const Tsl::CString& name)
    {
        if (name.IsEmpty())
            return;
        m_names.emplace_back(category, name);
        Visit(category, name);
    }

    // A name the form uses: an XObject is drawn, and a form painted from
    // here without resources of its own inherits the same ones.
    void Visit(const char* category, const Tsl::CString& name)
    {
        m_visit(category, name);
        if (std::strcmp(category, "XObject") != 0 || !m_inherited)
            return;
        Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> xobject = m_inherited->GetXObjectEntry(name);
        Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form =
            xobject && xobject->GetSubtype() == Quillon::XObjectDictSubtype_Form ? xobject->AsType1Form() : nullptr;
        if (form)
            m_pending.push_back(form);
    }

    // A content item, told by its type code as the renderer tells it.
    void Item(Quillon::IContentItem* item)
    {
        if (!item)
            return;
        switch (item->GetType()) {
        case Quillon::ContentDrawExternalObject:
            Draw(*Tsl::CheckedCast<Quillon::IDrawExternalObject>(item));
            break;
        case Quillon::ContentInlineImage:
            InlineImage(*Tsl::CheckedCast<Quillon::IInlineImageContentItem>(item));
            break;
        case Quillon::ContentTextObject: {
            auto* text = Tsl::CheckedCast<Quillon::ITextContent>(item);
            for (std::int32_t i = 0; i < text->GetSize(); ++i)
                TextItem(text->GetAt(i));
            break;
        }
        default:
            Named(item->GetType(), item);
            break;
        }
    }

    // An item of a text object, told by its text type code: those that name
    // a resource are the content items of the same kinds.
    void TextItem(Quillon::ITextContentItem* item)
    {
        if (!item)
            return;
        switch (item->GetTextItemType()) {
        case Quillon::TextColorSpace:
            Named(Quillon::ContentColorSpace, item);
            break;
        case Quillon::TextColorSCN:
            Named(Quillon::ContentColorSCN, item);
            break;
        case Quillon::TextFont:
            Named(Quillon::ContentFont, item);
            break;
        case Quillon::TextExtGState:
            Named(Quillon::ContentExtGState, item);
            break;
        case Quillon::TextMarkedContentPoint:
            Named(Quillon::ContentMarkedContentPoint, item);
            break;
        case Quillon::TextOpenMarkedContentSequence:
            Named(Quillon::ContentOpenMarkedContentSequence, item);
            break;
        default:
            break;
        }
    }

    // The resource an operator of the content type names, if any.
    void Named(std::int32_t type, Tsl::IObject* item)
    {
        switch (type) {
        case Quillon::ContentColorSpace:
            Name("ColorSpace", Tsl::CheckedCast<Quillon::IColorSpaceItem>(item)->GetColorSpaceName());
            break;
        case Quillon::ContentColorSCN:
            Name("Pattern", Tsl::CheckedCast<Quillon::IColorSCN>(item)->GetPatternName());
            break;
        case Quillon::ContentFont:
            Name("Font", Tsl::CheckedCast<Quillon::IFont>(item)->GetFontName());
            break;
        case Quillon::ContentExtGState:
            Name("ExtGState", Tsl::CheckedCast<Quillon::IExtGStateCommand>(item)->GetExtGStateName());
            break;
        case Quillon::ContentShading:
            Name("Shading", Tsl::CheckedCast<Quillon::IShadingObject>(item)->GetShadingName());
            break;
        case Quillon::ContentMarkedContentPoint:
        case Quillon::ContentOpenMarkedContentSequence:
            Marked(*Tsl::CheckedCast<Quillon::IMarkedContentElement>(item));
            break;
        default:
            break;
        }
    }

    void Draw(Quillon::IDrawExternalObject& draw) { Name("XObject", draw.GetXObjectName()); }

    // A property list named in the resources.
    void Marked(Quillon::IMarkedContentElement& marked)
    {
        Tsl::CPtr<Quillon::IPdfValue> properties = marked.GetProperties();
        if (properties && properties->GetType() == Quillon::PdfValueName)
            Name("Properties", Tsl::CheckedCast<Quillon::IPdfName>(properties.Get())->GetName());
    }

    // A colour space named by an inline image, as the renderer reads it: a
    // name that is no device family.
    void InlineImage(Quillon::IInlineImageContentItem& item)
    {
        Quillon::IInlineImage* image = item.GetInlineImage(m_form);
        Tsl::CPtr<Quillon::AutoTypified::IColourSpace> space =
            image ? Quillon::AutoTypified::ColourSpaceReadBy(*image) : nullptr;
        if (!space)
            return;
        const std::int32_t family = static_cast<std::int32_t>(image->GetColourSpaceFamily());
        if (family == ColorFamily_DeviceGray || family == ColorFamily_DeviceRGB || family == ColorFamily_DeviceCMYK)
            return;
        Name("ColorSpace", space->GetName());
    }

    Quillon::AutoTypified::IResourceDict* m_inherited;
    // The form whose content is being read: the inline images' document.
    Quillon::AutoTypified::IType1FormDict* m_form = nullptr;
    const TVisit& m_visit;
    std::vector<Tsl::CPtr<Quillon::AutoTypified::IType1FormDict>> m_pending;
    std::set<std::int64_t> m_seen;
    // The names the content being read uses, in order.
    CFormDraws::TResourceNames m_names;
};

} // namespace

void ForEach(Quillon::AutoTypified::IType1FormDict& form, Quillon::AutoTypified::IResourceDict* inherited,
             const TVisit& visit)
{
    CNameWalk(inherited, visit).Form(form);
}

} // namespace HighlevelContent::InheritedResourceNames
