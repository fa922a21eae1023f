// The stream objects the typed classes make (a get-or-create of a stream
// key, a new element of a stream array, a new entry of a map of streams):
// each is a dictionary the library made, so the class it is bound as writes
// its fixed names into it, as into a stream made by that class's name. The
// table of every such operation is written from the schema (StreamGetters.h).
#include "Documents/PdfDocumentImpl.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"
#include "StreamGetters.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.ImageDict.h"
#include "Typified/TypifiedItem.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using StreamGettersTest::StreamGetters;
using StreamGettersTest::TStreamGetter;
using TypifiedTest::NameAt;

const Tsl::CString OwnersKey("QuillonOwners");
const Tsl::CString StreamsKey("QuillonStreams");

// A document of one page, as a file holds it.
std::string OnePageFile()
{
    QuillonTest::CPdfTextBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>")
        .Table("/Size 4 /Root 1 0 R")
        .StartXref();
    return builder.Text();
}

std::string Name(const char16_t* name)
{
    return Tsl::CUnicodeString(name).ToUtf8();
}

// The names the class registered under the name writes into a dictionary it makes.
std::vector<std::pair<std::string, std::string>> FixedNamesOf(const char16_t* kind)
{
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(kind));
    const auto* item = dynamic_cast<const CTypifiedItem*>(object.Get());
    std::vector<std::pair<std::string, std::string>> names;
    if (!item)
        return names;
    for (const TFixedName* fixed = item->GetFixedNames(); fixed->key != nullptr; ++fixed)
        names.emplace_back(fixed->key->Std(), fixed->name);
    return names;
}

CPdfDictionary& CatalogDictionary(IPdfDocument& document)
{
    Tsl::CPtr<ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    CPdfDictionary* dictionary = Tsl::CheckedCast<CTypifiedItem>(catalog.Get())->GetDictionary();
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    return *dictionary;
}

// The object the element of the catalog's array names.
Tsl::CPtr<CPdfObject> ListedObject(IPdfDocument& document, const Tsl::CString& key, std::int32_t index)
{
    CDocument& base = *Tsl::CheckedCast<CDocument>(&document);
    const CPdfValue* list = CatalogDictionary(document).GetResolvedValue(key, &base);
    if (!list || list->GetType() != PdfValueArray || index >= list->AsArray()->GetSize())
        return nullptr;
    const CPdfValue* element = list->AsArray()->GetAt(index);
    Tsl::CPtr<CPdfObject> object;
    if (element->GetType() == PdfValueObjRef)
        element->AsObjRef()->GetObject(object, &base);
    return object;
}

std::string DataOf(ITypifiedStream& stream)
{
    std::string data(static_cast<std::size_t>(stream.GetLength()), '\0');
    stream.Read(0, data.data(), static_cast<std::int32_t>(data.size()));
    return data;
}

// The dictionary of the object of a stream the file holds, as one line of text.
CPdfDictionary* DictionaryOf(CPdfObject& object)
{
    Tsl::CPtr<CPdfValue> value = object.GetValue();
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

void ExpectFixedNames(const TStreamGetter& getter, CPdfObject& object)
{
    CPdfDictionary* dictionary = DictionaryOf(object);
    ASSERT_NE(dictionary, nullptr);
    for (const auto& [key, name] : FixedNamesOf(getter.kind))
        EXPECT_EQ(NameAt(*dictionary, key.c_str()), name) << key;
}

} // namespace

TEST(NewStreams, EveryStreamAGetterMakesTakesTheNamesOfTheClassItIsBoundAs)
{
    // The documents read from memory read their bytes as long as they live.
    const std::string input = OnePageFile();
    SaveTest::TReadBack opened = SaveTest::ReadBack(input);
    ASSERT_TRUE(opened.document);
    CPdfDocument& pdf = opened.Pdf();
    CTypifiedObjectsFactory* factory = pdf.GetTypifiedFactory();
    Tsl::CPtr<CPdfArray> owners;
    Tsl::CPtr<CPdfArray> streams;
    pdf.GetValueCreator().CreateArray(owners);
    pdf.GetValueCreator().CreateArray(streams);
    std::size_t named = 0;
    for (const TStreamGetter& getter : StreamGetters) {
        SCOPED_TRACE(Name(getter.owner) + "::" + getter.operation + " as " + Name(getter.kind));
        Tsl::CPtr<ITypifiedItem> owner;
        factory->CreateTypifiedNew(owner, Tsl::CUnicodeString(getter.owner));
        ASSERT_TRUE(owner);
        Tsl::CPtr<ITypifiedStream> stream = getter.make(*owner);
        ASSERT_TRUE(stream);
        stream->Write("quillon", 7);
        Tsl::CPtr<ITypifiedItem> bound;
        factory->CreateTypified(bound, Tsl::CUnicodeString(getter.kind), stream->GetObject().Get());
        ASSERT_TRUE(bound);
        EXPECT_TRUE(Tsl::CheckedCast<CTypifiedItem>(bound.Get())->IsMade());
        ExpectFixedNames(getter, *Tsl::CheckedCast<CPdfObject>(stream->GetObject().Get()));
        named += FixedNamesOf(getter.kind).empty() ? 0 : 1;
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, Tsl::CheckedCast<CPdfObject>(owner->GetObject().Get()));
        owners->Add(reference.Get());
        CPdfObjRef::CreateForObject(reference, Tsl::CheckedCast<CPdfObject>(stream->GetObject().Get()));
        streams->Add(reference.Get());
    }
    // The kinds with names of their own: metadata, images, forms, CMaps,
    // object streams, sounds, 3D streams, embedded files.
    EXPECT_GE(named, 30u);
    CatalogDictionary(*opened.document).SetAt(OwnersKey, owners.Get());
    CatalogDictionary(*opened.document).SetAt(StreamsKey, streams.Get());

    // Saved, read back, bound again and written again, saved once more.
    std::vector<std::string> saved{SaveTest::Save(&pdf, SaveTest::ReadableParams().Get())};
    saved.reserve(2);
    for (const char* round : {"first save", "second save"}) {
        SCOPED_TRACE(round);
        SaveTest::ExpectQpdfClean(saved.back());
        SaveTest::TReadBack read = SaveTest::ReadBack(saved.back());
        ASSERT_TRUE(read.document);
        CTypifiedObjectsFactory* readFactory = read.Pdf().GetTypifiedFactory();
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(StreamGetters)); ++i) {
            const TStreamGetter& getter = StreamGetters[i];
            SCOPED_TRACE(Name(getter.owner) + "::" + getter.operation + " as " + Name(getter.kind));
            Tsl::CPtr<CPdfObject> object = ListedObject(*read.document, StreamsKey, i);
            ASSERT_TRUE(object);
            ExpectFixedNames(getter, *object);
            // The file's dictionary now: a wrap writes nothing more, an edit
            // of its data keeps the names.
            Tsl::CPtr<ITypifiedItem> bound;
            readFactory->CreateTypified(bound, Tsl::CUnicodeString(getter.kind), object.Get());
            ASSERT_TRUE(bound);
            EXPECT_FALSE(Tsl::CheckedCast<CTypifiedItem>(bound.Get())->IsMade());
            Tsl::CPtr<ITypifiedStream> stream = bound->GetStream();
            ASSERT_TRUE(stream);
            EXPECT_EQ(DataOf(*stream), std::string(round[0] == 'f' ? "quillon" : "quillon!"));
            if (round[0] == 'f') {
                stream->SetPosition(stream->GetLength());
                stream->Write("!", 1);
            }
            ExpectFixedNames(getter, *object);
            // The owner's key names the stream it made.
            EXPECT_TRUE(ListedObject(*read.document, OwnersKey, i));
        }
        if (round[0] == 'f')
            saved.push_back(SaveTest::Save(&read.Pdf(), SaveTest::ReadableParams(false, false).Get()));
    }
}

TEST(NewStreams, ANewStreamStaysPlainUntilAClassWithNamesBindsIt)
{
    const std::string input = OnePageFile();
    SaveTest::TReadBack opened = SaveTest::ReadBack(input);
    ASSERT_TRUE(opened.document);
    CTypifiedObjectsFactory* factory = opened.Pdf().GetTypifiedFactory();
    Tsl::CPtr<ITypifiedItem> owner;
    factory->CreateTypifiedNew(owner, Tsl::CUnicodeString(u"Typified.ImageDict"));
    Tsl::CPtr<IImageDict> image(dynamic_cast<IImageDict*>(owner.Get()));
    ASSERT_TRUE(image);
    Tsl::CPtr<ITypifiedStream> metadata = image->GetOrCreateMetadata();
    ASSERT_TRUE(metadata);
    metadata->Write("<x/>", 4);
    // A getter's stream read again is the same object, and still plain.
    Tsl::CPtr<ITypifiedStream> again = image->GetMetadata();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetObject().Get(), metadata->GetObject().Get());
    CPdfDictionary* dictionary = DictionaryOf(*Tsl::CheckedCast<CPdfObject>(metadata->GetObject().Get()));
    ASSERT_NE(dictionary, nullptr);
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Type")));
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Subtype")));
    // Bound as the plain stream dictionary, it stays so; bound as metadata
    // afterwards, it becomes metadata.
    Tsl::CPtr<ITypifiedItem> plain;
    factory->CreateTypified(plain, Tsl::CUnicodeString(u"Typified.StreamDict"), metadata->GetObject().Get());
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Type")));
    Tsl::CPtr<ITypifiedItem> bound;
    factory->CreateTypified(bound, Tsl::CUnicodeString(u"Typified.MetadataStreamDict"), metadata->GetObject().Get());
    EXPECT_EQ(NameAt(*dictionary, "Type"), "Metadata");
    EXPECT_EQ(NameAt(*dictionary, "Subtype"), "XML");
}
