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
#include "Syntax/PdfSyntaxParser.h"

namespace Quillon {

namespace {

// Counts what the parser dropped, for one warning each kind.
class CDamageCount final : public IContentDamageSink {
public:
    void InlineImageDropped() override { ++m_droppedImages; }
    std::int32_t GetDroppedImages() const noexcept { return m_droppedImages; }

private:
    std::int32_t m_droppedImages = 0;
};

// The lexer's look-ahead for content: inline images end at an EI found by
// looking past it.
constexpr int ContentRingSize = 2048;

void ParseContentStream(CDocument& document, Image::CReadImageStream& data, IContent& content)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(&data, ContentRingSize));
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CDamageCount damage;
    CContentStreamParser parser(&document, &content, &supplier, &damage);
    parser.Parse();
    // Malformed tokens were passed over: one report for the stream.
    if (lexer->GetSkippedTokenCount() > 0)
        document.Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
    if (damage.GetDroppedImages() > 0)
        document.Warning(MSG_QUILLON_DAMAGED_INLINE_IMAGE, ERR_QUILLON_INVALID_FILE);
}

} // namespace

void RegisterContentModule(Tsl::CRegistrationType type)
{
    RegisterContentItemClasses(type);
    RegisterContentClasses(type);
    AutoTypified::RegisterInlineImageClasses(type);
    RegisterResourceNameCreatorClass(type);
    RegisterContentWriterClass(type);
    SetContentStreamParser(&ParseContentStream);
    SetContentStreamWriter(&WriteContentText);
}

} // namespace Quillon
