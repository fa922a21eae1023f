#include "Highlevel/InheritedResourceNames.h"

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

    // Content items and the items of text objects alike.
    void Item(Tsl::IObject* item)
    {
        if (auto* space = dynamic_cast<Quillon::IColorSpaceItem*>(item)) {
            Name("ColorSpace", space->GetColorSpaceName());
        } else if (auto* colour = dynamic_cast<Quillon::IColorSCN*>(item)) {
            Name("Pattern", colour->GetPatternName());
        } else if (auto* font = dynamic_cast<Quillon::IFont*>(item)) {
            Name("Font", font->GetFontName());
        } else if (auto* gs = dynamic_cast<Quillon::IExtGStateCommand*>(item)) {
            Name("ExtGState", gs->GetExtGStateName());
        } else if (auto* shading = dynamic_cast<Quillon::IShadingObject*>(item)) {
            Name("Shading", shading->GetShadingName());
        } else if (auto* draw = dynamic_cast<Quillon::IDrawExternalObject*>(item)) {
            const Tsl::CString name = draw->GetXObjectName();
            Name("XObject", name);
            // A form painted from here without resources of its own inherits
            // the same ones.
            Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> xobject =
                m_inherited && !name.IsEmpty() ? m_inherited->GetXObjectEntry(name) : nullptr;
            Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form =
                xobject && xobject->GetSubtype() == Quillon::XObjectDictSubtype_Form ? xobject->AsType1Form() : nullptr;
            if (form)
                m_pending.push_back(form);
        } else if (auto* marked = dynamic_cast<Quillon::IMarkedContentElement*>(item)) {
            Tsl::CPtr<Quillon::IPdfValue> properties = marked->GetProperties();
            if (auto* name = dynamic_cast<Quillon::IPdfName*>(properties.Get()))
                Name("Properties", name->GetName());
        } else if (auto* image = dynamic_cast<Quillon::IInlineImageContentItem*>(item)) {
            InlineImage(*image);
        } else if (auto* text = dynamic_cast<Quillon::ITextContent*>(item)) {
            for (std::int32_t i = 0; i < text->GetSize(); ++i)
                Item(text->GetAt(i));
        }
    }

    // A colour space named by an inline image, as the renderer reads it: a
    // name that is no device family.
    void InlineImage(Quillon::IInlineImageContentItem& item)
    {
        Quillon::IInlineImage* image = item.GetInlineImage(m_form);
        Tsl::CPtr<Quillon::AutoTypified::IColourSpace> space = image ? image->GetColourSpace() : nullptr;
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
