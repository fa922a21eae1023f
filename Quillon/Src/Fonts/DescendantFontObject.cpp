/*
 * Gives access to one CIDFont dictionary, converting between its metric arrays and flat width
 * records. An object does nothing useful until Attach has bound a dictionary, once; after that the
 * public methods reach it through Dictionary() and keep no values of their own. The horizontal and
 * vertical arrays share one reader and one writer, told apart by a flag, with small helpers that
 * handle a single entry. Vertical advances are negated on the way in and again on the way out, so
 * records hold them positive downwards.
 */
#include "Fonts/DescendantFontObject.h"

#include "Typified.CIDFontDict.h"
#include "Typified.CIDSystemInfoDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified/GlyphMetricsArray.h"

#include "Tsl/Exception.h"

#include <cmath>
#include <limits>

namespace Quillon {

namespace AT = AutoTypified;

namespace {

using CWidthRecord = IDescendantFontObject::CWidthRecord;

// Pins an out-of-range value to the nearest limit instead of letting it wrap: 4294967297 gives
// 2147483647, not 1.
std::int32_t ToInt32(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Rounded half away from zero, held within 32 bits; not-a-number reads as 0.
std::int32_t RoundNumber(double value)
{
    // Only not-a-number differs from itself; it has to be caught here because it would pass both
    // range tests below and reach the cast.
    if (!(value == value))
        return 0;
    const double rounded = std::round(value);
    // The limits are tested on the double, since casting a value outside the 32-bit range is
    // undefined.
    if (rounded >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

// An index past the end counts as "not an integer", so callers may probe the next element without
// a bounds test of their own. A real number is refused too, as CIDs must be integers.
bool IsInt(const AT::IGlyphMetricsArray& array, std::int32_t index)
{
    return index < array.GetCount() && array.GetElementKindAt(index) == AT::CGlyphMetricsArrayImpl::ElementInt;
}

// One entry at the index: a width, or for vertical metrics a (w1y vx vy)
// triplet. Returns the index after it; -1 when the entry cannot be read.
std::int32_t ReadEntry(AT::IGlyphMetricsArray& array, std::int32_t index, bool vertical, CWidthRecord& record)
{
    const std::int32_t count = array.GetCount();
    if (index >= count)
        return -1;
    const std::int32_t width = RoundNumber(array.GetNumberAt(index));
    if (!vertical) {
        record.Width = width;
        record.Vx = record.Vy = 0;
        return index + 1;
    }
    // A triplet needs elements up to index + 2: with 5 elements and index 3 the last one would be
    // at 5, so the entry is cut short.
    if (index + 2 >= count)
        return -1;
    // The sign is flipped, so a stored -1000 becomes 1000. The smallest 32-bit value has no
    // positive counterpart and becomes the largest one instead.
    record.Width = width == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                     : -width;
    record.Vx = RoundNumber(array.GetNumberAt(index + 1));
    record.Vy = RoundNumber(array.GetNumberAt(index + 2));
    return index + 3;
}

void WriteEntry(AT::IGlyphMetricsArray& array, const CWidthRecord& record, bool vertical)
{
    if (!vertical) {
        array.AppendInt(record.Width);
        return;
    }
    // Widened before the negation, so that even the smallest 32-bit value can be negated without
    // overflow.
    array.AppendInt(-static_cast<std::int64_t>(record.Width));
    array.AppendInt(record.Vx);
    array.AppendInt(record.Vy);
}

} // namespace

CDescendantFontObject::~CDescendantFontObject() = default;

Tsl::CPtr<IDescendantFontObject> CDescendantFontObject::Create(AT::ICIDFontDict* dictionary)
{
    Tsl::CPtr<IDescendantFontObject> object(new CDescendantFontObject());
    object->Attach(dictionary);
    return object;
}

void CDescendantFontObject::Attach(AT::ICIDFontDict* dictionary)
{
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    // A second call fails here, so an object never switches dictionaries midway.
    TSL_CHECK_INTERNAL(!m_dictionary);
    m_dictionary = Tsl::CPtr<AT::ICIDFontDict>(dictionary);
}

// The forwarding methods go through this check, so a call made before Attach ends as an internal
// error and not as a null dereference.
AT::ICIDFontDict& CDescendantFontObject::Dictionary()
{
    TSL_CHECK_INTERNAL(m_dictionary);
    return *m_dictionary;
}

Tsl::CString CDescendantFontObject::GetBaseFont()
{
    return Dictionary().GetBaseFont();
}

void CDescendantFontObject::SetBaseFont(const Tsl::CString& name)
{
    std::string text = name.Std();
    // Only the space character is replaced: "My Font Bold" becomes "My_Font_Bold".
    for (char& c : text) {
        if (c == ' ')
            c = '_';
    }
    const Tsl::CString fixed(text);
    Dictionary().SetBaseFont(fixed);
    if (const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = Dictionary().GetFontDescriptor())
        descriptor->SetFontName(fixed);
}

Tsl::CPtr<AT::ICIDSystemInfoDict> CDescendantFontObject::GetCIDSystemInfo()
{
    return Dictionary().GetCIDSystemInfo();
}

Tsl::CPtr<AT::ICIDSystemInfoDict> CDescendantFontObject::GetOrCreateCIDSystemInfo(bool indirect)
{
    return Dictionary().GetOrCreateCIDSystemInfo(indirect);
}

Tsl::CPtr<AT::IFontDescriptorDict> CDescendantFontObject::GetFontDescriptor()
{
    return Dictionary().GetFontDescriptor();
}

Tsl::CPtr<AT::IFontDescriptorDict> CDescendantFontObject::GetOrCreateFontDescriptor(bool indirect)
{
    // Must be asked before the next call, after which a new descriptor can't be told from an old
    // one. A descriptor that was already there keeps its name.
    const bool had = Dictionary().GetFontDescriptor() != nullptr;
    Tsl::CPtr<AT::IFontDescriptorDict> descriptor = Dictionary().GetOrCreateFontDescriptor(indirect);
    if (!had && descriptor)
        descriptor->SetFontName(GetBaseFont());
    return descriptor;
}

void CDescendantFontObject::SetFontDescriptor(AT::IFontDescriptorDict* descriptor)
{
    TSL_CHECK_INTERNAL(descriptor != nullptr);
    SetBaseFont(descriptor->GetFontName());
    Dictionary().SetFontDescriptor(descriptor);
}

std::int64_t CDescendantFontObject::GetDW()
{
    return Dictionary().HasDW() ? Dictionary().GetDW() : 1000;
}

void CDescendantFontObject::SetDW(std::int32_t width)
{
    Dictionary().SetDW(width);
}

bool CDescendantFontObject::ReadW(Tsl::CArray<CWidthRecord>& records)
{
    return ReadMetrics(false, records);
}

void CDescendantFontObject::WriteW(const Tsl::CArray<CWidthRecord>& records)
{
    WriteMetrics(false, records);
}

void CDescendantFontObject::GetDW2(std::int32_t& vy, std::int32_t& advance)
{
    AT::ICIDFontDict& dictionary = Dictionary();
    // Elements after the second are ignored. An array [880 -1000] gives vy 880 and advance 1000.
    if (dictionary.HasDW2() && dictionary.GetDW2Count() >= 2) {
        vy = ToInt32(dictionary.GetDW2At(0));
        advance = ToInt32(-dictionary.GetDW2At(1));
        return;
    }
    vy = 880;
    advance = 1000;
}

void CDescendantFontObject::SetDW2(std::int32_t vy, std::int32_t advance)
{
    AT::ICIDFontDict& dictionary = Dictionary();
    // Without the removal the new pair would land behind the old elements, and GetDW2 reads the
    // first two.
    dictionary.RemoveDW2();
    dictionary.AppendDW2(vy);
    dictionary.AppendDW2(-static_cast<std::int64_t>(advance));
}

bool CDescendantFontObject::ReadW2(Tsl::CArray<CWidthRecord>& records)
{
    return ReadMetrics(true, records);
}

void CDescendantFontObject::WriteW2(const Tsl::CArray<CWidthRecord>& records)
{
    WriteMetrics(true, records);
}

// Walks the array with an index that each entry moves forward. For [10 [500 600] 20 25 700] it
// yields CID 10 with 500, CID 11 with 600, and the range 20 to 25 with 700.
bool CDescendantFontObject::ReadMetrics(bool vertical, Tsl::CArray<CWidthRecord>& records)
{
    records.RemoveAll();
    AT::ICIDFontDict& dictionary = Dictionary();
    // A dictionary without the key has nothing to read, and reading stores
    // nothing under it.
    if (!(vertical ? dictionary.HasW2() : dictionary.HasW()))
        return true;
    const Tsl::CPtr<AT::IGlyphMetricsArray> array = vertical ? dictionary.GetW2() : dictionary.GetW();
    if (!array)
        return false;
    const std::int32_t count = array->GetCount();
    if (count == 0)
        return true;
    if (count == 1)
        return false;
    std::int32_t i = 0;
    while (i < count) {
        if (!IsInt(*array, i))
            return false;
        const std::int32_t first = ToInt32(array->GetIntAt(i));
        if (i + 1 < count && array->GetElementKindAt(i + 1) == AT::CGlyphMetricsArrayImpl::ElementArray) {
            const Tsl::CPtr<AT::IGlyphMetricsArray> sub = array->GetArrayAt(i + 1);
            if (!sub)
                return false;
            const std::int32_t subCount = sub->GetCount();
            std::int32_t j = 0;
            // Counted in 64 bits, so stepping past the largest 32-bit CID does not overflow; the
            // record gets the pinned value.
            std::int64_t cid = first;
            while (j < subCount) {
                CWidthRecord record;
                record.First = record.Last = ToInt32(cid);
                j = ReadEntry(*sub, j, vertical, record);
                // In vertical mode a list whose length is not a multiple of three fails at its
                // last, incomplete triplet.
                if (j < 0)
                    return false;
                records.Add(record);
                ++cid;
            }
            i += 2;
        } else {
            // Also catches an array that ends right after the first CID.
            if (!IsInt(*array, i + 1))
                return false;
            CWidthRecord record;
            record.First = first;
            record.Last = ToInt32(array->GetIntAt(i + 1));
            i = ReadEntry(*array, i + 2, vertical, record);
            if (i < 0)
                return false;
            records.Add(record);
        }
        // A single leftover element cannot form an entry, which takes at least a CID and a list.
        if (count - i == 1)
            return false;
    }
    return true;
}

void CDescendantFontObject::WriteMetrics(bool vertical, const Tsl::CArray<CWidthRecord>& records)
{
    AT::ICIDFontDict& dictionary = Dictionary();
    const std::size_t size = records.GetSize();
    // Checked before the old array is removed. The order is strict, so two records with the same
    // first CID fail.
    for (std::size_t k = 1; k < size; ++k)
        TSL_CHECK_INTERNAL(records[k].First > records[k - 1].First);
    if (vertical)
        dictionary.RemoveW2();
    else
        dictionary.RemoveW();
    if (size == 0)
        return;
    // Fetched only after the removal and the empty case, so entries are not added behind old ones.
    const Tsl::CPtr<AT::IGlyphMetricsArray> array = vertical ? dictionary.GetW2() : dictionary.GetW();
    TSL_CHECK_INTERNAL(array);

    // A run of single CIDs in a row is one "c [w ...]" entry.
    std::size_t runStart = 0;
    std::size_t runLength = 0;
    // Does nothing when no run is open, so it can be called before every new entry.
    const auto writeRun = [&]() {
        if (runLength == 0)
            return;
        array->AppendInt(records[runStart].First);
        const Tsl::CPtr<AT::IGlyphMetricsArray> sub = array->InsertNewArrayAt(array->GetCount());
        TSL_CHECK_INTERNAL(sub);
        for (std::size_t k = runStart; k < runStart + runLength; ++k)
            WriteEntry(*sub, records[k], vertical);
        runLength = 0;
    };
    for (std::size_t k = 0; k < size; ++k) {
        const CWidthRecord& record = records[k];
        if (record.First == record.Last) {
            // A run grows only while CIDs follow without a gap. With 10, 11 and 13, the last is
            // compared with 10 + 2 = 12, so it closes the run and starts its own.
            if (runLength != 0 &&
                static_cast<std::int64_t>(record.First) ==
                    static_cast<std::int64_t>(records[runStart].First) + static_cast<std::int64_t>(runLength)) {
                ++runLength;
                continue;
            }
            writeRun();
            runStart = k;
            runLength = 1;
            continue;
        }
        // The open run goes out first, which keeps the entries in CID order.
        writeRun();
        array->AppendInt(record.First);
        array->AppendInt(record.Last);
        WriteEntry(*array, record, vertical);
    }
    // A run that reaches the last record is still open here and would otherwise be lost.
    writeRun();
}

Tsl::CPtr<AT::ITypifiedStream> CDescendantFontObject::GetCIDToGIDMapStream()
{
    return Dictionary().GetCIDToGIDMapAsStream();
}

Tsl::CPtr<AT::ITypifiedStream> CDescendantFontObject::GetOrCreateCIDToGIDMapStream()
{
    return Dictionary().GetOrCreateCIDToGIDMapAsStream();
}

void CDescendantFontObject::SetCIDToGIDMapIdentity()
{
    Dictionary().SetCIDToGIDMapAsName(CIDFontDictCIDToGIDMap_Identity);
}

// An object created through this registration starts without a dictionary and still needs Attach,
// which Create does itself.
void RegisterDescendantFontClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CDescendantFontObject>(u"Varnet.IDescendantFontObject", type);
}

} // namespace Quillon
