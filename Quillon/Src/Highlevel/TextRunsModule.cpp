/*
 * Binds five content classes to their class names in the registry, which lets an archive create
 * the right object from a stored name. The registration type is passed on unchanged to each call.
 */
#include "Highlevel/TextRunsModule.h"

#include "Highlevel/FormItem.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRun.h"
#include "Highlevel/TextRunsContainerImpl.h"
#include "Highlevel/VectorGraphicsItem.h"

namespace HighlevelContent {

void RegisterTextRunClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CTextRun>(TextRunClassName, type);
    Tsl::RegisterClass<CTextRunsContainer>(TextRunsContainerClassName, type);
    Tsl::RegisterClass<CRenderedGlyph>(RenderedGlyphClassName, type);
    Tsl::RegisterClass<CVectorGraphicsItem>(VectorGraphicsItemClassName, type);
    Tsl::RegisterClass<CFormItem>(FormItemClassName, type);
}

} // namespace HighlevelContent
