#include "Content/ResourceValueSharing.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Tsl/Exception.h"
#include "Values/PdfEntities.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Quillon::ResourceValueSharing {

namespace {

// Levels of values followed: a form, its resources, their kinds and the
// forms they name, and so on.
constexpr int Depth = 12;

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

} // namespace

bool PaintAlike(CPdfValue* a, CPdfValue* b, CDocument& document)
{
    return Alike(a, b, document, Depth);
}

Tsl::CString FindEntryLike(const CPdfDictionary& entries, CPdfValue* value, CDocument& document,
                           const Tsl::CString& except)
{
    if (!value)
        return Tsl::CString();
    // Equal values first: they need no object read.
    for (const bool deep : {false, true}) {
        for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
            Tsl::CString key;
            entries.GetKeyAt(key, i);
            if (!except.IsEmpty() && key == except)
                continue;
            CPdfValue* held = entries.GetValueAt(i);
            if (held && (deep ? Alike(held, value, document, Depth) : held->IsEqual(value)))
                return key;
        }
    }
    return Tsl::CString();
}

} // namespace Quillon::ResourceValueSharing
