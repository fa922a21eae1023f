/*
 * Writes a font's program and descriptor entries into the PDF, and writes the program again once
 * more glyphs have been used. WriteFontProgram chooses a path by the kind of the font data; each
 * path fills a CStreamWriteObject, commits it to the stream of the font file object, and returns
 * the name that goes into the descriptor. The metrics are written on the first successful call
 * only. A font that is not embedded gets just the descriptor entries, with its name outside the
 * file.
 */
#include "Fonts/PhysicalFontWriter.h"

#include "Fonts/IFontServices.h"
#include "Fonts/PFBFileParser.h"
#include "Fonts/Utf16.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Registry.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile1Object.h"
#include "Typified.FontFile2Object.h"
#include "Typified.FontFile3Object.h"

#include <set>
#include <string>

namespace PdfFonts {
namespace {

// The characters of the used glyphs: one for each glyph that shows a single character.
Tsl::CArray<char32_t> UsedCharacters(const Tsl::CArray<CGlyphInfo>& glyphs)
{
    Tsl::CArray<char32_t> characters;
    for (const CGlyphInfo& glyph : glyphs) {
        const std::u16string& text = glyph.Text.Std();
        // Character and Text are looked at separately, so one glyph may add two entries, and the
        // result may hold duplicates. A ligature with the text "fi" and no Character adds nothing,
        // since its first character is one unit long and the text is two.
        if (glyph.Character != 0)
            characters.Add(glyph.Character);
        if (!text.empty() && Fonts::CharacterLength(text) == text.size())
            characters.Add(Fonts::FirstCharacter(text));
    }
    return characters;
}

bool IsSfnt(const Fonts::IFontData& data)
{
    // Twelve bytes is the length of the sfnt header; anything shorter cannot be such a file. The
    // signatures accepted are version 1.0, "OTTO" and "true".
    if (data.GetSize() < 12)
        return false;
    const unsigned char* p = data.GetBytes();
    return (p[0] == 0 && p[1] == 1 && p[2] == 0 && p[3] == 0) ||
           (p[0] == 'O' && p[1] == 'T' && p[2] == 'T' && p[3] == 'O') ||
           (p[0] == 't' && p[1] == 'r' && p[2] == 'u' && p[3] == 'e');
}

} // namespace

bool IsCidKeyedCff(const unsigned char* bytes, std::size_t size)
{
    // Header, then the Name INDEX and the Top DICT INDEX; a CID-keyed font's top
    // dictionary starts with the ROS operator (12 30).
    if (size < 4)
        return false;
    // The third byte of a CFF header gives the header's own size, and so the place of the Name
    // INDEX.
    std::size_t at = bytes[2];
    // Moves from past one INDEX and, on request, reports where its first entry starts and ends. On
    // failure from stays where it was. Each read comes after a check against size, so a cut-off
    // table answers false.
    const auto skipIndex = [&](std::size_t& from, std::size_t* firstStart, std::size_t* firstEnd) {
        if (from + 2 > size)
            return false;
        const std::size_t count = (std::size_t(bytes[from]) << 8) | bytes[from + 1];
        if (count == 0) {
            from += 2;
            // An empty INDEX is just its two-byte count. That is acceptable when skipping, but not
            // when the caller wants the first entry.
            return firstStart == nullptr;
        }
        if (from + 3 > size)
            return false;
        const std::size_t offSize = bytes[from + 2];
        if (offSize < 1 || offSize > 4)
            return false;
        const std::size_t offsets = from + 3;
        // Must come before the first call of offset, which reads the array without a check of its
        // own.
        if (offsets + (count + 1) * offSize > size)
            return false;
        const auto offset = [&](std::size_t index) {
            std::size_t value = 0;
            for (std::size_t k = 0; k < offSize; ++k)
                value = (value << 8) | bytes[offsets + index * offSize + k];
            return value;
        };
        // CFF offsets count from the byte before the data, hence the -1. With from 4, one entry
        // and one-byte offsets, the offset array is bytes 7 and 8, data is 8, and the usual first
        // offset 1 leads to byte 9.
        const std::size_t data = offsets + (count + 1) * offSize - 1;
        if (firstStart) {
            *firstStart = data + offset(0);
            *firstEnd = data + offset(1);
        }
        const std::size_t end = data + offset(count);
        if (end > size)
            return false;
        from = end;
        return true;
    };
    std::size_t start = 0, end = 0;
    // The start and end of the first entry come straight from the file and are checked only here.
    // The loop below relies on end lying within size.
    if (!skipIndex(at, nullptr, nullptr) || !skipIndex(at, &start, &end) || start > end || end > size)
        return false;
    for (std::size_t p = start; p + 1 < end;) {
        const unsigned char b = bytes[p];
        // Tested before the range of one-byte operators, which includes 12.
        if (b == 12)
            return bytes[p + 1] == 30;
        if (b <= 21)
            return false; // the first operator is not ROS
        // Steps over the operands in front of the first operator; the first byte of a number tells
        // its length. For F8 1B F8 1C 8B 0C 1E the steps are 2, 2 and 1 bytes, then 12 is met with
        // 30 behind it, and the font is CID-keyed.
        if (b == 28)
            p += 3;
        else if (b == 29)
            p += 5;
        else if (b == 30) {
            // A real number is packed two digits to a byte and ends at the first half-byte F, so
            // its length is known only by scanning.
            ++p;
            while (p < end && (bytes[p] & 0x0F) != 0x0F && (bytes[p] >> 4) != 0x0F)
                ++p;
            ++p;
        } else if (b >= 247 && b <= 254)
            p += 2;
        else
            ++p;
    }
    return false;
}

CStreamWriteObject::CStreamWriteObject(Quillon::AutoTypified::ITypifiedStream* stream) : m_stream(stream)
{
    TSL_CHECK_INTERNAL(stream != nullptr);
}

CStreamWriteObject::~CStreamWriteObject() = default;

int CStreamWriteObject::Write(const unsigned char* bytes, int count)
{
    if (count <= 0 || bytes == nullptr)
        return 0;
    // The bytes are only gathered here. If the producer fails halfway, the stream still has its
    // former contents.
    m_bytes.Append(bytes, static_cast<std::size_t>(count));
    return count;
}

void CStreamWriteObject::Commit()
{
    // The stream takes a 32-bit signed count. The check comes before the stream is emptied, so a
    // program that is too large does not destroy the old one.
    TSL_CHECK_INTERNAL(m_bytes.GetSize() <= 0x7FFFFFFFu);
    // Without this, a program shorter than the one written before would keep the old tail.
    m_stream->SetLength(0);
    m_stream->SetPosition(0);
    m_stream->Write(m_bytes.GetData(), static_cast<std::int32_t>(m_bytes.GetSize()));
}

CPhysicalFontWriter::CPhysicalFontWriter(CPhysicalFont* physicalFont,
                                         Quillon::AutoTypified::IFontDescriptorDict* fontDescriptor)
    : m_physicalFont(physicalFont), m_fontDescriptor(fontDescriptor)
{
    TSL_CHECK_INTERNAL(physicalFont != nullptr && fontDescriptor != nullptr);
}

CPhysicalFontWriter::~CPhysicalFontWriter() = default;

bool CPhysicalFontWriter::WriteFontProgram()
{
    const std::int32_t count = static_cast<std::int32_t>(m_physicalFont->GetUsedGlyphs().GetSize());
    // The list of used glyphs only grows and holds each glyph once, so an equal count means the
    // same glyphs and nothing new to write.
    if (m_written && count == m_writtenGlyphCount)
        return false;
    if (m_physicalFont->IsEmbedded()) {
        Tsl::CPtr<Fonts::IFontData> data = m_physicalFont->GetFont().GetFontData();
        TSL_CHECK_INTERNAL(data != nullptr);
        Tsl::CString name;
        switch (data->GetDataKind()) {
        case Fonts::FDK_TRUETYPE:
            name = WriteTrueType(*data);
            break;
        case Fonts::FDK_CFF:
            name = WriteCff(*data);
            break;
        case Fonts::FDK_TYPE1:
            name = WriteType1(*data);
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
        // For a subset the name carries a tag made from the used glyphs, so it has to be set again
        // whenever the program is.
        m_fontDescriptor->SetFontName(name);
    }
    // The metrics describe the whole font and do not depend on the glyphs used, so later calls
    // skip them.
    if (!m_written)
        WriteMetrics();
    // Kept only now: a write that failed is tried again at the next call.
    m_writtenGlyphCount = count;
    m_written = true;
    return true;
}

Tsl::CString CPhysicalFontWriter::WriteTrueType(Fonts::IFontData& data)
{
    Tsl::CPtr<Fonts::IFontServices> services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Tsl::CPtr<Fonts::ITrueTypeSubsetter> subsetter;
    services->CreateTrueTypeSubsetter(subsetter, data);
    TSL_CHECK_INTERNAL(subsetter != nullptr);
    // The subsetter gets the glyphs to keep in ascending order, and with them the characters that
    // the single-character glyphs show.
    subsetter->SetUsedGlyphs(m_physicalFont->GetUsedGlyphSet().GetGlyphs(),
                             UsedCharacters(m_physicalFont->GetUsedGlyphs()));
    Tsl::CPtr<Fonts::IGlyphRemapping> result = subsetter->GetResult();
    Tsl::CPtr<Quillon::AutoTypified::IFontFile2Object> file = m_fontDescriptor->GetOrCreateFontFile2(true);
    Tsl::CPtr<CStreamWriteObject> target(new CStreamWriteObject(file->GetStream().Get()));
    const Tsl::CString name = m_physicalFont->GetSubsetFontName();
    const int length = subsetter->Write(*target);
    target->Commit();
    file->SetLength1(length);
    // Stored only after the commit, so a failed write leaves the remapping of the previous program
    // in place.
    m_subsetterResult = result;
    return name;
}

Tsl::CString CPhysicalFontWriter::WriteCff(Fonts::IFontData& data)
{
    // The CFF of an OpenType program is shown by a CIDFontType0 (its cluster codes every
    // glyph by its CID): a subset that keeps each glyph at its index, so that the CIDs in
    // the content still select their glyphs.
    if (IsSfnt(data) && m_physicalFont->GetFont().GetFontType() != Fonts::FT_TYPE1)
        return WriteCffSubset(data);
    // A bare CFF program is shown by a simple font: whole.
    Tsl::CArray<unsigned char> table;
    data.GetTable(0, table);
    // No table, no program: an empty /FontFile3 would make the font unreadable.
    if (table.IsEmpty())
        Tsl::GenerateCheck(Quillon::ERR_QUILLON_UNSUPPORTED_FONT, m_physicalFont->GetFont().GetPostScriptName());
    Tsl::CPtr<Quillon::AutoTypified::IFontFile3Object> file = m_fontDescriptor->GetOrCreateFontFile3(true);
    Tsl::CPtr<CStreamWriteObject> target(new CStreamWriteObject(file->GetStream().Get()));
    target->Write(table.GetData(), static_cast<int>(table.GetSize()));
    target->Commit();
    // A name-keyed program is a Type 1 equivalent; only a CID-keyed one is CIDFontType0C.
    file->SetSubtype(IsCidKeyedCff(table.GetData(), table.GetSize())
                         ? Quillon::EmbeddedFontStreamDictSubtype_CIDFontType0C
                         : Quillon::EmbeddedFontStreamDictSubtype_Type1C);
    // The program is not a subset, so its name gets no tag.
    return m_physicalFont->GetPostScriptName();
}

Tsl::CString CPhysicalFontWriter::WriteCffSubset(Fonts::IFontData& data)
{
    Tsl::CPtr<Fonts::IFontServices> services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Tsl::CPtr<Fonts::ITrueTypeSubsetter> subsetter;
    services->CreateTrueTypeSubsetter(subsetter, data);
    TSL_CHECK_INTERNAL(subsetter != nullptr);
    subsetter->SetRetainGlyphIndexes(true);
    // Only the CFF table is written from this subset, so no characters are passed along.
    subsetter->SetUsedGlyphs(m_physicalFont->GetUsedGlyphSet().GetGlyphs(), {});
    Tsl::CArray<unsigned char> table;
    // A program without its CFF table cannot be embedded: nothing is made of it.
    if (!data.GetTable(Fonts::MakeTableTag("CFF "), table) || table.IsEmpty())
        Tsl::GenerateCheck(Quillon::ERR_QUILLON_UNSUPPORTED_FONT, m_physicalFont->GetFont().GetPostScriptName());
    Tsl::CPtr<Quillon::AutoTypified::IFontFile3Object> file = m_fontDescriptor->GetOrCreateFontFile3(true);
    Tsl::CPtr<CStreamWriteObject> target(new CStreamWriteObject(file->GetStream().Get()));
    subsetter->WriteTable(Fonts::MakeTableTag("CFF "), *target);
    target->Commit();
    file->SetSubtype(Quillon::EmbeddedFontStreamDictSubtype_CIDFontType0C);
    // No remapping: the glyphs keep their indexes.
    m_subsetterResult = nullptr;
    return m_physicalFont->GetSubsetFontName();
}

Tsl::CString CPhysicalFontWriter::WriteType1(Fonts::IFontData& data)
{
    Tsl::CArray<unsigned char> program;
    TSL_CHECK_INTERNAL(data.GetTable(0, program));
    Tsl::CPtr<Quillon::CPFBFileParser> parser(
        new Quillon::CPFBFileParser(program, m_physicalFont->GetFont().GetName(0x409)));
    parser->ParseProgram();
    // A Type 1 program finds its glyphs by name: it keeps every glyph the encodings written
    // name, whatever characters they show.
    Tsl::CPtr<Glyphmere::IPostscriptNames> glyphNames =
        Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
    std::set<std::string> names;
    for (const CGlyphInfo& glyph : m_physicalFont->GetUsedGlyphs()) {
        // Character wins when it is given; otherwise the front of the text serves, so an "fi"
        // ligature is looked up under "f". For a font whose glyphs are found by name,
        // GetEncodedGlyphName still prefers the ligature's own name.
        const char32_t character = glyph.Character != 0 ? glyph.Character : Fonts::FirstCharacter(glyph.Text.Std());
        const Tsl::CString name = m_physicalFont->GetEncodedGlyphName(glyph.Glyph, character, *glyphNames);
        // The parser is given names as PostScript literals, such as "/A". The set drops repeats,
        // as when two glyphs fall back to the same listed name.
        if (!name.Std().empty())
            names.insert("/" + name.Std());
    }
    // With no names collected, the program is written whole.
    if (!names.empty())
        parser->SubsetByNames(names);
    // Taken from the parsed program and not from GetPostScriptName, so the descriptor carries the
    // name the parser reports for the bytes written below.
    const Tsl::CString name = parser->GetFontName();
    Tsl::CPtr<Quillon::AutoTypified::IFontFile1Object> file = m_fontDescriptor->GetOrCreateFontFile(true);
    Tsl::CPtr<CStreamWriteObject> target(new CStreamWriteObject(file->GetStream().Get()));
    Tsl::CArray<std::int32_t> lengths;
    parser->WriteSegments(*target, lengths);
    // A Type 1 program has three parts: clear text, the encrypted portion and the closing zeros. A
    // reader needs the length of each to find where the next begins, so the order of lengths must
    // match Length1 to Length3.
    TSL_CHECK_INTERNAL(lengths.GetSize() == 3);
    target->Commit();
    file->SetLength1(lengths[0]);
    file->SetLength2(lengths[1]);
    file->SetLength3(lengths[2]);
    return name;
}

void CPhysicalFontWriter::WriteMetrics()
{
    Tsl::CPtr<IPdfFontMetrics> metrics = m_physicalFont->CreateMetrics();
    Fonts::CFaceMetrics face;
    m_physicalFont->GetFont().GetFaceMetrics(face);
    m_fontDescriptor->SetFlags(metrics->GetFlags());
    m_fontDescriptor->SetFontBBox(metrics->GetFontBBox());
    // The font's own slant: an upright font has 0.
    m_fontDescriptor->SetItalicAngle(face.italicAngle);
    // The metrics tell only bold from not bold, so the weight is one of two values.
    m_fontDescriptor->SetFontWeight(metrics->IsBold() ? 700.0 : 400.0);
    m_fontDescriptor->SetAscent(metrics->GetAscent());
    m_fontDescriptor->SetDescent(metrics->GetDescent());
    m_fontDescriptor->SetCapHeight(metrics->GetCapHeight());
    m_fontDescriptor->SetXHeight(metrics->GetXHeight());
    m_fontDescriptor->SetStemV(metrics->GetStemV());
    m_fontDescriptor->SetStemH(metrics->GetStemH());
    // An embedded font already has its name from WriteFontProgram, and setting it here would
    // overwrite the subset tag. Without a program, a reader has only this name to choose a font
    // by.
    if (!m_physicalFont->IsEmbedded())
        m_fontDescriptor->SetFontName(m_physicalFont->GetNameOutsideFile());
}

} // namespace PdfFonts
