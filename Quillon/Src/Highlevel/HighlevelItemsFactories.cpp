/*
 * Makes picture, vector graphics and watermark items that do not come from content being read. A
 * create method checks what it needs, takes clones of the caller's state and marks or new ones,
 * wraps a dictionary or path in an item and gives it its common part through Initialize. The
 * picture and vector graphics factories need SetContent first. A picture or watermark is returned
 * with no parent content, while a vector graphics item is appended to the content and not
 * returned.
 */
#include "Highlevel/HighlevelItemsFactories.h"

#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/GraphicStateImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Highlevel/VectorGraphicsItem.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Typified.DataDict.h"
#include "Typified.ImageDict.h"
#include "Typified.Type1FormDict.h"

namespace HighlevelContent {

namespace AT = Quillon::AutoTypified;

namespace {

constexpr char16_t ImageDictClassName[] = u"Typified.ImageDict";
constexpr char16_t Type1FormDictClassName[] = u"Typified.Type1FormDict";
const Tsl::CString CompoundTypeKey("ADBE_CompoundType");

// A clone of the given stack, or a new empty one.
Tsl::CPtr<IMarkedContentItems> StackFor(IMarkedContentItems* marked)
{
    if (marked)
        return marked->Clone();
    return Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
}

// The class name must name a class that implements I. A missing factory, or an object of another
// class, ends in an internal error, so the callers use the result without a test.
template <class I> Tsl::CPtr<I> NewTypified(Quillon::CPdfDocument& document, const char16_t* className)
{
    AT::CTypifiedObjectsFactory* factory = document.GetTypifiedFactory();
    if (!factory)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AT::ITypifiedItem> item;
    factory->CreateTypifiedNew(item, className);
    Tsl::CPtr<I> typed(Tsl::TryCast<I>(item.Get()));
    if (!typed)
        TSL_INTERNAL_ERROR();
    return typed;
}

} // namespace

IPicturesFactory::~IPicturesFactory() = default;
IVectorGraphicsFactory::~IVectorGraphicsFactory() = default;
IWatermarkFactory::~IWatermarkFactory() = default;
CPicturesFactory::~CPicturesFactory() = default;
CVectorGraphicsFactory::~CVectorGraphicsFactory() = default;
CWatermarkFactory::~CWatermarkFactory() = default;

Tsl::CPtr<IPictureItem> CPicturesFactory::CreatePicture(IGraphicState* state, IMarkedContentItems* marked)
{
    if (!state || !m_content)
        TSL_INTERNAL_ERROR();
    Quillon::CPdfDocument* document = m_content->GetDocument();
    if (!document)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IMarkedContentItems> stack = StackFor(marked);
    // The item keeps its own copy, so that the caller may go on changing the state it passed in.
    Tsl::CPtr<IGraphicState> own = state->Clone();
    Tsl::CPtr<AT::IImageDict> image = NewTypified<AT::IImageDict>(*document, ImageDictClassName);
    Tsl::CPtr<CPictureItem> item(new CPictureItem(image.Get()));
    // No parent yet: the content serves here only to find the document. The -1 stands for no
    // group, and false for outside a compatibility section.
    item->Initialize(nullptr, own, stack, -1, false);
    return Tsl::CPtr<IPictureItem>(item.Get());
}

void CVectorGraphicsFactory::SetContent(IContent* content)
{
    if (!content)
        TSL_INTERNAL_ERROR();
    m_content = content;
}

void CVectorGraphicsFactory::CreateVectorGraphics(IGraphicState* state, Quillon::IPathConstruction* path,
                                                  IMarkedContentItems* marked)
{
    if (!state || !m_content || !path)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IMarkedContentItems> stack = StackFor(marked);
    Tsl::CPtr<CVectorGraphicsItem> item(new CVectorGraphicsItem(path));
    item->Initialize(m_content, state->Clone(), stack, -1, false);
    // Appended at the end, so the new graphics are painted over what the content holds already.
    m_content->InsertAt(item.Get(), m_content->GetSize(), false);
}

Tsl::CPtr<IWatermarkItem> CWatermarkFactory::CreateWatermark(Quillon::CPdfDocument* document)
{
    if (!document || !document->GetTrailer())
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<AT::IType1FormDict> form = NewTypified<AT::IType1FormDict>(*document, Type1FormDictClassName);
    Tsl::CPtr<AT::IDataDict> data = form->CreatePieceInfoEntry(CompoundTypeKey);
    if (!data)
        TSL_INTERNAL_ERROR();
    // This name under the compound type key is what the renderer's IsWatermarkForm looks for, so
    // the form is taken for a watermark when a content that paints it is read.
    data->SetPrivateAsName(Quillon::DataDictPrivate_Watermark);
    Tsl::CPtr<CWatermarkItem> item(new CWatermarkItem(form.Get()));
    item->Initialize(nullptr, Tsl::CPtr<IGraphicState>(new CGraphicStateImpl()),
                     Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName), -1, false);
    return Tsl::CPtr<IWatermarkItem>(item.Get());
}

void RegisterItemsFactoriesClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPicturesFactory>(PicturesFactoryClassName, type);
    Tsl::RegisterClass<CVectorGraphicsFactory>(VectorGraphicsFactoryClassName, type);
    Tsl::RegisterClass<CWatermarkFactory>(WatermarkFactoryClassName, type);
}

} // namespace HighlevelContent
