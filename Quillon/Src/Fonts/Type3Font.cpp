#include "Fonts/Type3Font.h"

#include "Tsl/Exception.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.Type3FontDict.h"

#include <atomic>
#include <cmath>

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

namespace {

std::atomic<std::int64_t> NextType3Number{0};

// The display name of a Type 3 font, which has no name of its own.
const Tsl::CMessage MSG_VARNET_TYPE3FONTNAME("MSG_VARNET_TYPE3FONTNAME");

} // namespace

CType3Font::CType3Font(AT::IType3FontDict* dictionary) : CSimpleFont(dictionary), m_type3Dictionary(dictionary)
{
}

CType3Font::~CType3Font() = default;

Tsl::CUnicodeString CType3Font::GenerateName()
{
    const Tsl::CUnicodeString number = Tsl::UnicodeStr(NextType3Number.fetch_add(1));
    return Tsl::CUnicodeString::FormatTemplate(u"Type3[%0]", &number, 1);
}

Tsl::CPtr<IPdfFontMetrics> CType3Font::CreateMetrics()
{
    if (m_type3Dictionary->GetFontDescriptor())
        return CSimpleFont::CreateMetrics();
    Tsl::CPtr<CPdfFontMetrics> metrics(new CPdfFontMetrics());
    const Quillon::CPdfRect box = m_type3Dictionary->GetFontBBox();
    metrics->Ascent = std::abs(box.Top);
    metrics->Descent = -std::abs(box.Bottom);
    metrics->FontBBox = {box.Left, box.Top, box.Right, box.Bottom};
    const Quillon::CPdfMatrix matrix = m_type3Dictionary->GetFontMatrix();
    for (int i = 0; i < 6; ++i)
        metrics->FontMatrix.Elements[i] = matrix.Elements[i];
    // The generated name stays with the metrics: reading a font leaves its
    // dictionary's /Name as the file has it.
    metrics->SetName(GenerateName());
    metrics->SetDisplayName(MSG_VARNET_TYPE3FONTNAME.GetText());
    metrics->SetStyle(0);
    metrics->Italic = 0;
    metrics->Bold = 0;
    metrics->SetTypeCode(4);
    return metrics;
}

} // namespace PdfFonts
