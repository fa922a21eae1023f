/*
 * Serves fonts that are measured in a standard font of the font services instead of a program of
 * their own. The base constructor resolves the name to a row and opens that font; widths, glyph
 * records and metrics are then drawn from it. The two derived classes differ in how they build the
 * translator chain: one object shared by plain dictionaries looks at the encoding name alone, the
 * other also takes /Differences and /ToUnicode from its own dictionary. The built-in encoding
 * closes both chains.
 */
#include "Fonts/StandardType1Font.h"

#include "Fonts/CodeTables.h"
#include "Fonts/OutsideFont.h"
#include "Fonts/PdfEncodingUnicodeTranslator.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/StandardCodePageUnicodeTranslator.h"
#include "Fonts/StandardFontTable.h"
#include "Fonts/ToUnicodeUnicodeTranslator.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.EncodingDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile1Object.h"
#include "Typified.SimpleFontDict.h"
#include "Typified.Type1FontDict.h"
#include "Typified/TypifiedItem.h"

#include "Fonts/IFontServices.h"

namespace PdfFonts {
namespace {

namespace AT = Quillon::AutoTypified;

// A code whose glyph cannot be measured is as wide as a Courier glyph.
constexpr double UnmeasuredWidth = 600.0;

// The key under which GetBaseFontName reads the name.
const Tsl::CString BaseFontKey("BaseFont");

// The translators below compare the returned address to tell text fonts from symbolic ones, so
// each encoding has to keep answering with its one shared array.
const std::uint16_t* BuiltInTable(std::int32_t index)
{
    switch (GetStandardFontRow(index).encoding) {
    case TStandardEncoding::Symbol:
        return SymbolCodeTable;
    case TStandardEncoding::ZapfDingbats:
        return ZapfDingbatsCodeTable;
    case TStandardEncoding::Standard:
        break;
    }
    return StandardCodeTable;
}

} // namespace

// Shared part

CStandardFontBase::CStandardFontBase(AT::IFontDict* dictionary, const Tsl::CString& baseFont)
    : CPdfFontImpl(dictionary), m_baseFont(baseFont), m_index(GetStandardFontIndex(baseFont))
{
    // CStandardType1Font turns a null dictionary into an empty name, which matches no row, so this
    // check covers that case too. It has to precede the load, which needs a valid index.
    TSL_CHECK_INTERNAL(m_index != -1);
    m_standardFont = LoadStandardFont(m_index);
}

CStandardFontBase::~CStandardFontBase() = default;

Tsl::CPtr<IFontUnicodeTranslator> CStandardFontBase::CreateBuiltInTranslator()
{
    return Tsl::MakeObject<CStandardCodePageUnicodeTranslator>(BuiltInTable(m_index));
}

// A width of -1 means that the code shows nothing measurable: two-byte codes and the no-code value
// get it here, one-byte codes may get it from MeasureCode.
double CStandardFontBase::GetCodeWidth(CFontCode code)
{
    if (code.TwoByte || code.Value == CFontCode::NoCodeValue)
        return -1.0;
    return m_widths.Get(static_cast<std::uint8_t>(code.Value & 0xFF));
}

std::int32_t CStandardFontBase::GetGlyphRecordCount()
{
    return static_cast<std::int32_t>(m_widths.GetRecords(Translator()).GetSize());
}

CGlyphRecord CStandardFontBase::GetGlyphRecord(std::int32_t index)
{
    // The count comes from the same record list that is indexed below, so valid indexes run from 0
    // to the count less one and an empty list has none.
    TSL_CHECK_INTERNAL(index >= 0 && index < GetGlyphRecordCount());
    return m_widths.GetRecords(Translator())[static_cast<std::size_t>(index)];
}

// Hands over the measuring callback without measuring anything yet. The callback keeps a bare this
// pointer; the table that stores it is a member of the same object.
void CStandardFontBase::LoadWidths()
{
    // The dictionary's /FirstChar, /LastChar, /Widths and /MissingWidth are not read: the
    // standard font's own advances are the widths.
    m_widths.MeasureOnFirstNeed([this](std::uint8_t code) { return MeasureCode(code); });
}

// Gives one of three answers: -1 for a code without a single character, 600 for a character whose
// glyph cannot be measured, and otherwise the advance the outside font reports.
double CStandardFontBase::MeasureCode(std::uint8_t code)
{
    Fonts::CGlyphMetrics metrics;
    switch (MeasureCodeInFont(*m_standardFont, code, metrics)) {
    case TCodeMeasure::NoSingleCharacter:
        return -1.0;
    case TCodeMeasure::Unmeasured:
        return UnmeasuredWidth;
    case TCodeMeasure::Measured:
        break;
    }
    return metrics.horizontalAdvance;
}

Tsl::CPtr<IPdfFontMetrics> CStandardFontBase::CreateMetrics()
{
    Tsl::CPtr<CPdfFontMetrics> metrics(new CPdfFontMetrics(m_standardFont.Get(), 0));
    AT::IFontDict* dictionary = GetFontDictionary();
    // The dictionary may be null here, in which case the collection is chosen without a document.
    Quillon::CDocument* document = dictionary ? dictionary->GetDocument() : nullptr;
    // The installed font of the name is looked up when its fields are first read.
    if (Tsl::CPtr<Fonts::IFontCollection> collection = NameLookupCollection(document)) {
        // The callback runs later, so it captures the collection pointer, the name and the flags
        // by value and does not touch this font. The flags are therefore those of the moment the
        // metrics are created.
        metrics->SetLateNameLookup(CPdfFontMetrics::LNF_NORMALIZED_NAME | CPdfFontMetrics::LNF_AVAILABLE,
                                   [collection, name = m_baseFont, flags = GetDescriptorFlags()](CPdfFontMetrics& late) {
                                       CFontNameAnswer answer;
                                       // When the name is not found, both late fields keep the
                                       // values they had.
                                       if (!FindFontInCollection(*collection, name, flags, answer))
                                           return;
                                       late.SetNormalizedName(answer.FontName);
                                       // An answer can carry a name and still no font, which
                                       // counts as not available.
                                       late.SetFontAvailable(answer.Font ? 1 : 0);
                                   });
    }
    return metrics;
}

// Pure standard fonts

CPureStandardType1Font::CPureStandardType1Font(const Tsl::CString& baseFont, Tsl::IObject* fontServices,
                                               AT::IType1FontDict* dictionary)
    : CStandardFontBase(dictionary, baseFont), m_fontServices(fontServices)
{
}

CPureStandardType1Font::~CPureStandardType1Font() = default;

// Decides whether one shared object can serve the dictionary, so whatever would make two
// dictionaries of the same name differ rules it out, apart from the encoding name.
bool CPureStandardType1Font::IsPureStandardFont(AT::IType1FontDict& dictionary)
{
    if (!CStandardType1Font::IsStandardFontName(dictionary.GetBaseFont()))
        return false;
    auto& item = *Tsl::CheckedCast<AT::CTypifiedItem>(&dictionary);
    // A /Widths array without elements does not disqualify the dictionary, since the test is on
    // the count.
    if (item.HasKey(Tsl::CString("FontDescriptor")) || dictionary.GetWidthsCount() > 0 || dictionary.HasToUnicode())
        return false;
    // A missing /Encoding passes just as a name does. A dictionary could hold /Differences, which
    // CreateUnicodeTranslator of this class does not read.
    return item.GetValueKind(Tsl::CString("Encoding")) != Quillon::PdfValueDictionary;
}

Tsl::CPtr<AT::IEmbeddedFontStreamDict> CPureStandardType1Font::GetEmbeddedFontStream() { return nullptr; }

Tsl::CPtr<IFontUnicodeTranslator> CPureStandardType1Font::CreateUnicodeTranslator()
{
    // The dictionaries that share the object have the same /Encoding name (the font set
    // shares by name and encoding): a text font takes its codes through that encoding,
    // and the built-in one for the codes it leaves out. The symbolic fonts keep their own.
    Tsl::CPtr<CChainUnicodeTranslator> chain = Tsl::MakeObject<CChainUnicodeTranslator>();
    const Tsl::CPtr<AT::ISimpleFontDict> simple = GetFontDictionary()->AsSimpleFontDict();
    const Quillon::TBaseEncoding encoding = simple ? simple->GetEncodingAsName() : Quillon::BaseEncoding_NotInTable;
    // Symbol with a named encoding such as WinAnsiEncoding fails the table comparison, so its
    // codes keep their symbol meanings.
    if (encoding != Quillon::BaseEncoding_NotInTable && BuiltInTable(GetStandardIndex()) == StandardCodeTable)
        chain->Add(Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(nullptr, encoding));
    chain->Add(CreateBuiltInTranslator());
    return chain;
}

// Other standard fonts

CStandardType1Font::CStandardType1Font(AT::ISimpleFontDict* dictionary)
    : CStandardFontBase(dictionary, dictionary ? GetBaseFontName(*dictionary) : Tsl::CString()),
      m_dictionary(dictionary)
{
}

CStandardType1Font::~CStandardType1Font() = default;

std::int32_t CStandardType1Font::GetStandardFontIndex(const Tsl::CString& name)
{
    // The namespace has to be spelled out: an unqualified call would find this member itself and
    // recurse without end.
    return PdfFonts::GetStandardFontIndex(name);
}

Tsl::CString CStandardType1Font::GetBaseFontName(AT::IFontDict& dictionary)
{
    Tsl::CString name;
    // The name is reset on failure so that nothing a failed read may have left in it gets out.
    if (!Tsl::CheckedCast<AT::CTypifiedItem>(&dictionary)->GetName(BaseFontKey, name))
        name = Tsl::CString();
    return name;
}

bool CStandardType1Font::IsEmbedded()
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    return descriptor && descriptor->HasFontFile();
}

Tsl::CPtr<AT::IEmbeddedFontStreamDict> CStandardType1Font::GetEmbeddedFontStream()
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    if (!descriptor || !descriptor->HasFontFile())
        return nullptr;
    return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(descriptor->GetFontFile().Get());
}

std::int32_t CStandardType1Font::GetDescriptorFlags()
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m_dictionary->GetFontDescriptor();
    // Without a descriptor the answer is 0, the same as the base class gives.
    return descriptor ? static_cast<std::int32_t>(descriptor->GetFlags()) : 0;
}

Tsl::CPtr<IFontUnicodeTranslator> CStandardType1Font::CreateUnicodeTranslator()
{
    // The encoding, then the font's built-in one; /ToUnicode before both,
    // where a code it maps to no character has none.
    Tsl::CPtr<CChainUnicodeTranslator> chain = Tsl::MakeObject<CChainUnicodeTranslator>();
    // Either of the two may be missing. A dictionary with /Differences but no base encoding still
    // enters the branch below through the first test.
    const Tsl::CPtr<AT::IEncodingDict> encodingDict = m_dictionary->GetEncodingAsDict();
    const Quillon::TBaseEncoding baseEncoding = m_dictionary->GetEncodingAsName();
    if (encodingDict || baseEncoding != Quillon::BaseEncoding_NotInTable) {
        // /Differences without a base go over the font's built-in encoding;
        // the glyph names of ZapfDingbats are its dingbats.
        CImplicitEncodingBase implicitBase;
        // For Symbol with only /Differences, a code that they leave out is thus looked up in the
        // symbol table, not in the standard one.
        implicitBase.Table = BuiltInTable(GetStandardIndex());
        implicitBase.Dingbats = implicitBase.Table == ZapfDingbatsCodeTable;
        chain->Add(Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(encodingDict.Get(), baseEncoding,
                                                                                implicitBase));
    }
    // Added unconditionally, so the chain has at least one member even when the dictionary has no
    // /Encoding.
    chain->Add(CreateBuiltInTranslator());
    // The chain goes in as the fallback and comes back unchanged when the dictionary has no usable
    // /ToUnicode.
    return CreateToUnicodeTranslator(*m_dictionary, chain);
}

} // namespace PdfFonts
