#include "Highlevel/InheritedResourceNames.h"

#include "Content/InlineImage.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/Types.h"
#include "Tsl/Exception.h"
#include "Typified.ResourceDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"

#include <cstdint>
#include <set>
#include <vector>

namespace HighlevelContent::InheritedResourceNames {

namespace {

// Forms painted inside forms are followed only so far, and each once.
constexpr std::size_t MaxForms = 256;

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
            Tsl::CPtr<Quillon::IContent> content;
            try {
                data->ParseContent(content);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
                continue;
            }
            m_form = form.Get();
            for (std::int32_t i = 0; content && i < content->GetSize(); ++i)
                Item(content->GetAt(i));
        }
    }

private:
    void Name(const char* category, const Tsl::CString& name)
    {
        if (!name.IsEmpty())
            m_visit(category, name);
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

    void Draw(Quillon::IDrawExternalObject& draw)
    {
        const Tsl::CString name = draw.GetXObjectName();
        Name("XObject", name);
        // A form painted from here without resources of its own inherits
        // the same ones.
        Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> xobject =
            m_inherited && !name.IsEmpty() ? m_inherited->GetXObjectEntry(name) : nullptr;
        Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form =
            xobject && xobject->GetSubtype() == Quillon::XObjectDictSubtype_Form ? xobject->AsType1Form() : nullptr;
        if (form)
            m_pending.push_back(form);
    }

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
};

} // namespace

void ForEach(Quillon::AutoTypified::IType1FormDict& form, Quillon::AutoTypified::IResourceDict* inherited,
             const TVisit& visit)
{
    CNameWalk(inherited, visit).Form(form);
}

} // namespace HighlevelContent::InheritedResourceNames
