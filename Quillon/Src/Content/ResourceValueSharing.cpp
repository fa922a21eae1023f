#include "Content/ResourceValueSharing.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Tsl/Exception.h"
#include "Values/PdfEntities.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string_view>

namespace Quillon::ResourceValueSharing {

namespace {

// Levels of values followed: a form, its resources, their kinds and the
// forms they name, and so on.
constexpr int Depth = 12;

// Levels of values a key looks into (a coarser key only shares more), and
// the references followed from one to the value an object holds.
constexpr int KeyDepth = 4;
constexpr int KeyHops = 16;

std::atomic<std::int64_t> Steps{0};

void Step() noexcept
{
    Steps.fetch_add(1, std::memory_order_relaxed);
}

bool Alike(CPdfValue* a, CPdfValue* b, CDocument& document, int depth);

bool AlikeDictionaries(CPdfDictionary& a, CPdfDictionary& b, CDocument& document, int depth, bool stream)
{
    const auto counted = [stream](const Tsl::CString& key) {
        return !stream || (key != "Length" && key != "Filter" && key != "DecodeParms");
    };
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < a.GetCount(); ++i) {
        Tsl::CString key;
        a.GetKeyAt(key, i);
        if (!counted(key))
            continue;
        ++count;
        if (!Alike(a.GetValueAt(i), b.Lookup(key), document, depth))
            return false;
    }
    for (std::int32_t i = 0; i < b.GetCount(); ++i) {
        Tsl::CString key;
        b.GetKeyAt(key, i);
        if (counted(key))
            --count;
    }
    return count == 0;
}

CByteArray DecodedData(CPdfObject& object)
{
    // Data that cannot be read are like no other data.
    CByteArray data;
    auto* stream = dynamic_cast<CPdfObjectStream*>(object.GetStream());
    if (stream)
        stream->ReadDecodedData(data, std::numeric_limits<std::int32_t>::max());
    return data;
}

bool AlikeObjects(CPdfObject& a, CPdfObject& b, CDocument& document, int depth)
{
    if (a.GetUniqueId() == b.GetUniqueId())
        return true;
    const bool streams = a.GetStream() != nullptr;
    if (streams != (b.GetStream() != nullptr))
        return false;
    Tsl::CPtr<CPdfValue> va = a.GetValue();
    Tsl::CPtr<CPdfValue> vb = b.GetValue();
    if (!streams)
        return Alike(va.Get(), vb.Get(), document, depth);
    CPdfDictionary* da = va ? va->AsDictionary() : nullptr;
    CPdfDictionary* db = vb ? vb->AsDictionary() : nullptr;
    if (!da || !db || !AlikeDictionaries(*da, *db, document, depth, true))
        return false;
    // Data of one encoding and of other lengths are taken for other data
    // without decoding either (a stream that paints alike is then merely
    // not shared).
    auto* sa = dynamic_cast<CPdfObjectStream*>(a.GetStream());
    auto* sb = dynamic_cast<CPdfObjectStream*>(b.GetStream());
    const auto same = [&](const char* key) {
        CPdfValue* x = da->Lookup(Tsl::CString(key));
        CPdfValue* y = db->Lookup(Tsl::CString(key));
        return x && y ? x->IsEqual(y) : x == y;
    };
    try {
        if (sa && sb && sa->GetLevel() == sb->GetLevel() && same("Filter") && same("DecodeParms") &&
            sa->GetLength() != sb->GetLength())
            return false;
        return DecodedData(a) == DecodedData(b);
    } catch (Tsl::CCheckException* e) {
        // Data that cannot be read are like no other data.
        Tsl::CExceptionHolder holder(e);
        return false;
    } catch (const Tsl::CException&) {
        return false;
    }
}

// Numbers of equal value, whatever their kinds.
bool SameNumber(CPdfValue* a, CPdfValue* b)
{
    const auto number = [](CPdfValue* value, double& out) {
        if (value->GetType() == PdfValueInt)
            out = static_cast<double>(value->AsInt()->GetValue());
        else if (value->GetType() == PdfValueFloat)
            out = value->AsFloat()->GetValue();
        else
            return false;
        return true;
    };
    double x = 0.0, y = 0.0;
    // Reals are equal among themselves within this tolerance: an integer and
    // a real are too. A NaN fails the comparison.
    return number(a, x) && number(b, y) && std::fabs(x - y) < CPdfFloat::EqualityTolerance;
}

bool Alike(CPdfValue* a, CPdfValue* b, CDocument& document, int depth)
{
    Step();
    if (!a || !b)
        return a == b;
    if (a->IsEqual(b) || SameNumber(a, b))
        return true;
    if (depth <= 0)
        return false;
    if (a->GetType() != b->GetType()) {
        // An object that is no stream is like a direct value alike its own.
        CPdfValue* reference = a->GetType() == PdfValueObjRef ? a : b->GetType() == PdfValueObjRef ? b : nullptr;
        Tsl::CPtr<CPdfObject> object;
        if (reference)
            static_cast<CPdfObjRef*>(reference)->GetObject(object, &document);
        if (!object || object->GetStream())
            return false;
        Tsl::CPtr<CPdfValue> held = object->GetValue();
        return held && held->GetType() != PdfValueObjRef &&
               Alike(held.Get(), reference == a ? b : a, document, depth - 1);
    }
    switch (a->GetType()) {
    case PdfValueObjRef: {
        Tsl::CPtr<CPdfObject> oa, ob;
        static_cast<CPdfObjRef*>(a)->GetObject(oa, &document);
        static_cast<CPdfObjRef*>(b)->GetObject(ob, &document);
        return oa && ob && AlikeObjects(*oa, *ob, document, depth - 1);
    }
    case PdfValueDictionary:
        return AlikeDictionaries(*a->AsDictionary(), *b->AsDictionary(), document, depth - 1, false);
    case PdfValueArray: {
        CPdfArray* ea = a->AsArray();
        CPdfArray* eb = b->AsArray();
        if (ea->GetSize() != eb->GetSize())
            return false;
        for (std::int32_t i = 0; i < ea->GetSize(); ++i)
            if (!Alike(ea->GetAt(i), eb->GetAt(i), document, depth - 1))
                return false;
        return true;
    }
    default:
        return false;
    }
}

std::uint64_t Mix(std::uint64_t seed, std::uint64_t value) noexcept
{
    // splitmix64 of the pair.
    std::uint64_t x = seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::uint64_t BytesKey(const void* data, std::size_t size) noexcept
{
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
}

// Marks of the kinds of values in a key.
enum : std::uint64_t {
    KeyNone = 1,
    KeyDeep,
    KeyNumber,
    KeyNull,
    KeyReference,
    KeyMissing,
    KeyEmpty,
    KeyChain,
    KeyDictionary,
    KeyArray,
    KeyStream,
    KeyUnreadable,
    KeyScalar,
};

// Which numbers lying near the edge of their cell are keyed by the cell
// next to it (bit i for the i-th met), and how many were met.
struct TCellChoice {
    std::uint32_t neighbours = 0;
    int nearEdge = 0;
};

std::uint64_t KeyOf(CPdfValue* value, CDocument& document, TKeyDetail detail, int depth, bool top,
                    TCellChoice& choice);

// The width of the cells of numbers in keys: numbers alike lie in one cell
// or, the one near an edge, in the cells on either side of it.
constexpr double NumberCell = 1.0 / 64;

std::uint64_t NumberKey(double x, TCellChoice& choice)
{
    const double scaled = x / NumberCell;
    double cell = std::floor(scaled);
    const double near = CPdfFloat::EqualityTolerance / NumberCell;
    const double within = scaled - cell;
    double neighbour = cell;
    if (within <= near)
        neighbour = cell - 1;
    else if (within >= 1 - near)
        neighbour = cell + 1;
    if (neighbour != cell) {
        const int index = choice.nearEdge++;
        if (index < 32 && (choice.neighbours >> index) & 1U)
            cell = neighbour;
    }
    if (cell == 0)
        cell = 0; // -0 and 0 alike
    std::uint64_t bits = 0;
    std::memcpy(&bits, &cell, sizeof bits);
    return Mix(KeyNumber, bits);
}

// The entries, in any order; a stream's length and filters left out.
std::uint64_t EntriesKey(CPdfDictionary& entries, CDocument& document, TKeyDetail detail, int depth, bool stream,
                         TCellChoice& choice)
{
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
        Tsl::CString key;
        entries.GetKeyAt(key, i);
        if (stream && (key == "Length" || key == "Filter" || key == "DecodeParms"))
            continue;
        ++count;
        sum += Mix(BytesKey(key.GetBytes(), key.GetLength()),
                   KeyOf(entries.GetValueAt(i), document, detail, depth - 1, false, choice));
    }
    return Mix(Mix(KeyDictionary, count), sum);
}

std::uint64_t StreamKey(CPdfObject& object, CDocument& document, TKeyDetail detail, int depth, bool top,
                        TCellChoice& choice)
{
    Tsl::CPtr<CPdfValue> value = object.GetValue();
    CPdfDictionary* entries = value ? value->AsDictionary() : nullptr;
    std::uint64_t key = Mix(KeyStream, entries ? EntriesKey(*entries, document, detail, depth, true, choice) : KeyNone);
    if (detail != TKeyDetail::Data || !top)
        return key;
    try {
        const CByteArray data = DecodedData(object);
        return Mix(key, BytesKey(data.GetData(), data.GetSize()));
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    } catch (const Tsl::CException&) {
    }
    return Mix(key, KeyUnreadable);
}

// A key that values alike share (for TKeyDetail::Held, values equal): the
// kinds and the entries of containers, the bytes of names and strings, the
// values objects hold (with the decoded data of the value's own stream for
// TKeyDetail::Data), numbers by their cells; references followed from one object to the next cost no level, as
// a reference is alike the value its object holds.
std::uint64_t KeyOf(CPdfValue* value, CDocument& document, TKeyDetail detail, int depth, bool top,
                    TCellChoice& choice)
{
    if (!value)
        return KeyNone;
    if (depth <= 0)
        return KeyDeep;
    switch (value->GetType()) {
    case PdfValueInt:
        return NumberKey(static_cast<double>(value->AsInt()->GetValue()), choice);
    case PdfValueFloat:
        return NumberKey(value->AsFloat()->GetValue(), choice);
    case PdfValueNull:
        return KeyNull;
    case PdfValueObjRef: {
        if (detail == TKeyDetail::Held)
            return Mix(KeyReference, value->GetHashCode());
        Tsl::CPtr<CPdfValue> reference(value);
        for (int hop = 0; hop < KeyHops; ++hop) {
            Tsl::CPtr<CPdfObject> object;
            static_cast<CPdfObjRef*>(reference.Get())->GetObject(object, &document);
            if (!object)
                return Mix(KeyMissing, reference->GetHashCode());
            if (object->GetStream())
                return StreamKey(*object, document, detail, depth, top, choice);
            Tsl::CPtr<CPdfValue> held = object->GetValue();
            if (!held)
                return KeyEmpty;
            if (held->GetType() != PdfValueObjRef)
                return KeyOf(held.Get(), document, detail, depth, top, choice);
            reference = held;
        }
        return KeyChain;
    }
    case PdfValueDictionary:
        return EntriesKey(*value->AsDictionary(), document, detail, depth, false, choice);
    case PdfValueArray: {
        CPdfArray* elements = value->AsArray();
        std::uint64_t key = Mix(KeyArray, static_cast<std::uint64_t>(elements->GetSize()));
        for (std::int32_t i = 0; i < elements->GetSize(); ++i)
            key = Mix(key, KeyOf(elements->GetAt(i), document, detail, depth - 1, false, choice));
        return key;
    }
    default:
        return Mix(Mix(KeyScalar, static_cast<std::uint64_t>(value->GetType())), value->GetHashCode());
    }
}

} // namespace

bool PaintAlike(CPdfValue* a, CPdfValue* b, CDocument& document)
{
    return Alike(a, b, document, Depth);
}

std::uint64_t AlikeKey(CPdfValue* value, CDocument& document, TKeyDetail detail, std::uint32_t neighbours,
                       int* nearEdge)
{
    Step();
    TCellChoice choice;
    choice.neighbours = neighbours;
    const std::uint64_t key = KeyOf(value, document, detail, detail == TKeyDetail::Held ? 64 : KeyDepth, true, choice);
    if (nearEdge)
        *nearEdge = choice.nearEdge;
    return key;
}

std::int64_t GetComparisonSteps() noexcept
{
    return Steps.load(std::memory_order_relaxed);
}

} // namespace Quillon::ResourceValueSharing
