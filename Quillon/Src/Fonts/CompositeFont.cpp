#include "Fonts/CompositeFont.h"

#include "Base/QuillonMessages.h"

#include "Fonts/FontOpener.h"
#include "Fonts/OutsideFont.h"
#include "Fonts/PdfCMap.h"
#include "Fonts/PredefinedCMapUnicodeTranslator.h"
#include "Fonts/ToUnicodeUnicodeTranslator.h"
#include "Fonts/UnicodeCMapObject.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Typified.CIDFontDict.h"
#include "Typified.CIDSystemInfoDict.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile1Object.h"
#include "Typified.FontFile2Object.h"
#include "Typified.FontFile3Object.h"
#include "Typified.Type0FontDict.h"
#include "Typified/GlyphMetrics.h"

#include "Fonts/IFont.h"
#include "Quillon/Metadata.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <vector>

namespace PdfFonts {

namespace AT = Quillon::AutoTypified;

namespace {

const Tsl::CMessage MSG_QUILLON_UNKNOWN_ENCODING_CMAP("MSG_QUILLON_UNKNOWN_ENCODING_CMAP");
const Tsl::CMessage MSG_QUILLON_UNMAPPED_GLYPH("MSG_QUILLON_UNMAPPED_GLYPH");
// An embedded encoding CMap whose program is damaged part way: the codes it
// mapped before the damage keep their CIDs.
const Tsl::CMessage MSG_QUILLON_DAMAGED_ENCODING_CMAP("MSG_QUILLON_DAMAGED_ENCODING_CMAP");
// A /CIDToGIDMap stream that does not read (or not as two bytes a CID): the
// CIDs are their own glyphs.
const Tsl::CMessage MSG_QUILLON_UNREADABLE_CIDTOGIDMAP("MSG_QUILLON_UNREADABLE_CIDTOGIDMAP");
// A /W or /W2 array that is malformed: the widths read before the damage
// stay, the other CIDs take the default width.
const Tsl::CMessage MSG_QUILLON_UNREADABLE_WIDTHS("MSG_QUILLON_UNREADABLE_WIDTHS");

// The longest /CIDToGIDMap read: two bytes for each of the 65536 CIDs.
constexpr std::int64_t MaxGlyphMapBytes = 2 * (std::int64_t(CCompositeFont::MaxCID) + 1);
// The longest embedded CMap program read.
constexpr std::int64_t MaxEmbeddedCMapBytes = Quillon::CPdfCMap::MaxSourceBytes;

void Warn(AT::ITypifiedItem& item, const Tsl::CMessage& message)
{
    if (Quillon::CDocument* document = item.GetDocument())
        document->Warning(message, Quillon::ERR_QUILLON_INVALID_FILE);
}

// The decoded data of a typed stream, at most `limit` bytes; false when it
// has no data part or its data are longer.
bool ReadStreamData(AT::ITypifiedStream& stream, std::int64_t limit, Quillon::CByteArray& data)
{
    auto* part = dynamic_cast<Quillon::CPdfObjectStream*>(stream.GetStream());
    if (!part)
        return false;
    try {
        part->ReadDecodedData(data, limit);
    } catch (Tsl::CCheckException* e) {
        // Longer than the limit: the same as malformed data. Other errors of
        // decoding pass on.
        if (e->GetError() != Quillon::ERR_QUILLON_INVALID_FILE)
            throw;
        Tsl::CExceptionHolder holder(e);
        return false;
    }
    return true;
}

// The /ToUnicode CMap of a font, loaded.
Tsl::CPtr<Quillon::CUnicodeCMapObject> LoadToUnicode(AT::ITypifiedStream* stream)
{
    Tsl::CPtr<Quillon::CUnicodeCMapObject> cmap(new Quillon::CUnicodeCMapObject(stream));
    cmap->Load();
    return cmap;
}

} // namespace

CCompositeFont::CCompositeFont(AT::IType0FontDict* dictionary)
    : CPdfFontImpl(dictionary), m_type0(dictionary)
{
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    ReadEncodingCMap();
    DetermineWritingMode();
}

CCompositeFont::~CCompositeFont() = default;

void CCompositeFont::ReadEncodingCMap()
{
    if (m_type0->GetEncodingKind() == Quillon::PdfValueName) {
        const Tsl::CString name = m_type0->GetEncodingAsRawName();
        const Tsl::CPtr<Quillon::IPdfCMapCreator> creator =
            Tsl::CreateObject<Quillon::IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
        try {
            m_encodingCMap = creator->GetCMap(name);
        } catch (Tsl::CCheckException* e) {
            // A name of no CMap (or of one whose text does not read): the
            // codes are their own CIDs.
            Tsl::CExceptionHolder holder(e);
            m_encodingCMap = nullptr;
            Warn(*m_type0, MSG_QUILLON_UNKNOWN_ENCODING_CMAP);
        }
    } else if (const Tsl::CPtr<AT::ITypifiedStream> stream = m_type0->GetEncodingAsStream()) {
        // An embedded CMap: its codespace cuts the codes and its mappings
        // give the CIDs. A program without a codespace leaves identity.
        Quillon::CByteArray data;
        try {
            if (!ReadStreamData(*stream, MaxEmbeddedCMapBytes, data)) {
                // Data that does not decode, or too long to be a CMap.
                Warn(*m_type0, MSG_QUILLON_UNKNOWN_ENCODING_CMAP);
            } else if (data.GetSize() != 0) {
                const Tsl::CPtr<Quillon::IPdfCMapCreator> creator =
                    Tsl::CreateObject<Quillon::IPdfCMapCreator>(u"Quillon.IPdfCMapCreator");
                Tsl::CPtr<Quillon::CPdfCMap> cmap(new Quillon::CPdfCMap(Tsl::CString("embedded"), creator.Get()));
                if (!cmap->ParseEmbeddedProgram(data.GetData(), data.GetSize()))
                    Warn(*m_type0, MSG_QUILLON_DAMAGED_ENCODING_CMAP);
                m_vertical = cmap->IsVertical();
                if (!cmap->GetCodeSpaceRanges().empty() || cmap->GetParent()) {
                    m_embeddedCMap = cmap;
                    m_encodingCMap = cmap.Get();
                }
            }
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            m_embeddedCMap = nullptr;
            m_encodingCMap = nullptr;
            Warn(*m_type0, MSG_QUILLON_UNKNOWN_ENCODING_CMAP);
        }
    }
}

void CCompositeFont::DetermineWritingMode()
{
    // An embedded CMap's /WMode is read with its program. A predefined CMap
    // writes as its program says; without its program, the vertical names
    // of the encoding's own enumeration are vertical.
    if (m_type0->GetEncodingKind() != Quillon::PdfValueName)
        return;
    if (m_encodingCMap) {
        m_vertical = m_encodingCMap->IsVertical();
        return;
    }
    const std::int32_t encoding = m_type0->GetEncodingAsName();
    m_vertical = encoding >= Quillon::Type0FontDictEncoding_Identity_V &&
                 encoding <= Quillon::Type0FontDictEncoding_UniKS_UCS2_V;
}

Tsl::CPtr<Quillon::IDescendantFontObject> CCompositeFont::GetDescendantFont()
{
    // The one CIDFont of /DescendantFonts, wrapped as it stands: reading a
    // font makes no direct dictionary indirect. Another count, or an element
    // that is no dictionary, is no descendant.
    const Tsl::CPtr<AT::ICIDFontDict> cidFont = AT::GetDescendantFont(*m_type0);
    if (!cidFont)
        return nullptr;
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant =
        Tsl::CreateObject<Quillon::IDescendantFontObject>(u"Varnet.IDescendantFontObject");
    descendant->Attach(cidFont.Get());
    return descendant;
}

std::int32_t CCompositeFont::CodeToCID(CFontCode code)
{
    if (m_encodingCMap)
        return m_encodingCMap->CodeToCID(static_cast<std::int32_t>(code.Value));
    return static_cast<std::int32_t>(code.Value & 0xFFFF);
}

bool CCompositeFont::SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes)
{
    codes.RemoveAll();
    IFontUnicodeTranslator& translator = Translator();
    bool everyCodeHasText = true;
    const std::size_t count = bytes.GetSize();
    for (std::size_t i = 0; i < count;) {
        CFontCode code;
        if (m_encodingCMap) {
            std::int32_t value = 0;
            bool inCodeSpace = false;
            std::size_t length = m_encodingCMap->ReadCode(bytes.GetData() + i, count - i, value, inCodeSpace);
            if (length == 0)
                length = 1;
            code = CFontCode::OfByteCount(static_cast<std::uint32_t>(value), static_cast<int>(length));
            i += length;
        } else {
            // Without a CMap every code takes two bytes; an odd last byte is
            // a code of its own.
            if (i + 1 < count) {
                code = CFontCode(static_cast<std::uint16_t>(bytes[i] * 256 + bytes[i + 1]), true);
                i += 2;
            } else {
                code = CFontCode(bytes[i], true);
                ++i;
            }
        }
        codes.Add(code);
        if (translator.CodeToUnicode(code).IsEmpty())
            everyCodeHasText = false;
    }
    return everyCodeHasText;
}

bool CCompositeFont::IsTextOnly()
{
    // No CIDFont, but a /ToUnicode: readers show the text in a font of their
    // own, with the default widths.
    return !AT::GetDescendantFont(*m_type0) && m_type0->GetToUnicode();
}

void CCompositeFont::LoadWidths()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant) {
        if (IsTextOnly())
            m_defaultWidth = DefaultWidth;
        else
            SetUnusable();
        return;
    }
    if (m_vertical) {
        std::int32_t vy = 0;
        std::int32_t advance = 0;
        descendant->GetDW2(vy, advance);
        m_defaultWidth = advance;
        if (!descendant->ReadW2(m_widthRanges))
            Warn(*m_type0, MSG_QUILLON_UNREADABLE_WIDTHS);
    } else {
        const std::int64_t width = descendant->GetDW();
        m_defaultWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
        if (!descendant->ReadW(m_widthRanges))
            Warn(*m_type0, MSG_QUILLON_UNREADABLE_WIDTHS);
    }
    // CIDs are 16-bit values: a range is cut to 0..65535, one wholly outside
    // is dropped.
    Tsl::CArray<CWidthRecord> kept;
    for (CWidthRecord record : m_widthRanges) {
        if (record.Last < record.First || record.Last < 0 || record.First > MaxCID)
            continue;
        record.First = std::max(record.First, 0);
        record.Last = std::min(record.Last, MaxCID);
        kept.Add(record);
    }
    BuildWidthRuns(kept);
    // Sorted by first CID, ranges with the same first CID in array order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CWidthRecord& a, const CWidthRecord& b) { return a.First < b.First; });
    m_widthRanges = std::move(kept);
    if (m_widthRanges.GetSize() == 0 && m_defaultWidth == -1)
        m_widthsFromProgram = true;
    BuildGlyphRecords();
}

void CCompositeFont::BuildWidthRuns(const Tsl::CArray<CWidthRecord>& inArrayOrder)
{
    m_widthRuns.RemoveAll();
    if (inArrayOrder.GetSize() == 0)
        return;
    // The ranges are laid down from the last to the first, each on the CIDs no
    // later range took; `next` skips the CIDs taken, so every CID is taken once
    // however many ranges cover it. The tables span only the CIDs the ranges
    // cover, from the lowest to the highest (ranges are within 0..MaxCID).
    std::int32_t lowest = MaxCID;
    std::int32_t highest = 0;
    for (const CWidthRecord& range : inArrayOrder) {
        lowest = std::min(lowest, range.First);
        highest = std::max(highest, range.Last);
    }
    const auto at = [lowest](std::int32_t cid) { return static_cast<std::size_t>(cid - lowest); };
    const std::size_t span = static_cast<std::size_t>(highest - lowest) + 1;
    std::vector<std::int32_t> next(span + 1);
    for (std::size_t i = 0; i < next.size(); ++i)
        next[i] = lowest + static_cast<std::int32_t>(i);
    const auto find = [&](std::int32_t cid) {
        while (next[at(cid)] != cid) {
            next[at(cid)] = next[at(next[at(cid)])];
            cid = next[at(cid)];
        }
        return cid;
    };
    std::vector<std::int32_t> widths(span, 0);
    std::vector<bool> covered(span, false);
    for (std::size_t k = inArrayOrder.GetSize(); k-- > 0;) {
        const CWidthRecord& range = inArrayOrder[k];
        for (std::int32_t cid = find(range.First); cid <= range.Last; cid = find(cid)) {
            widths[at(cid)] = range.Width;
            covered[at(cid)] = true;
            next[at(cid)] = cid + 1;
        }
    }
    for (std::int32_t cid = lowest; cid <= highest; ++cid) {
        if (!covered[at(cid)])
            continue;
        const std::int32_t width = widths[at(cid)];
        if (m_widthRuns.GetSize() != 0) {
            CWidthRecord& last = m_widthRuns[m_widthRuns.GetSize() - 1];
            if (last.Last == cid - 1 && last.Width == width) {
                last.Last = cid;
                continue;
            }
        }
        m_widthRuns.Add(CWidthRecord{cid, cid, width, 0, 0});
    }
}

double CCompositeFont::GetCodeWidth(CFontCode code)
{
    return GetCIDWidth(CodeToCID(code));
}

double CCompositeFont::GetCIDWidth(std::int32_t cid)
{
    if (m_widthsFromProgram) {
        const Tsl::CPtr<Fonts::IFont> font = GetPhysicalFont();
        if (!font || cid < 0)
            return 0.0;
        const std::int32_t glyph = CIDToGlyph(cid);
        Fonts::CGlyphMetrics metrics;
        if (!GetGlyphMetricsSafe(*font, glyph, metrics))
            return 0.0;
        return ToThousandths(metrics.horizontalAdvance, metrics.unitsPerEm);
    }
    // The run that holds the CID: runs do not overlap and are in CID order.
    const auto upper = std::upper_bound(m_widthRuns.begin(), m_widthRuns.end(), cid,
                                        [](std::int32_t value, const CWidthRecord& r) { return value < r.First; });
    if (upper != m_widthRuns.begin() && (upper - 1)->Last >= cid)
        return (upper - 1)->Width;
    return m_defaultWidth;
}

std::int32_t CCompositeFont::CIDToGlyph(std::int32_t cid)
{
    if (!m_glyphMapRead) {
        m_glyphMapRead = true;
        m_hasGlyphMap = ReadCIDToGIDMap(m_glyphMap);
    }
    if (!m_hasGlyphMap)
        return cid;
    const auto found = m_glyphMap.find(cid);
    return found == m_glyphMap.end() ? 0 : found->second;
}

std::int32_t CCompositeFont::GetGlyphRecordCount()
{
    return static_cast<std::int32_t>(m_glyphRecords.GetSize());
}

CGlyphRecord CCompositeFont::GetGlyphRecord(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetGlyphRecordCount());
    return m_glyphRecords[static_cast<std::size_t>(index)];
}

void CCompositeFont::BuildGlyphRecords()
{
    if (m_glyphRecords.GetSize() != 0)
        return;
    IFontUnicodeTranslator* translator = GetTranslatorIfAny();
    if (!translator)
        return;
    // Each CID of the width runs once (they do not overlap).
    for (const CWidthRecord& run : m_widthRuns) {
        for (std::int32_t cid = run.First; cid <= run.Last; ++cid)
            AddWidthRecord(m_glyphRecords, *translator, CFontCode(static_cast<std::uint16_t>(cid & 0xFFFF), true),
                           run.Width);
    }
}

void CCompositeFont::GetEncodingAndCollection(Tsl::CString& encoding, Tsl::CString& registry, Tsl::CString& ordering)
{
    encoding = m_type0->GetEncodingKind() == Quillon::PdfValueName ? m_type0->GetEncodingAsRawName() : Tsl::CString();
    registry = Tsl::CString();
    ordering = Tsl::CString();
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant)
        return;
    if (const Tsl::CPtr<AT::ICIDSystemInfoDict> info = descendant->GetCIDSystemInfo()) {
        registry = info->GetRegistry();
        ordering = info->GetOrdering();
    }
}

Tsl::CPtr<IFontUnicodeTranslator> CCompositeFont::CreateUnicodeTranslator()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant && !IsTextOnly()) {
        SetUnusable();
        return nullptr;
    }
    // /ToUnicode first, as the format says, and for the codes it lacks the
    // collection's UCS2 CMap when the encoding CMap (predefined or embedded)
    // belongs to a known collection. A /ToUnicode that does not read, or
    // that maps nothing, leaves the collection's CMap alone.
    Tsl::CString encoding;
    Tsl::CString registry;
    Tsl::CString ordering;
    GetEncodingAndCollection(encoding, registry, ordering);
    Tsl::CPtr<IFontUnicodeTranslator> collection;
    if (m_embeddedCMap)
        collection = CPredefinedCMapUnicodeTranslator::CreateForEmbeddedCMap(m_embeddedCMap.Get(), registry, ordering);
    else if (m_encodingCMap)
        collection = CPredefinedCMapUnicodeTranslator::CreateTranslator(encoding, registry, ordering);
    if (Tsl::CPtr<IFontUnicodeTranslator> toUnicode = CreateToUnicodeTranslator(*m_type0, collection))
        return toUnicode;
    if (collection)
        return collection;
    return Tsl::CPtr<IFontUnicodeTranslator>(new CChainUnicodeTranslator());
}

Tsl::CPtr<IPdfFontMetrics> CCompositeFont::CreateMetrics()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant && !IsTextOnly()) {
        SetUnusable();
        return nullptr;
    }
    // Without a descriptor (as CJK fonts over a predefined CMap often come)
    // readers put a font of their own in its place: the metrics of nothing,
    // which the mend gives the usual ascent and descent, keep the font and
    // its text; its widths are those of /W and /DW.
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = descendant ? descendant->GetFontDescriptor() : nullptr;
    Tsl::CPtr<CPdfFontMetrics> metrics =
        descriptor ? CreateMetricsFromDescriptor(*descriptor) : Tsl::CPtr<CPdfFontMetrics>(new CPdfFontMetrics());
    metrics->Vertical = m_vertical ? 1 : 0;
    return Tsl::CPtr<IPdfFontMetrics>(metrics.Get());
}

bool CCompositeFont::IsEmbedded()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = descendant ? descendant->GetFontDescriptor() : nullptr;
    return descriptor && (descriptor->HasFontFile() || descriptor->HasFontFile2() || descriptor->HasFontFile3());
}

Tsl::CPtr<AT::IEmbeddedFontStreamDict> CCompositeFont::GetEmbeddedFontStream()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = descendant ? descendant->GetFontDescriptor() : nullptr;
    if (!descriptor)
        return nullptr;
    if (Tsl::CPtr<AT::IFontFile1Object> file = descriptor->GetFontFile())
        return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(file.Get());
    if (Tsl::CPtr<AT::IFontFile2Object> file = descriptor->GetFontFile2())
        return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(file.Get());
    if (Tsl::CPtr<AT::IFontFile3Object> file = descriptor->GetFontFile3())
        return Tsl::CPtr<AT::IEmbeddedFontStreamDict>(file.Get());
    return nullptr;
}

Tsl::CPtr<Fonts::IFont> CCompositeFont::GetPhysicalFont()
{
    if (m_programLoaded)
        return m_program;
    // Opened once: a font without a program answers null from then on.
    m_programLoaded = true;
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = GetFontDescriptor();
    if (!descriptor)
        return nullptr;
    CFontOpener opener(descriptor.Get());
    std::map<std::int32_t, std::int32_t> map;
    const bool hasMap = ReadCIDToGIDMap(map);
    if (hasMap && !map.empty()) {
        Tsl::CArray<std::pair<int, int>> pairs;
        for (const auto& [cid, glyph] : map)
            pairs.Add(std::pair<int, int>(cid, glyph));
        opener.RepairWithGlyphMap(pairs);
    } else if (IsIdentityEncoding()) {
        opener.Repair();
    }
    m_program = opener.Open();
    return m_program;
}

bool CCompositeFont::ReadCIDToGIDMap(std::map<std::int32_t, std::int32_t>& map)
{
    map.clear();
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant)
        return false;
    const Tsl::CPtr<AT::ITypifiedStream> stream = descendant->GetCIDToGIDMapStream();
    if (!stream)
        return false;
    Quillon::CByteArray data;
    bool read = false;
    try {
        read = ReadStreamData(*stream, MaxGlyphMapBytes, data) && data.GetSize() % 2 == 0;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
    if (!read) {
        if (!m_glyphMapWarned)
            Warn(*m_type0, MSG_QUILLON_UNREADABLE_CIDTOGIDMAP);
        m_glyphMapWarned = true;
        return false;
    }
    const std::size_t size = data.GetSize();
    const unsigned char* bytes = data.GetData();
    for (std::size_t i = 0; i < size / 2; ++i) {
        const std::int32_t glyph = bytes[2 * i] * 256 + bytes[2 * i + 1];
        if (glyph != 0)
            map[static_cast<std::int32_t>(i)] = glyph;
    }
    return true;
}

bool CCompositeFont::IsIdentityEncoding()
{
    if (m_type0->GetEncodingKind() != Quillon::PdfValueName)
        return false;
    const std::int32_t encoding = m_type0->GetEncodingAsName();
    return encoding == Quillon::Type0FontDictEncoding_Identity_H || encoding == Quillon::Type0FontDictEncoding_Identity_V;
}

bool CCompositeFont::IsCIDToGIDMapIdentity()
{
    const Tsl::CPtr<AT::ICIDFontDict> cidFont = AT::GetDescendantFont(*m_type0);
    if (!cidFont)
        return false;
    if (!cidFont->HasCIDToGIDMap())
        return true;
    return cidFont->GetCIDToGIDMapAsName() == Quillon::CIDFontDictCIDToGIDMap_Identity;
}

// -- maintenance --------------------------------------------------------------

void CCompositeFont::RepairFontDictionary()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant)
        return;
    if (!descendant->GetFontDescriptor() || descendant->GetCIDToGIDMapStream())
        return;
    const Tsl::CPtr<AT::ICIDSystemInfoDict> info = descendant->GetCIDSystemInfo();
    if (!info)
        return;
    // A /CIDToGIDMap belongs to an embedded program only.
    const bool embedded = IsEmbedded();
    if (info->GetRegistry() == "DEZEZ30") {
        if (embedded)
            descendant->SetCIDToGIDMapIdentity();
        info->SetRegistry(Tsl::CString("Adobe"));
    }
    if (embedded && !GetPhysicalFont() && info->GetOrdering() == "Identity" && IsIdentityEncoding())
        descendant->SetCIDToGIDMapIdentity();
}

void CCompositeFont::UpdateWidths()
{
    if (!IsEmbedded())
        return;
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant || !descendant->GetFontDescriptor())
        return;
    const Tsl::CPtr<Fonts::IFont> font = GetPhysicalFont();
    if (!font)
        return;
    const Tsl::CPtr<AT::ICIDFontDict> cidFont = AT::GetDescendantFont(*m_type0);
    TSL_CHECK_INTERNAL(cidFont);
    CCidFontWidthWriter writer(cidFont.Get(), font.Get(), false);

    std::map<std::int32_t, std::int32_t> map;
    if (ReadCIDToGIDMap(map)) {
        for (const auto& [cid, glyph] : map)
            writer.AddWidth(cid, glyph);
        writer.Write();
        return;
    }
    const Tsl::CPtr<AT::ITypifiedStream> toUnicode = m_type0->GetToUnicode();
    if (!toUnicode)
        return;
    const Tsl::CPtr<Quillon::CUnicodeCMapObject> cmap = LoadToUnicode(toUnicode.Get());
    const bool identity = IsCIDToGIDMapIdentity();
    bool unmapped = false;
    // The codes of one character, of every width.
    cmap->ForEachTextCode([&](std::uint32_t code, std::int32_t byteCount, char16_t character) {
        if (!character)
            return;
        // The code's CID through the encoding CMap; codes the CMap does not
        // map have no CID to measure.
        const std::int32_t cid = CodeToCID(CFontCode::OfByteCount(code, byteCount));
        if (cid < 0 || cid > MaxCID)
            return;
        if (identity) {
            writer.AddWidth(cid, cid);
            return;
        }
        const std::int32_t glyph = GetOutsideGlyphIndex(*font, character);
        if (glyph < 0) {
            unmapped = true;
            return;
        }
        writer.AddWidth(cid, glyph);
    });
    if (unmapped)
        Warn(*m_type0, MSG_QUILLON_UNMAPPED_GLYPH);
    writer.Write();
}

void CCompositeFont::CollectUsedCIDs(Tsl::CPagedBitSet& set)
{
    const Tsl::CPtr<AT::ITypifiedStream> toUnicode = m_type0->GetToUnicode();
    if (!toUnicode)
        return;
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant || !descendant->GetFontDescriptor())
        return;
    // The CIDs of this font's codes, of every width: each code through the
    // encoding CMap.
    LoadToUnicode(toUnicode.Get())->ForEachTextCode([&](std::uint32_t code, std::int32_t byteCount, char16_t) {
        const std::int32_t cid = CodeToCID(CFontCode::OfByteCount(code, byteCount));
        if (cid >= 0 && cid <= MaxCID && static_cast<std::uint32_t>(cid) < set.GetBitCount())
            set.Set(static_cast<std::uint32_t>(cid));
    });
}

void CCompositeFont::UpdateCIDSet()
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = GetDescendantFont();
    if (!descendant)
        return;
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = descendant->GetFontDescriptor();
    if (!descriptor)
        return;
    // Without /ToUnicode no used CID is known: the /CIDSet stays as it is.
    if (!m_type0->GetToUnicode())
        return;
    Tsl::CPagedBitSet set(MaxCID + 1, 256);
    CollectUsedCIDs(set);
    const Tsl::CPtr<Quillon::ICIDSetProcessor> processor =
        Tsl::CreateObject<Quillon::ICIDSetProcessor>(u"Sendara.Quillon.CIDSetProcessor");
    processor->SetCIDSet(set);
    // A new stream of this font's own (an old one may be shared with
    // another font); the old one is put back when the writing fails.
    const Tsl::CPtr<AT::ITypifiedStream> old = descriptor->GetCIDSet();
    descriptor->RemoveCIDSet();
    try {
        const Tsl::CPtr<AT::ITypifiedStream> stream = descriptor->GetOrCreateCIDSet();
        TSL_CHECK_INTERNAL(stream);
        processor->WriteCIDSet(stream.Get());
    } catch (...) {
        descriptor->RemoveCIDSet();
        if (old)
            descriptor->SetCIDSet(old.Get());
        throw;
    }
}

} // namespace PdfFonts
