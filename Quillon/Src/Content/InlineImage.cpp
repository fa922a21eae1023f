/*
 * Gives an inline image's dictionary and data bytes a typed view, and wraps that view in a content
 * item. Getters try the abbreviated spelling of a key before the full one; Set methods for such
 * keys write the abbreviation and drop the full spelling. Changes made through the view's own
 * methods touch an edit stamp, while changes made through typed objects it has handed out are
 * found by comparing the dictionary with a snapshot. The bytes sit in a shared block that is
 * replaced, not altered, once streams may be reading it. The content item holds the parsed
 * dictionary and bytes until GetInlineImage first builds the view, which is then what gets saved.
 */
#include "Content/InlineImage.h"

#include "Content/ContentItemsImpl.h"
#include "Content/ContentValues.h"
#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Typified.CCITTFaxDecodeParamDictImpl.h"
#include "Typified.Enumerations.h"
#include "Typified.ImageDictImpl.h"
#include "Typified.JBIG2DecodeParamDictImpl.h"
#include "Typified.LZWFlateDecodeParamDictImpl.h"
#include "Typified.OptionalContentGroupDictImpl.h"
#include "Values/PdfValueCreator.h"
#include "Values/PdfValueToStringConverter.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

namespace Quillon::AutoTypified {

namespace {

// One spelling of a name and its number. Several rows may share a number, so reading maps many
// spellings to one value, and the way back has to choose a row. The numbers are cast straight to
// the filter and colour space enumerations, so they must stay in step with them.
struct TNameRow {
    const char* name;
    std::int32_t value;
};

// Filter names as read, full and abbreviated.
constexpr TNameRow FilterNamesForReading[] = {
    {"ASCIIHexDecode", 0}, {"AHx", 0}, {"ASCII85Decode", 1}, {"A85", 1}, {"LZWDecode", 2}, {"LZW", 2},
    {"FlateDecode", 3},    {"Fl", 3},  {"RunLengthDecode", 4}, {"RL", 4}, {"CCITTFaxDecode", 5}, {"CCF", 5},
    {"JBIG2Decode", 6},    {"DCTDecode", 7}, {"DCT", 7}, {"JPXDecode", 8}, {"Crypt", 9}};
// One spelling for each filter that may be added. Values 6, 8 and 9 have no row, which is how
// AddFilter comes to refuse those filters.
constexpr TNameRow FilterAbbreviations[] = {{"AHx", 0}, {"A85", 1}, {"LZW", 2}, {"Fl", 3},
                                            {"RL", 4},  {"CCF", 5}, {"DCT", 7}};
// Row order matters, because LastNameOf takes the last row of a value: here 0 gives DeviceGray,
// not G. The filter table puts the abbreviation last instead, so there 1 gives A85. Swapping rows
// would change the text of GetDescription.
constexpr TNameRow ColourSpacesForReading[] = {{"G", 0},    {"DeviceGray", 0}, {"RGB", 1},     {"DeviceRGB", 1},
                                               {"CMYK", 2}, {"DeviceCMYK", 2}, {"I", 7}, {"Indexed", 7}};
// Doubles as the list of families SetColourSpaceFamily accepts: 0, 1, 2 and 7.
constexpr TNameRow ColourSpaceAbbreviations[] = {{"G", 0}, {"RGB", 1}, {"CMYK", 2}, {"I", 7}};
// The full family names of colour spaces, for an Indexed space's base.
constexpr TNameRow ColourSpaceFamilies[] = {{"DeviceGray", 0}, {"DeviceRGB", 1}, {"DeviceCMYK", 2}, {"CalGray", 3},
                                            {"CalRGB", 4},     {"Lab", 5},       {"ICCBased", 6},   {"Indexed", 7},
                                            {"Pattern", 8},    {"Separation", 9}, {"DeviceN", 10}};

// Finds the number of a name by a linear search, with -1 for a name that has no row. Callers cast
// that -1 to an enumeration or test for a negative result, so no row may use a negative value.
template <std::size_t N>
std::int32_t ValueOf(const TNameRow (&table)[N], const Tsl::CString& name)
{
    for (const TNameRow& row : table) {
        if (name == row.name)
            return row.value;
    }
    return -1;
}

// The name a reading table gives last for a value.
template <std::size_t N>
const char* LastNameOf(const TNameRow (&table)[N], std::int32_t value)
{
    const char* found = nullptr;
    for (const TNameRow& row : table) {
        if (row.value == value)
            found = row.name;
    }
    // Null when no row has the value, so a caller must either know that the value came from the
    // same table or test the result.
    return found;
}

// A missing value or one that is no name gives an empty text, which matches no row in ValueOf and
// so ends up as -1 instead of failing.
Tsl::CString NameText(CPdfValue* value)
{
    const CPdfName* name = ContentValues::Name(value);
    return name ? name->GetName() : Tsl::CString();
}

const Tsl::CArray<CTypifiedKeyInfo>& InlineImageKeyTable()
{
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid. Both spellings of a key need a row of their own, as with Width and W.
    static const Tsl::CArray<CTypifiedKeyInfo> table = [] {
        const std::pair<const char*, std::int32_t> rows[] = {
            {"Width", 0},       {"W", 0},          {"Height", 0},    {"H", 0},        {"ColorSpace", 0},
            {"CS", 0},          {"BitsPerComponent", 0}, {"BPC", 0}, {"Intent", 1},   {"ImageMask", 0},
            {"IM", 0},          {"Mask", 3},       {"Decode", 0},    {"D", 0},        {"Interpolate", 0},
            {"I", 0},           {"Alternates", 3}, {"SMask", 4},     {"SMaskInData", 5}, {"Name", 0},
            {"StructParent", 3}, {"ID", 3},        {"OPI", 2},       {"Metadata", 4}, {"OC", 5},
            {"AF", 8},          {"Measure", 8},    {"PtData", 8}};
        Tsl::CArray<CTypifiedKeyInfo> keys;
        for (const auto& row : rows) {
            CTypifiedKeyInfo info;
            info.Key = row.first;
            info.SinceVersion = row.second;
            keys.Add(info);
        }
        return keys;
    }();
    return table;
}

// A read stream over the image's bytes that keeps them alive.
class CInlineImageDataStream final : public CHeldBytesReadStream {
public:
    // The base class gets only a raw pointer and a size, so m_data has to hold a reference to the
    // block for as long as the stream lives. This works only while the vector of a block in use is
    // never resized; SetData and EncodeAscii85 therefore install a new block.
    explicit CInlineImageDataStream(CInlineImageData* data)
        : CHeldBytesReadStream(data->bytes.data(), data->bytes.size(), u"InlineImage"), m_data(data)
    {
    }

private:
    Tsl::CPtr<CInlineImageData> m_data;
};

} // namespace

// Starts with an empty block, so that m_data is never null and the size and stream methods can use
// it without a test.
CInlineImage::CInlineImage() : m_data(new CInlineImageData()) {}

// Makes the view over a dictionary value; anything else fails the check. The image has no bytes
// yet, so the caller passes them to SetData afterwards, as GetInlineImage does.
Tsl::CPtr<CInlineImage> CInlineImage::Create(CTypifiedObjectsFactory* factory, CPdfValue* dictionary)
{
    TSL_CHECK_INTERNAL(factory != nullptr && dictionary != nullptr && ContentValues::Dictionary(dictionary) != nullptr);
    return factory->CreateTypifiedFromDictionary<CInlineImage>(Tsl::CPtr<CPdfDictionary>(ContentValues::Dictionary(dictionary)));
}

const Tsl::CArray<CTypifiedKeyInfo>& CInlineImage::GetKeyTable() const
{
    return InlineImageKeyTable();
}

// The full spelling is looked at only when the abbreviation resolves to nothing. With both
// present, as in /F /Fl /Filter /DCTDecode, the result is Fl.
Tsl::CPtr<CPdfValue> CInlineImage::GetEither(const char* abbreviation, const char* full) const
{
    Tsl::CPtr<CPdfValue> value = ResolveKey(abbreviation);
    return value ? value : ResolveKey(full);
}

// Goes by the presence of a key and not by its value, and gives the spelling in use, so that a
// caller can read or replace the entry under the key it already has.
const char* CInlineImage::KeyHolding(const char* abbreviation, const char* full) const
{
    if (HasKey(abbreviation))
        return abbreviation;
    return HasKey(full) ? full : nullptr;
}

bool CInlineImage::GetIntegerOf(const char* abbreviation, const char* full, std::int32_t& value) const
{
    for (const char* key : {abbreviation, full}) {
        std::int64_t number;
        // An abbreviation that gives no integer, or one outside 32 bits, does not end the search:
        // with /W 3000000000 /Width 10 the result is 10. The range test must come before the cast,
        // which would otherwise change the number.
        if (GetInteger(key, number) && number >= INT32_MIN && number <= INT32_MAX) {
            value = static_cast<std::int32_t>(number);
            return true;
        }
    }
    return false;
}

// The result tells whether a boolean was found, and value tells which one. An abbreviation holding
// false counts as found, so the full spelling is not consulted.
bool CInlineImage::GetBoolOf(const char* abbreviation, const char* full, bool& value) const
{
    return GetBool(abbreviation, value) || GetBool(full, value);
}

// Leaves one spelling in the dictionary. Were the full key kept, it would hold an outdated value
// that reappears as soon as the abbreviation is removed.
void CInlineImage::SetAbbreviated(const char* abbreviation, const char* full, CPdfValue* value)
{
    RemoveKey(full);
    SetValue(abbreviation, value);
}

// Adds to the array under the key, making one if there is none. A single value already there
// becomes the first element, so appending /CCF to /F /Fl gives /F [/Fl /CCF].
void CInlineImage::AppendToArray(const char* key, CPdfValue* value)
{
    Tsl::CPtr<CPdfValue> current = GetValue(key);
    CPdfArray* array = current ? ContentValues::Array(current) : nullptr;
    if (!array) {
        Tsl::CPtr<CPdfValue> created = GetObjectManager().CreateEmptyArray();
        array = ContentValues::Array(created);
        if (current)
            array->Add(current.Get());
        SetValue(key, created.Get());
    }
    array->Add(value);
}

namespace {
// Shared by all images and possibly by several threads, hence atomic. Relaxed order is enough,
// since the number guards no other data.
std::atomic<std::int64_t> g_dictionaryCopies{0};
} // namespace

std::int64_t CInlineImage::GetDictionaryCopiesMade() noexcept
{
    return g_dictionaryCopies.load(std::memory_order_relaxed);
}

// Gives null when there is no dictionary or cloning throws; nothing may escape, as the method is
// noexcept. The counter goes up before either is known, so it counts attempts, failed ones
// included.
Tsl::CPtr<CPdfValue> CInlineImage::CopyOfDictionary() const noexcept
{
    g_dictionaryCopies.fetch_add(1, std::memory_order_relaxed);
    Tsl::CPtr<CPdfValue> copy;
    const Tsl::CPtr<CPdfValue> dictionary = GetPdfValue();
    if (!dictionary)
        return copy;
    try {
        dictionary->Clone(copy, GetValueOwner());
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        copy = nullptr;
    } catch (...) {
        copy = nullptr;
    }
    return copy;
}

// Has to run before a typed object over part of the dictionary goes to a caller, as the caller can
// edit through it without this class being told. Only the first call copies; later ones keep that
// snapshot, so edits made in between are still noticed by GetEditStamp. If the copy failed, the
// next call tries again.
void CInlineImage::NoteViewHandedOut()
{
    if (!m_asHandedOut)
        m_asHandedOut = CopyOfDictionary();
}

// Finds edits made through handed-out objects by comparing the whole dictionary with the snapshot;
// without a snapshot only the direct edits count. A missing dictionary or a comparison that throws
// is taken as a change, so a doubtful case moves the stamp instead of hiding an edit.
std::int64_t CInlineImage::GetEditStamp() const noexcept
{
    // Reads only: what a save writes stays as it is.
    if (m_asHandedOut) {
        const Tsl::CPtr<CPdfValue> dictionary = GetPdfValue();
        bool same = true;
        try {
            same = dictionary && dictionary->IsEqual(m_asHandedOut.Get());
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            same = false;
        } catch (...) {
            same = false;
        }
        if (!same) {
            // The snapshot is renewed after the touch, so one edit moves the stamp once and a
            // second call without further edits gives the same result. If the new copy fails, the
            // old snapshot stays and the next call reports a change again.
            m_viewEdits.Touch();
            if (Tsl::CPtr<CPdfValue> now = CopyOfDictionary())
                m_asHandedOut = now;
        }
    }
    return std::max(m_edits.Get(), m_viewEdits.Get());
}

// For callers that only read the colour space: an image of this class is read without the
// snapshot, which saves cloning its dictionary. Do not edit through the result, because with no
// snapshot taken GetEditStamp would not see the change. Other implementations go through the
// interface.
Tsl::CPtr<IColourSpace> ColourSpaceReadBy(IInlineImage& image)
{
    if (auto* own = dynamic_cast<CInlineImage*>(&image))
        return own->ReadColourSpace();
    return image.GetColourSpace();
}

// The dictionary as one line of text without its enclosing << and >>, the form needed between the
// BI and ID operators.
Tsl::CString CInlineImage::GetDictionaryText()
{
    CPdfDictionary* dictionary = GetDictionary();
    TSL_CHECK_INTERNAL(dictionary != nullptr);
    Tsl::CString text;
    CPdfValueToStringConverter converter(CPdfValueToStringConverter::LayoutOneLine, GetDocument(), false,
                                         CPdfValueToStringConverter::LineBreakLf);
    converter.Convert(text, dictionary);
    const std::string& whole = text.Std();
    // Two characters are cut at each end, so 4 is the least length that can be cut; below it the
    // size_t subtraction would wrap around.
    if (whole.size() < 4)
        return Tsl::CString();
    return Tsl::CString(whole.substr(2, whole.size() - 4));
}

Image::CReadImageStreamPtr CInlineImage::GetDataStream()
{
    return Image::CReadImageStreamPtr(new CInlineImageDataStream(m_data.Get()));
}

std::int64_t CInlineImage::GetDataSize()
{
    return static_cast<std::int64_t>(m_data->bytes.size());
}

void CInlineImage::SetData(const Tsl::CArray<std::uint8_t>& bytes)
{
    m_edits.Touch();
    // Streams handed out before keep the old bytes.
    Tsl::CPtr<CInlineImageData> data(new CInlineImageData());
    data->bytes.assign(bytes.GetData(), bytes.GetData() + bytes.GetSize());
    m_data = data;
}

// A single name counts as one filter and an array as its size, whatever its elements are. A
// missing entry or one of any other kind counts as none.
std::int32_t CInlineImage::GetFilterCount()
{
    Tsl::CPtr<CPdfValue> filters = GetEither("F", "Filter");
    if (!filters)
        return 0;
    if (ContentValues::Name(filters))
        return 1;
    if (CPdfArray* array = ContentValues::Array(filters))
        return array->GetSize();
    return 0;
}

// Needs a filter entry to be present, so call GetFilterCount first. The index is checked against
// an array; a lone name is the answer for whatever index is passed. A name outside the table gives
// -1.
TStreamFilter CInlineImage::GetFilter(std::int32_t index)
{
    Tsl::CPtr<CPdfValue> filters = GetEither("F", "Filter");
    TSL_CHECK_INTERNAL(filters != nullptr);
    Tsl::CString name;
    if (CPdfArray* array = ContentValues::Array(filters)) {
        TSL_CHECK_INTERNAL(index >= 0 && index < array->GetSize());
        // An element that is no name reads as an unknown filter.
        name = NameText(array->GetAt(index));
    } else {
        TSL_CHECK_INTERNAL(ContentValues::Name(filters) != nullptr);
        name = NameText(filters.Get());
    }
    return static_cast<TStreamFilter>(ValueOf(FilterNamesForReading, name));
}

// Picks the parameter entry that belongs to the filter at the index, then wraps it in the type
// that filter calls for. With /F [/A85 /CCF] and /DP [null <</K -1>>], index 1 gives the second
// entry as CCITT fax parameters, while index 0 gives null, as ASCII85 has no parameter type here.
// An index out of range also gives null.
Tsl::CPtr<IFilterParamDict> CInlineImage::GetDecodeParams(std::int32_t index)
{
    NoteViewHandedOut();
    Tsl::CPtr<IFilterParamDict> result;
    Tsl::CPtr<CPdfValue> parameters = GetEither("DP", "DecodeParms");
    if (!parameters || index < 0 || index >= GetFilterCount())
        return result;
    // One entry per filter; a single entry is the first filter's, as a new
    // filter reads it (AddFilter), and as a stream's filter list reads it.
    CPdfValue* taken = parameters.Get();
    if (CPdfArray* array = ContentValues::Array(parameters))
        taken = index < array->GetSize() ? array->GetAt(index) : nullptr;
    else if (index != 0)
        taken = nullptr;
    if (!taken)
        return result;
    switch (GetFilter(index)) {
    case StreamFilter_LZWDecode:
    case StreamFilter_FlateDecode:
        GetObjectManager().TryGetTypified<CLZWFlateDecodeParamDictImpl>(taken, result);
        break;
    case StreamFilter_CCITTFaxDecode:
        GetObjectManager().TryGetTypified<CCCITTFaxDecodeParamDictImpl>(taken, result);
        break;
    case StreamFilter_JBIG2Decode:
        GetObjectManager().TryGetTypified<CJBIG2DecodeParamDictImpl>(taken, result);
        break;
    default:
        break;
    }
    return result;
}

// Appends a filter to the end of the chain and keeps the filter and parameter arrays at the same
// length. Adding CCITT fax with parameters to /F /Fl /DP <</Predictor 15>> leaves F as [/Fl /CCF]
// and DP as [<</Predictor 15>> <<>>]. The result is the typed form of the new entry, or null when
// no parameters were asked for or the filter takes none here.
Tsl::CPtr<IFilterParamDict> CInlineImage::AddFilter(TStreamFilter filter, bool withParameters)
{
    NoteViewHandedOut();
    m_edits.Touch();
    const char* abbreviation = nullptr;
    for (const TNameRow& row : FilterAbbreviations) {
        if (row.value == filter)
            abbreviation = row.name;
    }
    // Stops before the dictionary is changed, so a filter without an abbreviation leaves the chain
    // as it was.
    TSL_CHECK_INTERNAL(abbreviation != nullptr);
    // The chain held so far, under either spelling, goes on under the
    // abbreviations: the filters in order, and one parameter entry per
    // filter, at its filter's index (null where it has none).
    const std::int32_t count = GetFilterCount();
    Tsl::CPtr<CPdfValue> filters = GetObjectManager().CreateEmptyArray();
    Tsl::CPtr<CPdfValue> parameters = GetObjectManager().CreateEmptyArray();
    Tsl::CPtr<CPdfValue> heldFilters = GetEither("F", "Filter");
    Tsl::CPtr<CPdfValue> heldParameters = GetEither("DP", "DecodeParms");
    CPdfArray* heldFilterArray = count > 0 ? ContentValues::Array(heldFilters) : nullptr;
    CPdfArray* heldParameterArray = heldParameters ? ContentValues::Array(heldParameters) : nullptr;
    // Clones the value, so the new arrays do not share elements with the entries about to be
    // removed. A missing value becomes a null object, which keeps later entries at the index of
    // their filter.
    const auto addCopy = [&](CPdfValue* array, CPdfValue* value) {
        Tsl::CPtr<CPdfValue> copy;
        if (value)
            value->Clone(copy, GetValueOwner());
        ContentValues::Array(array)->Add(copy ? copy.Get() : CPdfNull::Create().Get());
    };
    // When the filters are no array, count is at most 1 and the lone name is copied for i = 0. A
    // parameter array shorter than the filter list is filled up with nulls, and surplus entries
    // are dropped.
    for (std::int32_t i = 0; i < count; ++i) {
        addCopy(filters.Get(), heldFilterArray ? heldFilterArray->GetAt(i) : heldFilters.Get());
        CPdfValue* entry = nullptr;
        if (heldParameterArray)
            entry = i < heldParameterArray->GetSize() ? heldParameterArray->GetAt(i) : nullptr;
        else if (i == 0 && ContentValues::Dictionary(heldParameters))
            entry = heldParameters.Get();
        addCopy(parameters.Get(), entry);
    }
    // Comes after the copying, since GetEither may have taken the held values from these very
    // keys.
    RemoveKey("Filter");
    RemoveKey("DecodeParms");
    SetValue("F", filters.Get());
    SetValue("DP", parameters.Get());
    AppendToArray("F", GetObjectManager().CreateName(abbreviation).Get());
    Tsl::CPtr<IFilterParamDict> result;
    if (withParameters && (filter == StreamFilter_LZWDecode || filter == StreamFilter_FlateDecode ||
                           filter == StreamFilter_CCITTFaxDecode)) {
        Tsl::CPtr<CPdfValue> dictionary = GetObjectManager().CreateDirectDictionary();
        AppendToArray("DP", dictionary.Get());
        if (filter == StreamFilter_CCITTFaxDecode)
            GetObjectManager().TryGetTypified<CCCITTFaxDecodeParamDictImpl>(dictionary.Get(), result);
        else
            GetObjectManager().TryGetTypified<CLZWFlateDecodeParamDictImpl>(dictionary.Get(), result);
        return result;
    }
    // Filters without parameters still get an entry; leaving it out would pair the next filter's
    // parameters with this one.
    AppendToArray("DP", CPdfNull::Create().Get());
    return result;
}

// Clears the dictionary only; the image bytes stay.
void CInlineImage::RemoveAllKeys()
{
    m_edits.Touch();
    if (CPdfDictionary* dictionary = GetDictionary())
        dictionary->RemoveAll();
}

// Gives -1 when neither spelling holds a usable integer, as do GetHeight and GetBitsPerComponent.
// A stored -1 cannot be told from a missing key.
std::int32_t CInlineImage::GetWidth()
{
    std::int32_t value = -1;
    return GetIntegerOf("W", "Width", value) ? value : -1;
}

void CInlineImage::SetWidth(std::int32_t width)
{
    m_edits.Touch();
    SetAbbreviated("W", "Width", GetObjectManager().CreateInteger(width).Get());
}

std::int32_t CInlineImage::GetHeight()
{
    std::int32_t value = -1;
    return GetIntegerOf("H", "Height", value) ? value : -1;
}

void CInlineImage::SetHeight(std::int32_t height)
{
    m_edits.Touch();
    SetAbbreviated("H", "Height", GetObjectManager().CreateInteger(height).Get());
}

// An array is judged by its first element, so [/I /RGB 255 ...] gives 7, the value of Indexed.
// Families outside the reading table, such as ICCBased, and names of colour space resources are
// not told apart: all come out as -1.
TColourSpaceFamily CInlineImage::GetColourSpaceFamily()
{
    Tsl::CPtr<CPdfValue> space = GetEither("CS", "ColorSpace");
    if (!space)
        return ColourSpaceFamily_NotInTable;
    Tsl::CString name;
    if (CPdfArray* array = ContentValues::Array(space)) {
        if (array->GetSize() == 0)
            return ColourSpaceFamily_NotInTable;
        name = NameText(array->GetAt(0));
    } else {
        name = NameText(space.Get());
    }
    return static_cast<TColourSpaceFamily>(ValueOf(ColourSpacesForReading, name));
}

Tsl::CPtr<IColourSpace> CInlineImage::GetColourSpace()
{
    NoteViewHandedOut();
    return ReadColourSpace();
}

// Reads without taking the snapshot, which is what sets it apart from GetColourSpace. Null when
// neither key is present.
Tsl::CPtr<IColourSpace> CInlineImage::ReadColourSpace()
{
    Tsl::CPtr<IColourSpace> result;
    const char* key = KeyHolding("CS", "ColorSpace");
    if (key)
        CTypifiedItem::GetColourSpace(key, result);
    return result;
}

void CInlineImage::SetColourSpaceName(const Tsl::CString& name)
{
    m_edits.Touch();
    SetAbbreviated("CS", "ColorSpace", GetObjectManager().CreateName(name).Get());
}

// Checks the family against the abbreviations before touching the colour space entry, so an
// unsupported one leaves the old value in place.
void CInlineImage::SetColourSpaceFamily(std::int32_t family)
{
    m_edits.Touch();
    const char* abbreviation = nullptr;
    for (const TNameRow& row : ColourSpaceAbbreviations) {
        if (row.value == family)
            abbreviation = row.name;
    }
    TSL_CHECK_INTERNAL(abbreviation != nullptr);
    SetAbbreviated("CS", "ColorSpace", GetObjectManager().CreateName(abbreviation).Get());
}

std::int32_t CInlineImage::GetBitsPerComponent()
{
    std::int32_t value = -1;
    return GetIntegerOf("BPC", "BitsPerComponent", value) ? value : -1;
}

void CInlineImage::SetBitsPerComponent(std::int32_t bits)
{
    m_edits.Touch();
    SetAbbreviated("BPC", "BitsPerComponent", GetObjectManager().CreateInteger(bits).Get());
}

bool CInlineImage::GetImageMask()
{
    bool value = false;
    return GetBoolOf("IM", "ImageMask", value) && value;
}

// False is stored by leaving the key out, since GetImageMask reads a missing key as false. Both
// spellings have to go, or a remaining ImageMask true would still be read.
void CInlineImage::SetImageMask(bool mask)
{
    m_edits.Touch();
    RemoveKey("ImageMask");
    if (mask)
        SetValue("IM", GetObjectManager().CreateBool(true).Get());
    else
        RemoveKey("IM");
}

Tsl::CPtr<IImageDict> CInlineImage::GetImageOf(const char* key)
{
    NoteViewHandedOut();
    Tsl::CPtr<IImageDict> result;
    GetObjectManager().TryGetTypified<CImageDictImpl>(GetValue(key).Get(), result);
    return result;
}

// The snapshot comes before the value is created, so the new entry and later edits through the
// result both differ from it. For an indirect value, the held dictionary is compared with the
// fixed names of an image dictionary before GetOrCreateValue runs; a mismatch, or a value that
// cannot be typed as an image, is reported under the key.
Tsl::CPtr<IImageDict> CInlineImage::GetOrCreateImageOf(const char* key, bool indirect)
{
    NoteViewHandedOut();
    m_edits.Touch();
    Tsl::CPtr<IImageDict> result;
    if (indirect && !HeldDictionaryAgrees(key, CImageDictImpl::FixedNames))
        ReportValueOfWrongKind(key);
    if (!GetObjectManager().TryGetTypified<CImageDictImpl>(GetOrCreateValue(key, indirect).Get(), result))
        ReportValueOfWrongKind(key);
    return result;
}

Tsl::CPtr<IImageDict> CInlineImage::GetMask()
{
    return GetImageOf("Mask");
}

Tsl::CPtr<IImageDict> CInlineImage::GetOrCreateMask(bool indirect)
{
    return GetOrCreateImageOf("Mask", indirect);
}

// There is no supported operation, so any call is an internal error, whatever the argument.
Tsl::CPtr<Tsl::IObject> CInlineImage::UnsupportedMaskOperation(std::int32_t)
{
    TSL_INTERNAL_ERROR();
}

Tsl::CPtr<IImageDict> CInlineImage::GetSMask()
{
    return GetImageOf("SMask");
}

Tsl::CPtr<IImageDict> CInlineImage::GetOrCreateSMask(bool indirect)
{
    return GetOrCreateImageOf("SMask", indirect);
}

Tsl::CPtr<Tsl::IObject> CInlineImage::UnsupportedSMaskOperation(std::int32_t)
{
    TSL_INTERNAL_ERROR();
}

bool CInlineImage::GetInterpolate()
{
    bool value = false;
    return GetBoolOf("I", "Interpolate", value) && value;
}

void CInlineImage::SetInterpolate(bool interpolate)
{
    m_edits.Touch();
    SetAbbreviated("I", "Interpolate", GetObjectManager().CreateBool(interpolate).Get());
}

void CInlineImage::RemoveOPI()
{
    m_edits.Touch();
    RemoveKey("OPI");
}

void CInlineImage::RemoveAlternates()
{
    m_edits.Touch();
    RemoveKey("Alternates");
}

Tsl::CString CInlineImage::GetIntent()
{
    Tsl::CString intent;
    GetName("Intent", intent);
    return intent;
}

void CInlineImage::SetIntent(const Tsl::CString& intent)
{
    m_edits.Touch();
    SetValue("Intent", GetObjectManager().CreateName(intent).Get());
}

// Takes the first spelling that holds an array, so a D of another kind is passed over in favour of
// Decode. Without an array the result is empty, as the output is cleared first. An empty array
// under D ends the search too.
void CInlineImage::GetDecode(Tsl::CArray<double>& decode)
{
    decode.RemoveAll();
    for (const char* key : {"D", "Decode"}) {
        Tsl::CPtr<CPdfValue> value = ResolveKey(key);
        CPdfArray* array = value ? ContentValues::Array(value) : nullptr;
        if (!array)
            continue;
        // The variable starts at 0 for each element, so one that cannot be read keeps its place in
        // the list and the minimum and maximum pairs do not shift.
        for (std::int32_t i = 0; i < array->GetSize(); ++i) {
            double number = 0.0;
            // A null reads as 0; any other element that is no number too.
            CTypifiedObjectManager::ReadNumber(array->GetAt(i), number);
            decode.Add(number);
        }
        return;
    }
}

void CInlineImage::SetDecode(const Tsl::CArray<double>& decode)
{
    m_edits.Touch();
    Tsl::CPtr<CPdfValue> array = GetObjectManager().CreateEmptyArray();
    for (std::size_t i = 0; i < decode.GetSize(); ++i)
        ContentValues::Array(array)->Add(GetObjectManager().CreateNumber(decode[i]).Get());
    SetAbbreviated("D", "Decode", array.Get());
}

Tsl::CPtr<IOptionalContentGroupDict> CInlineImage::GetOC()
{
    NoteViewHandedOut();
    Tsl::CPtr<IOptionalContentGroupDict> group;
    GetObjectManager().TryGetTypified<COptionalContentGroupDictImpl>(GetValue("OC").Get(), group);
    return group;
}

void CInlineImage::SetOC(IOptionalContentGroupDict* group)
{
    m_edits.Touch();
    TSL_CHECK_INTERNAL(group != nullptr);
    // Content holds no references: a group of its own object cannot be
    // named from inside an inline image.
    TSL_CHECK_INTERNAL(!Tsl::CheckedCast<CTypifiedItem>(group)->IsIndirect());
    SetItem(Tsl::CString("OC"), group);
}

// Makes the data plain text by encoding it once more, with the matching filter put first, since
// filters are listed in decoding order. Data whose first filter is already ASCIIHex or ASCII85 is
// left alone, so a second call changes nothing. An empty filter array counts as unfiltered, while
// an entry that is neither name nor array is not touched.
void CInlineImage::EncodeAscii85()
{
    Tsl::CPtr<CPdfValue> filters = GetEither("F", "Filter");
    bool needed = true;
    if (filters) {
        if (CPdfArray* array = ContentValues::Array(filters)) {
            if (array->GetSize() > 0) {
                const std::int32_t first = ValueOf(FilterNamesForReading, NameText(array->GetAt(0)));
                needed = first != 0 && first != 1;
            }
        } else if (ContentValues::Name(filters)) {
            const std::int32_t first = ValueOf(FilterNamesForReading, NameText(filters.Get()));
            needed = first != 0 && first != 1;
        } else {
            needed = false;
        }
    }
    if (!needed)
        return;
    m_edits.Touch();

    Tsl::CPtr<CPdfValue> a85 = GetObjectManager().CreateName("A85");
    if (!filters) {
        AppendToArray("F", a85.Get());
    } else if (CPdfArray* existing = ContentValues::Array(filters)) {
        // Changes the array in place, so it stays under the spelling it had. The lone name below
        // is rewritten instead: /Filter /DCTDecode becomes /F [/A85 /DCTDecode].
        existing->InsertAt(0, a85.Get());
    } else {
        Tsl::CPtr<CPdfValue> array = GetObjectManager().CreateEmptyArray();
        ContentValues::Array(array)->Add(a85.Get());
        Tsl::CPtr<CPdfValue> copy;
        filters->Clone(copy, GetValueOwner());
        ContentValues::Array(array)->Add(copy.Get());
        RemoveKey("Filter");
        SetValue("F", array.Get());
    }

    // Parameters pair with filters by index, so the new first filter needs a null in front. A
    // dictionary becomes [null dictionary], and an array gets a null inserted at 0. With no
    // parameter entry there is nothing to shift.
    if (const char* parametersKey = KeyHolding("DP", "DecodeParms")) {
        Tsl::CPtr<CPdfValue> parameters = ResolveKey(parametersKey);
        if (!parameters || ContentValues::IsNull(parameters.Get())) {
            Tsl::CPtr<CPdfValue> array = GetObjectManager().CreateEmptyArray();
            // Relies on the filters having been changed already: the count includes A85, so a null
            // entry beside /F [/A85 /Fl] becomes [null null].
            for (std::int32_t i = 0; i < GetFilterCount(); ++i)
                ContentValues::Array(array)->Add(CPdfNull::Create().Get());
            SetValue(parametersKey, array.Get());
        } else if (ContentValues::Dictionary(parameters)) {
            Tsl::CPtr<CPdfValue> array = GetObjectManager().CreateEmptyArray();
            Tsl::CPtr<CPdfValue> copy;
            parameters->Clone(copy, GetValueOwner());
            ContentValues::Array(array)->Add(CPdfNull::Create().Get());
            ContentValues::Array(array)->Add(copy.Get());
            SetValue(parametersKey, array.Get());
        } else if (CPdfArray* existing = ContentValues::Array(parameters)) {
            existing->InsertAt(0, CPdfNull::Create().Get());
        }
    }

    // The data, ASCII85-encoded.
    Tsl::CPtr<IReadImageStreamCreator> creator = Tsl::CreateObject<IReadImageStreamCreator>(Ascii85EncoderCreatorName);
    Image::CReadImageStreamPtr encoder = creator->CreateStream(GetDataStream().Get());
    Tsl::CPtr<CInlineImageData> data(new CInlineImageData());
    std::uint8_t block[128];
    // A block that is not filled marks the end, so the encoder must fill each block until its data
    // runs out. An encoded length of 256 takes three reads: 128, 128 and 0.
    for (;;) {
        const int count = encoder->Read(block, sizeof(block));
        data->bytes.insert(data->bytes.end(), block, block + count);
        if (count < static_cast<int>(sizeof(block)))
            break;
    }
    // Replaced only after the encoder is drained, since it reads from a stream over the old block.
    m_data = data;
}

// Names the base of an Indexed space, which must be an array of exactly four elements: family,
// base, highest index and lookup table. The base may be a reference and is resolved first. An
// ICCBased base is named by its component count N, so [/Indexed [/ICCBased profile] 255 table]
// with N 3 gives DeviceRGB. Only families 0, 1, 2 and 7 are given by name.
Tsl::CString CInlineImage::IndexedBaseText() const
{
    Tsl::CPtr<CPdfValue> space = GetEither("CS", "ColorSpace");
    CPdfArray* array = space ? ContentValues::Array(space) : nullptr;
    if (!array || array->GetSize() != 4)
        return "UNDEFINED";
    Tsl::CPtr<CPdfValue> base;
    if (CPdfValue* element = array->GetAt(1))
        element->Resolve(base, GetDocument());
    std::int32_t family = -1;
    if (!base)
        return "UNDEFINED";
    if (ContentValues::Name(base)) {
        family = ValueOf(ColourSpaceFamilies, NameText(base.Get()));
    } else if (CPdfArray* baseArray = ContentValues::Array(base)) {
        if (baseArray->GetSize() == 0 || !baseArray->GetAt(0) || !ContentValues::Name(baseArray->GetAt(0)))
            return "UNDEFINED";
        family = ValueOf(ColourSpaceFamilies, NameText(baseArray->GetAt(0)));
        if (family == ColourSpaceFamily_ICCBased && baseArray->GetSize() > 1) {
            Tsl::CPtr<CPdfValue> profile;
            if (CPdfValue* element = baseArray->GetAt(1))
                element->Resolve(profile, GetDocument());
            CPdfDictionary* dictionary = profile ? ContentValues::Dictionary(profile) : nullptr;
            CPdfInt* n = dictionary ? ContentValues::Int(dictionary->GetResolvedValue("N", GetDocument())) : nullptr;
            if (n && n->GetValue() == 1)
                family = 0;
            else if (n && n->GetValue() == 3)
                family = 1;
            else if (n && n->GetValue() == 4)
                family = 2;
        }
    } else {
        return "UNDEFINED";
    }
    if (family < 0)
        return "UNDEFINED";
    const char* name = family == 0 || family == 1 || family == 2 || family == 7 ? LastNameOf(ColourSpacesForReading, family)
                                                                                 : "";
    return name;
}

// Joins the properties into one line, each closed by a semicolon. A missing property still adds
// its semicolon, so every field keeps its position. An image with /F [/A85 /Fl] /CS /RGB /BPC 8
// begins "inline; A85 Fl;DeviceRGB;8;". Fields are written in a fixed order; a new one in the
// middle would shift those after it.
Tsl::CUnicodeString CInlineImage::GetDescription()
{
    std::string text = "inline;";
    const auto field = [&](const std::string& value) {
        text += value;
        text += ";";
    };
    std::string filters;
    for (std::int32_t i = 0; i < GetFilterCount(); ++i) {
        // An unknown filter is negative and is written as UNDEFINED, so the number of names still
        // matches the number of filters.
        const std::int32_t filter = GetFilter(i);
        const char* name = filter < 0 ? nullptr : LastNameOf(FilterNamesForReading, filter);
        filters += " ";
        filters += name ? name : "UNDEFINED";
    }
    field(filters);
    const std::int32_t family = GetColourSpaceFamily();
    if (family < 0)
        field("UNDEFINED");
    else if (family == ColourSpaceFamily_Indexed)
        field(std::string("Indexed+") + IndexedBaseText().Std());
    else
        field(LastNameOf(ColourSpacesForReading, family));
    field(KeyHolding("BPC", "BitsPerComponent") ? std::to_string(GetBitsPerComponent()) : "");
    field(HasKey("Intent") ? GetIntent().Std() : "");
    field(KeyHolding("IM", "ImageMask") ? (GetImageMask() ? "true" : "false") : "");
    field(HasKey("Mask") ? "true" : "");
    std::string decodeText;
    if (KeyHolding("D", "Decode")) {
        Tsl::CArray<double> decode;
        GetDecode(decode);
        if (!decode.IsEmpty()) {
            decodeText += '[';
            for (std::size_t i = 0; i < decode.GetSize(); ++i) {
                decodeText += ' ';
                decodeText += Tsl::Str(decode[i]).Std();
            }
            decodeText += ']';
        }
    }
    field(decodeText);
    bool interpolate = false;
    field(GetBoolOf("I", "Interpolate", interpolate) ? (interpolate ? "true" : "false") : "");
    Tsl::CPtr<CPdfValue> alternates = ResolveKey("Alternates");
    field(alternates && ContentValues::Array(alternates) ? std::to_string(ContentValues::Array(alternates)->GetSize()) : "");
    field(HasKey("SMask") ? "true" : "");
    std::int64_t smaskInData = 0;
    field(GetInteger("SMaskInData", smaskInData) ? std::to_string(smaskInData) : "");
    field(HasKey("OPI") ? "true" : "");
    field(HasKey("OC") ? "true" : "");
    field(HasKey("AF") ? "true" : "");
    field(HasKey("Measure") ? "true" : "");
    field(HasKey("PtData") ? "true" : "");
    return Tsl::CUnicodeString::FromAscii(text.c_str());
}

// Gives the copy a block of its own, so later changes to the data of either image do not reach the
// other.
Tsl::CPtr<IInlineImage> CInlineImage::Clone()
{
    Tsl::CPtr<CInlineImage> copy(new CInlineImage());
    CopyTo(copy.Get());
    copy->m_data = Tsl::CPtr<CInlineImageData>(new CInlineImageData());
    copy->m_data->bytes = m_data->bytes;
    return Tsl::CPtr<IInlineImage>(copy.Get());
}

// The dictionary part goes first and the bytes follow, in both directions. Loading goes through
// SetData, so streams over the earlier bytes stay valid and the edit stamp moves.
void CInlineImage::Serialize(Tsl::CArchive& archive)
{
    CTypifiedItem::Serialize(archive);
    Tsl::CArray<std::uint8_t> bytes;
    if (archive.IsStoring())
        bytes.Append(m_data->bytes.data(), m_data->bytes.size());
    ContentArchive::SerializeBytes(archive, bytes);
    if (archive.IsLoading())
        SetData(bytes);
}

// The content item.

CInlineImageContentItem::~CInlineImageContentItem()
{
    delete m_creator;
}

// Only stores the parts; the view cannot be built here, as it needs an objects factory, which
// GetInlineImage takes from a document item.
void CInlineImageContentItem::SetParsedImage(CPdfValue* dictionary, const Tsl::CArray<std::uint8_t>& bytes)
{
    m_dictionary = Tsl::CPtr<CPdfValue>(dictionary);
    m_bytes = bytes;
}

// Builds the view on the first call and returns the same one afterwards, so the document item
// matters only then. The item keeps ownership; the caller gets a plain pointer.
IInlineImage* CInlineImageContentItem::GetInlineImage(ITypifiedItem* documentItem)
{
    if (m_view)
        return m_view.Get();
    TSL_CHECK_INTERNAL(documentItem != nullptr && m_dictionary != nullptr);
    CTypifiedObjectsFactory* factory = Tsl::CheckedCast<CTypifiedObjectsFactory>(documentItem->GetObjectsFactory());
    TSL_CHECK_INTERNAL(factory != nullptr);
    m_view = CInlineImage::Create(factory, m_dictionary.Get());
    m_view->SetData(m_bytes);
    // From here the view is the one source of the image. The parsed parts are dropped so that no
    // second, outdated copy remains, and the value creator, present only after loading, is freed
    // with them.
    m_dictionary = Tsl::CPtr<CPdfValue>();
    m_bytes.RemoveAll();
    delete m_creator;
    m_creator = nullptr;
    return m_view.Get();
}

// Accepts only this library's own image class, as Serialize needs its dictionary. The image is
// shared and not copied, so later edits to it show in this item.
void CInlineImageContentItem::SetInlineImage(IInlineImage* image)
{
    CInlineImage* view = Tsl::CheckedCast<CInlineImage>(image);
    TSL_CHECK_INTERNAL(view != nullptr);
    m_view = Tsl::CPtr<CInlineImage>(view);
}

void CInlineImageContentItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        // The view wins over the parsed parts, since it may have been edited and GetInlineImage
        // empties those parts when it builds it.
        CPdfValue* dictionary = m_view ? m_view->GetDictionary() : m_dictionary.Get();
        TSL_CHECK_INTERNAL(dictionary != nullptr);
        dictionary->Serialize(archive);
        Tsl::CArray<std::uint8_t> bytes = m_bytes;
        if (m_view) {
            Image::CReadImageStreamPtr stream = m_view->GetDataStream();
            bytes.RemoveAll();
            std::uint8_t block[128];
            // Ends at the first read that gives nothing, so a partly filled block in between does
            // not cut the data short.
            for (int count; (count = stream->Read(block, sizeof(block))) > 0;) {
                for (int i = 0; i < count; ++i)
                    bytes.Add(block[i]);
            }
        }
        ContentArchive::SerializeBytes(archive, bytes);
        return;
    }
    // Kept in the item after loading and used again if the item is loaded once more;
    // GetInlineImage or the destructor frees it.
    if (!m_creator)
        m_creator = new CPdfValueCreator();
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_creator->CreateDictionary(dictionary);
    dictionary->Serialize(archive);
    m_dictionary = Tsl::CPtr<CPdfValue>(dictionary.Get());
    ContentArchive::SerializeBytes(archive, m_bytes);
    // Drops a view built before loading, which would otherwise go on hiding the dictionary and
    // bytes just read.
    m_view = Tsl::CPtr<CInlineImage>();
}

void RegisterInlineImageClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CInlineImage>(InlineImageClassName, type);
    Tsl::RegisterClass<CInlineImageContentItem>(InlineImageContentItemClassName, type);
}

} // namespace Quillon::AutoTypified
