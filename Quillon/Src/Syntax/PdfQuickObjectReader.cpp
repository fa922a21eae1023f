// The quick read of an object's value from its bytes.
#include "Syntax/PdfQuickObjectReader.h"

#include "Syntax/PdfQuickFlatDictionary.h"
#include "Syntax/PdfRecentValues.h"
#include "Values/PdfValueCreator.h"

#include <algorithm>

namespace Quillon {

namespace {

// Moves the value made into the holder, without counting it up and down.
template <class T> void TakeValue(Tsl::CPtr<CPdfValue>& holder, Tsl::CPtr<T>&& made)
{
    holder.Attach(made.Detach());
}


} // namespace

CPdfQuickObjectReader::CPdfQuickObjectReader(const CPdfReadLimits& limits) : CPdfQuickTokenizer(limits) {}

TQuickScanResult CPdfQuickObjectReader::ReadObject(const char* bytes, std::size_t size, CDocument* document,
                                                   CPdfValueCreator& creator, std::int64_t available,
                                                   std::int64_t minStreamTail, CObject& object)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    m_document = document;
    m_creator = &creator;
    object = CObject();
    Start(bytes, size);
    m_values.clear();
    m_elements.clear();
    // Values made before the read gives up are dropped: the parser then
    // makes its own, later in the order of the ids they take.
    Tsl::CPtr<CPdfValue> value;
    TQuickScanResult result = TQuickScanResult::Found;
    {
        // Nothing of the document's stays with the reader, however the read ends.
        struct CRelease {
            ~CRelease()
            {
                values.clear();
                elements.clear();
            }
            std::vector<Tsl::CPtr<CPdfValue>>& values;
            std::vector<Tsl::CPtr<CPdfValue>>& elements;
        } release{m_values, m_elements};
        result = ReadObjectFrame(
            available, minStreamTail, object, [&](TToken token) { return ReadValue(token, value); },
            [&] { return ReadFlatValue(value); });
    }
    if (result == TQuickScanResult::Found)
        object.value = std::move(value);
    return result;
}

bool CPdfQuickObjectReader::ReadValue(TToken token, Tsl::CPtr<CPdfValue>& value)
{
    if (token == TToken::ArrayBegin)
        return ReadArray(value);
    if (token == TToken::DictionaryBegin)
        return ReadDictionary(value);
    CPdfQuickItem item;
    if (!ReadScalar(token, item, m_scratch))
        return false;
    switch (item.kind) {
    case TPdfQuickItemKind::Integer:
        TakeValue(value, CPdfInt::Create(item.integer));
        break;
    case TPdfQuickItemKind::Reference:
        CPdfRecentValues::OfThread().TakeReference(value, m_document, static_cast<std::int32_t>(item.integer), item.generation);
        break;
    case TPdfQuickItemKind::Real:
        CPdfRecentValues::OfThread().TakeReal(value, item.real);
        break;
    case TPdfQuickItemKind::Name: {
        Tsl::CPtr<CPdfName> name;
        m_creator->TakeReadName(name, reinterpret_cast<const BYTE*>(item.text.data()), item.text.size());
        TakeValue(value, std::move(name));
        break;
    }
    case TPdfQuickItemKind::String: {
        Tsl::CPtr<CPdfString> string;
        m_creator->CreateStringFromBytes(string, reinterpret_cast<const BYTE*>(item.text.data()), item.text.size());
        TakeValue(value, std::move(string));
        break;
    }
    case TPdfQuickItemKind::Bool:
        TakeValue(value, CPdfBool::Create(item.integer != 0));
        break;
    case TPdfQuickItemKind::Null:
        TakeValue(value, CPdfNull::Create());
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    return true;
}

bool CPdfQuickObjectReader::ReadArray(Tsl::CPtr<CPdfValue>& value)
{
    // The elements wait beside those of the arrays open, so that the array
    // takes room for as many as it holds.
    const std::size_t first = m_elements.size();
    const bool read = ReadElements([&](TToken token) {
        Tsl::CPtr<CPdfValue> element;
        if (!ReadValue(token, element))
            return false;
        m_elements.push_back(std::move(element));
        return true;
    });
    if (!read)
        return false;
    MakeArray(first, value);
    return true;
}

void CPdfQuickObjectReader::MakeArray(std::size_t first, Tsl::CPtr<CPdfValue>& value)
{
    Tsl::CPtr<CPdfArray> array;
    m_creator->CreateArray(array);
    array->Reserve(static_cast<std::int32_t>(m_elements.size() - first));
    for (std::size_t i = first; i < m_elements.size(); ++i)
        array->Add(m_elements[i].Get());
    m_elements.resize(first);
    TakeValue(value, std::move(array));
}

bool CPdfQuickObjectReader::ReadDictionary(Tsl::CPtr<CPdfValue>& value)
{
    // The dictionary is made once its entries are read, under the id it
    // would have taken before them.
    const std::int64_t uniqueId = AllocateNewSessionUniqueId();
    const auto entry = [&](TToken token) {
        // The value's place beside its key, before the value's own keys.
        const std::size_t slot = m_values.size();
        m_values.emplace_back();
        Tsl::CPtr<CPdfValue> read;
        if (!ReadValue(token, read))
            return false;
        m_values[slot] = std::move(read);
        return true;
    };
    // ReadEntries lets the keys go after `done`.
    const auto done = [&](std::size_t first) { MakeDictionary(first, uniqueId, value); };
    return ReadEntries(entry, done);
}

void CPdfQuickObjectReader::MakeDictionary(std::size_t firstKey, std::int64_t uniqueId, Tsl::CPtr<CPdfValue>& value)
{
    // In one block with the room of the entries and that of one more (a
    // dictionary read is most often given an entry, if any: an ID, a key, a
    // count; a room outgrown stays unused). The keys were checked distinct
    // as they were read.
    const std::size_t count = m_keys.size() - firstKey;
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_creator->CreateDictionaryWithRoom(
        dictionary, static_cast<std::int32_t>(std::min<std::size_t>(count + 1, CPdfDictionary::HashTableThreshold)),
        uniqueId);
    for (std::size_t i = firstKey; i < m_keys.size(); ++i)
        dictionary->AddDistinctKeyBytes(m_keys[i].data(), m_keys[i].size(), m_values[i].Get());
    m_values.resize(firstKey);
    TakeValue(value, std::move(dictionary));
}

bool CPdfQuickObjectReader::ReadFlatValue(Tsl::CPtr<CPdfValue>& value)
{
    // The values wait beside their keys (those of an array with the
    // elements), as the token by token read keeps them.
    struct CSink {
        void Key(std::string_view key)
        {
            reader.m_keys.push_back(key);
            reader.m_values.emplace_back();
        }
        void Put(Tsl::CPtr<CPdfValue>&& made)
        {
            if (inArray)
                reader.m_elements.push_back(std::move(made));
            else
                reader.m_values.back() = std::move(made);
        }
        void Name(std::string_view name)
        {
            Tsl::CPtr<CPdfName> made;
            reader.m_creator->TakeReadName(made, reinterpret_cast<const BYTE*>(name.data()), name.size());
            Tsl::CPtr<CPdfValue> held;
            TakeValue(held, std::move(made));
            Put(std::move(held));
        }
        void Integer(std::int64_t integer)
        {
            Tsl::CPtr<CPdfValue> held;
            TakeValue(held, CPdfInt::Create(integer));
            Put(std::move(held));
        }
        void Reference(std::int32_t number, std::int32_t generation)
        {
            Tsl::CPtr<CPdfValue> held;
            CPdfRecentValues::OfThread().TakeReference(held, reader.m_document, number, generation);
            Put(std::move(held));
        }
        void BeginArray()
        {
            inArray = true;
            first = reader.m_elements.size();
        }
        void EndArray()
        {
            inArray = false;
            reader.MakeArray(first, reader.m_values.back());
        }
        CPdfQuickObjectReader& reader;
        bool inArray = false;
        std::size_t first = 0;
    } sink{*this};
    const std::size_t firstKey = m_keys.size();
    if (!ReadFlatDictionary(sink)) {
        // What was made goes; the token by token read makes its own.
        m_keys.resize(firstKey);
        m_values.resize(firstKey);
        m_elements.clear();
        return false;
    }
    // The id taken after the entries is the one taken before them: a flat
    // dictionary holds no dictionary of its own.
    MakeDictionary(firstKey, AllocateNewSessionUniqueId(), value);
    m_keys.resize(firstKey);
    return true;
}

} // namespace Quillon
