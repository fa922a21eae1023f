#include "Content/ContentModule.h"

#include "Base/QuillonMessages.h"
#include "Content/ContentImpl.h"
#include "Content/ContentItemsImpl.h"
#include "Content/ContentStreamParser.h"
#include "Content/ContentWriterImpl.h"
#include "Content/InlineImage.h"
#include "Content/PdfResourceNameCreatorImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"

namespace Quillon {

namespace {

void ParseStreamData(CDocument& document, Image::CReadImageStream& data, IContent& content)
{
    ParseContentStream(document, data, content, nullptr);
}

} // namespace

void RegisterContentModule(Tsl::CRegistrationType type)
{
    RegisterContentItemClasses(type);
    RegisterContentClasses(type);
    AutoTypified::RegisterInlineImageClasses(type);
    RegisterResourceNameCreatorClass(type);
    RegisterContentWriterClass(type);
    SetContentStreamParser(&ParseStreamData);
    SetContentStreamWriter(&WriteContentText);
}

} // namespace Quillon
