// The generated Filespec, embedded file, collection and web
// capture dictionaries: their registration, key tables and operations, and
// the value kinds files hold (FS and a sort's columns are names, RF maps
// names to arrays, a collection item's values are its own entries).
#include "Typified.CollectionDictImpl.h"
#include "Typified.CollectionFieldDictImpl.h"
#include "Typified.CollectionItemDictImpl.h"
#include "Typified.CollectionSchemaDictImpl.h"
#include "Typified.CollectionSortDictImpl.h"
#include "Typified.CollectionSplitDictImpl.h"
#include "Typified.CollectionSubitemDictImpl.h"
#include "Typified.CommandDictImpl.h"
#include "Typified.CommandSettingsDictImpl.h"
#include "Typified.ConversionEngineSettingsDictImpl.h"
#include "Typified.EmbeddedFileParameterDictImpl.h"
#include "Typified.EmbeddedFileStreamDictImpl.h"
#include "Typified.FileSpecificationDictImpl.h"
#include "Typified.FolderDictImpl.h"
#include "Typified.ImageDictImpl.h"
#include "Typified.MacOSFileInformationDictImpl.h"
#include "Typified.SourceInformationDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "Typified.URLAliasDictImpl.h"
#include "Typified.UnorderedStringArray.h"
#include "Typified.UnorderedStringStreamArray.h"
#include "Typified.WebCaptureContentSetDictImpl.h"
#include "Typified.WebCaptureImageSetDictImpl.h"
#include "Typified.WebCaptureInformationDictImpl.h"
#include "Typified.WebCapturePageSetDictImpl.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::CValues;
using ValueTest::ExpectInternalError;

// The fixture joins GoogleTest to the document helpers. The two tests named TypifiedFilesClasses
// do without it, since they look at classes and key tables and need no dictionary.
class Files : public ::testing::Test, public CTypifiedDocument {};

TEST(TypifiedFilesClasses, EachRegisteredNameCreatesItsClass)
{
    // Each row ties a registered name to the one implementation class it has to produce. A class
    // added to this group is covered only once it has a row here.
    ExpectEachNameCreatesItsClass({
        {u"Typified.FileSpecificationDict", IsA<CFileSpecificationDictImpl>},
        {u"Typified.EmbeddedFileStreamDict", IsA<CEmbeddedFileStreamDictImpl>},
        {u"Typified.EmbeddedFileParameterDict", IsA<CEmbeddedFileParameterDictImpl>},
        {u"Typified.MacOSFileInformationDict", IsA<CMacOSFileInformationDictImpl>},
        {u"Typified.CollectionDict", IsA<CCollectionDictImpl>},
        {u"Typified.CollectionSchemaDict", IsA<CCollectionSchemaDictImpl>},
        {u"Typified.CollectionFieldDict", IsA<CCollectionFieldDictImpl>},
        {u"Typified.CollectionSortDict", IsA<CCollectionSortDictImpl>},
        {u"Typified.CollectionSplitDict", IsA<CCollectionSplitDictImpl>},
        {u"Typified.CollectionItemDict", IsA<CCollectionItemDictImpl>},
        {u"Typified.CollectionSubitemDict", IsA<CCollectionSubitemDictImpl>},
        {u"Typified.FolderDict", IsA<CFolderDictImpl>},
        {u"Typified.WebCaptureInformationDict", IsA<CWebCaptureInformationDictImpl>},
        {u"Typified.WebCaptureContentSetDict", IsA<CWebCaptureContentSetDictImpl>},
        {u"Typified.WebCapturePageSetDict", IsA<CWebCapturePageSetDictImpl>},
        {u"Typified.WebCaptureImageSetDict", IsA<CWebCaptureImageSetDictImpl>},
        {u"Typified.SourceInformationDict", IsA<CSourceInformationDictImpl>},
        {u"Typified.URLAliasDict", IsA<CURLAliasDictImpl>},
        {u"Typified.CommandDict", IsA<CCommandDictImpl>},
        {u"Typified.CommandSettingsDict", IsA<CCommandSettingsDictImpl>},
        {u"Typified.ConversionEngineSettingsDict", IsA<CConversionEngineSettingsDictImpl>},
    });
    EXPECT_TRUE(CFileSpecificationDictImpl::Landed);
    EXPECT_TRUE(CEmbeddedFileStreamDictImpl::Landed);
}

// The rows are compared as whole lists, so a key that is added, dropped, renamed or moved fails
// the test, and so does a change in the part after the slash. Objects made without a dictionary
// are enough, because the table belongs to the class.
TEST(TypifiedFilesClasses, KeyTablesListTheKeysInOrder)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(KeyRows(CFileSpecificationDictImpl()),
              (V{"Type/0", "FS/0", "F/7", "UF/7", "DOS/0", "Mac/0", "Unix/0", "ID/0", "V/2", "EF/0", "RF/3", "Desc/6",
                 "CI/7", "Thumb/8", "AFRelationship/8"}));
    // its own keys, then the stream dictionary's
    EXPECT_EQ(KeyRows(CEmbeddedFileStreamDictImpl()), (V{"Type/0", "Subtype/0", "Params/0", "Length/0/r", "Filter/0",
                                                      "DecodeParms/0", "F/2", "FFilter/2", "FDecodeParms/2", "DL/5"}));
    EXPECT_EQ(KeyRows(CWebCapturePageSetDictImpl()),
              (V{"T/0", "TID/0", "Type/0", "S/0/r", "ID/0/r", "O/0/r", "SI/0/r", "CT/0", "TS/0"}));
    const V folder = KeyRows(CFolderDictImpl());
    // The size is asserted first because the loop below would pass without a single check if the
    // table were empty.
    ASSERT_EQ(folder.size(), 12u);
    for (const std::string& row : folder)
        EXPECT_NE(row.find("/8"), std::string::npos) << row;
    // A class may have no keys at all; its table is then empty and not an error.
    EXPECT_EQ(KeyRows(CConversionEngineSettingsDictImpl()).size(), 0u);
}

// The classes that waited for the Filespec class hand it out now.
TEST_F(Files, AssociatedFilesOfImagesAreFileSpecifications)
{
    // The specification is placed in the image's AF array by reference, so the getter has to
    // resolve object 3 before it can wrap the dictionary.
    Tsl::CPtr<CPdfDictionary> filespec = Dict({{"Type", values.Name("Filespec")}, {"F", values.String("data.csv")},
                                           {"AFRelationship", values.Name("Source")}});
    Tsl::CPtr<CPdfDictionary> image = Dict({{"Type", values.Name("XObject")}, {"Subtype", values.Name("Image")},
                                            {"AF", values.Array({Ref(3, filespec)})}});
    Tsl::CPtr<CImageDictImpl> read = Wrap<CImageDictImpl>(image.Get());
    ASSERT_EQ(read->GetAFCount(), 1);
    Tsl::CPtr<IFileSpecificationDict> file = read->GetAFAt(0);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetF(), Tsl::CString("data.csv"));
    // The name Source in the file comes out as a value of the enumeration, not as text.
    EXPECT_EQ(file->GetAFRelationship(), FileSpecificationDictAFRelationship_Source);
}

TEST_F(Files, FileSystemNamesAndRelatedFilesAsFilesHoldThem)
{
    // One object serves for both chunks. It is given a stream, so the two references in the array
    // below name a stream and not just a dictionary.
    ValueTest::CTestObject* chunkObject = AddObject(4, Dict());
    chunkObject->CreateEmptyStream();
    Tsl::CPtr<CPdfValue> chunk(RefTo(chunkObject).Get());
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"FS", values.Name("URL")}, {"F", values.String("http://example.org/a.pdf")},
              {"RF", Dict({{"F", values.Array({values.String("a.001"), chunk, values.String("a.002"), chunk})}})}});
    Tsl::CPtr<CFileSpecificationDictImpl> filespec = Wrap<CFileSpecificationDictImpl>(dictionary.Get());
    EXPECT_EQ(filespec->GetFS(), Tsl::CString("URL"));
    EXPECT_EQ(filespec->GetF(), Tsl::CString("http://example.org/a.pdf"));
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Type"))); // a read writes no kind name
    // This counts the entries of the map, which is the single key F, and not the four elements of
    // the array under it.
    ASSERT_EQ(filespec->GetRFEntryCount(), 1);
    EXPECT_EQ(filespec->GetRFEntryName(0), Tsl::CString("F"));
    Tsl::CPtr<IUnorderedStringStreamArray> related = filespec->GetRFEntry(Tsl::CString("F"));
    ASSERT_TRUE(related);
    // Names and streams alternate and are addressed by raw position: index 2 is the second file
    // name and index 3 the stream that belongs to it.
    ASSERT_EQ(related->GetCount(), 4);
    EXPECT_EQ(related->GetStringAt(2), Tsl::CString("a.002"));
    EXPECT_TRUE(related->GetStreamAt(3));
    // Writing the same value back shows that the setter keeps to the kind files use. A string in
    // its place would read the same but change the file.
    filespec->SetFS(Tsl::CString("URL"));
    EXPECT_EQ(ValueAt(*dictionary, "FS")->GetType(), PdfValueName);
    // A new map of related files holds arrays.
    Tsl::CPtr<CFileSpecificationDictImpl> fresh = Wrap<CFileSpecificationDictImpl>(Dict().Get());
    // The dictionary has no RF, so this call has to make the map as well as the array. What is
    // added through the returned array must show when the entry is fetched again, which proves
    // that it is the stored one.
    Tsl::CPtr<IUnorderedStringStreamArray> made = fresh->CreateRFEntry(Tsl::CString("UF"));
    made->AddString(Tsl::CString("b.001"));
    made->InsertNewStreamAt(1);
    EXPECT_EQ(fresh->GetRFEntry(Tsl::CString("UF"))->GetCount(), 2);
}

// A file name or URL is data: reading it names the file, opens nothing and
// makes nothing; the embedded bytes are those of the stream.
TEST_F(Files, FileNamesAreDataOnly)
{
    // The process id makes it unlikely that such a directory is there already, so the last check
    // of this test can tell that nothing was created.
    const std::string missing = "/nonexistent-quillon-" + std::to_string(::getpid()) + "/made.txt";
    Tsl::CPtr<CPdfValue> stream = Ref(5, Dict({{"Type", values.Name("EmbeddedFile")}}));
    // The second path usually does exist on Linux. A getter that opened the file would find
    // something there, yet the expected result is the path itself.
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"F", values.String(missing)}, {"UF", values.String("/etc/hostname")}, {"EF", Dict({{"F", stream}})}});
    Tsl::CPtr<CFileSpecificationDictImpl> filespec = Wrap<CFileSpecificationDictImpl>(dictionary.Get());
    EXPECT_EQ(filespec->GetF(), Tsl::CString(missing.c_str()));
    EXPECT_EQ(filespec->GetUF(), Tsl::CUnicodeString(u"/etc/hostname"));
    Tsl::CPtr<IEmbeddedFileStreamDict> embedded = filespec->GetEFEntry(Tsl::CString("F"));
    ASSERT_TRUE(embedded);
    Tsl::CPtr<ITypifiedStream> data = embedded->GetStream();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetLength(), 0); // the stream's own (empty) data, not a file's
    // The parent directory is looked up and not the file, so a directory made in preparation for a
    // write would be noticed too.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(missing).parent_path()));
}

TEST_F(Files, EmbeddedFileStreamsAndTheirParameters)
{
    Tsl::CPtr<CPdfDictionary> parameters = Dict({{"Size", CValues::Int(12)}, {"ModDate", values.String("D:20240102030405Z")},
                                                 {"CheckSum", values.String("0123456789abcdef")}});
    // The dictionary has no Type, and its filter is given in the short form Fl. Both have to be
    // accepted as they stand.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Subtype", values.Name("text/plain")}, {"Params", parameters},
                                                 {"Length", CValues::Int(12)}, {"Filter", values.Name("Fl")}});
    Tsl::CPtr<CEmbeddedFileStreamDictImpl> embedded = Wrap<CEmbeddedFileStreamDictImpl>(dictionary.Get());
    EXPECT_EQ(embedded->GetSubtype(), Tsl::CString("text/plain"));
    // The short name is mapped to the same enumeration value as the full one.
    EXPECT_EQ(embedded->GetFilter(), StreamFilter_FlateDecode);
    // The length is the entry's 12. No stream data was written in this test, so it cannot have
    // been measured.
    EXPECT_EQ(embedded->GetLength(), 12);
    Tsl::CPtr<IEmbeddedFileParameterDict> params = embedded->GetParams();
    ASSERT_TRUE(params);
    EXPECT_EQ(params->GetSize(), 12);
    // The text getter gives the date as stored, without turning it into a time.
    EXPECT_EQ(params->GetModDateText(), Tsl::CUnicodeString(u"D:20240102030405Z"));
    CByteArray sum;
    EXPECT_TRUE(params->GetCheckSum(sum));
    // The checksum is read as raw bytes, one for each of the 16 characters, and not as hexadecimal
    // digits that would make 8.
    EXPECT_EQ(sum.GetSize(), 16);
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("Type")));
    // The stream dictionary's down-cast reaches the embedded file.
    Tsl::CPtr<CStreamDictImpl> stream = Wrap<CStreamDictImpl>(dictionary.Get());
    // The same dictionary is now wrapped as a general stream. It still has no Type, so the
    // down-cast cannot depend on one.
    Tsl::CPtr<IEmbeddedFileStreamDict> cast = stream->AsEmbeddedFileStream();
    ASSERT_TRUE(cast);
    EXPECT_EQ(cast->GetSubtype(), Tsl::CString("text/plain"));
    // Called on an object that is already of the class, the cast gives back that object itself.
    EXPECT_EQ(embedded->AsEmbeddedFileStream().Get(), static_cast<IEmbeddedFileStreamDict*>(embedded.Get()));
}

TEST_F(Files, SortColumnsAreNamesOrArraysOfNames)
{
    Tsl::CPtr<CPdfDictionary> single = Dict({{"S", values.Name("ModDate")}});
    Tsl::CPtr<CCollectionSortDictImpl> sort = Wrap<CCollectionSortDictImpl>(single.Get());
    // A single name can be read both ways: as a name, and as a list with one element. Callers that
    // go by count and index need not ask for the kind first.
    EXPECT_EQ(sort->GetSKind(), PdfValueName);
    EXPECT_EQ(sort->GetSAsName(), Tsl::CString("ModDate"));
    EXPECT_EQ(sort->GetSCount(), 1);
    EXPECT_EQ(sort->GetSAt(0), Tsl::CString("ModDate"));
    EXPECT_TRUE(sort->GetAAsBool()); // ascending when absent
    // Appending to a single name turns the entry into an array that keeps the old value in front:
    // ModDate becomes ModDate, Size. Reading it as a name gives an empty result from then on.
    sort->AppendS(Tsl::CString("Size"));
    EXPECT_EQ(sort->GetSKind(), PdfValueArray);
    EXPECT_EQ(sort->GetSAsName(), Tsl::CString());
    // The array is taken from the dictionary itself, which shows what would be saved: two
    // elements, the new one a name like the first.
    const CPdfArray* columns = ValueAt(*single, "S")->AsArray();
    ASSERT_EQ(columns->GetSize(), 2);
    EXPECT_EQ(columns->GetAt(1)->GetType(), PdfValueName);
    // With two columns the indexes are 0 and 1. Setting index 2 does not append but raises.
    ExpectInternalError([&] { sort->SetSAt(2, Tsl::CString("x")); });
    // Setting a name replaces the whole array, both columns included.
    sort->SetSAsName(Tsl::CString("Desc"));
    EXPECT_EQ(NameAt(*single, "S"), "Desc");

    // The two arrays run in parallel: A at an index gives the direction for the column in S at the
    // same index, so column A sorts descending and column B ascending.
    Tsl::CPtr<CCollectionSortDictImpl> both = Wrap<CCollectionSortDictImpl>(
        Dict({{"S", values.Array({values.Name("A"), values.Name("B")})},
              {"A", values.Array({CValues::Bool(false), CValues::Bool(true)})}}).Get());
    EXPECT_EQ(both->GetSAt(1), Tsl::CString("B"));
    EXPECT_FALSE(both->GetAAt(0));
    EXPECT_TRUE(both->GetAAt(1));
}

// A collection item keeps its values as entries of its own dictionary.
TEST_F(Files, CollectionItemValuesAreEntriesOfTheItem)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", values.Name("CollectionItem")}, {"Title", values.String("Report")},
                                                 {"Pages", CValues::Int(12)}, {"Added", values.String("D:20230405")},
                                                 {"Author", Dict({{"D", values.String("Ann")}, {"P", values.String("by ")}})}});
    Tsl::CPtr<CCollectionItemDictImpl> item = Wrap<CCollectionItemDictImpl>(dictionary.Get());
    // The ending of the method name does not filter. Title, Pages, Added and Author are counted
    // whatever their kinds, and the number form names Title first although it is text.
    EXPECT_EQ(item->GetOtherKeysEntryCountAsTextString(), 4); // Type is no value
    EXPECT_EQ(item->GetOtherKeysEntryNameAsNumber(0), Tsl::CString("Title"));
    EXPECT_EQ(item->GetOtherKeysEntryAsTextString(Tsl::CString("Title")), Tsl::CUnicodeString(u"Report"));
    EXPECT_EQ(item->GetOtherKeysEntryAsNumber(Tsl::CString("Pages")), 12.0);
    // A value asked for as the wrong kind is not converted: the number 12 gives empty text, and a
    // string asked for as a subitem gives null.
    EXPECT_EQ(item->GetOtherKeysEntryAsTextString(Tsl::CString("Pages")), Tsl::CUnicodeString());
    // A date that stops at the day is still read as a date.
    EXPECT_NE(item->GetOtherKeysEntryAsDate(Tsl::CString("Added")), Tsl::CTime());
    Tsl::CPtr<ICollectionSubitemDict> author = item->GetOtherKeysEntryAsCollectionSubitemDict(Tsl::CString("Author"));
    ASSERT_TRUE(author);
    // D of a subitem can hold different kinds of value, and the kind tells which of the typed
    // getters will answer.
    EXPECT_EQ(author->GetDKind(), PdfValueString);
    EXPECT_EQ(author->GetDAsTextString(), Tsl::CUnicodeString(u"Ann"));
    EXPECT_EQ(author->GetP(), Tsl::CUnicodeString(u"by "));
    EXPECT_FALSE(item->GetOtherKeysEntryAsCollectionSubitemDict(Tsl::CString("Title")));

    item->SetOtherKeysEntryAsNumber(Tsl::CString("Rating"), 4.5);
    EXPECT_EQ(ValueAt(*dictionary, "Rating")->GetType(), PdfValueFloat); // beside the others, not in a sub-dictionary
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("OtherKeys")));
    item->RemoveOtherKeysEntryAsDate(Tsl::CString("Added"));
    // Rating made it five values and removing Added makes it four again. None of the four is a
    // date, which shows once more that the date form counts them all.
    EXPECT_EQ(item->GetOtherKeysEntryCountAsDate(), 4);
    Tsl::CPtr<ICollectionSubitemDict> made = item->CreateOtherKeysEntryAsCollectionSubitemDict(Tsl::CString("Size"));
    made->SetDAsNumber(2048);
    // The subitem is fetched anew by its key, so the number must have reached the item's
    // dictionary and not just the wrapper returned above.
    EXPECT_EQ(item->GetOtherKeysEntryAsCollectionSubitemDict(Tsl::CString("Size"))->GetDAsNumber(), 2048.0);
}

TEST_F(Files, CollectionsFoldersAndFields)
{
    // Schema is left out on purpose of the last step, where it has to be made. The other entries
    // are direct values that the getters wrap in place.
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"View", values.Name("T")}, {"D", values.String("first.pdf")},
              {"Folders", Dict({{"ID", CValues::Int(1)}, {"Name", values.String("root")}, {"Free", values.Array({CValues::Int(2), CValues::Int(9)})}})},
              {"Split", Dict({{"Direction", values.Name("V")}, {"Position", CValues::Int(30)}})}});
    Tsl::CPtr<CCollectionDictImpl> collection = Wrap<CCollectionDictImpl>(dictionary.Get());
    EXPECT_EQ(collection->GetView(), CollectionDictView_T);
    CByteArray first;
    EXPECT_TRUE(collection->GetD(first));
    EXPECT_EQ(Text(first), "first.pdf");
    Tsl::CPtr<IFolderDict> root = collection->GetFolders();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetID(), 1);
    EXPECT_EQ(root->GetName(), Tsl::CUnicodeString(u"root"));
    EXPECT_EQ(root->GetFreeAt(1), 9);
    // The folder has no Child, and the plain getter answers null without making one.
    EXPECT_FALSE(root->GetChild());
    EXPECT_EQ(collection->GetSplit()->GetDirection(), CollectionSplitDictDirection_V);
    // Position is an integer in the file and comes out as the floating-point 30.0, so both number
    // kinds are accepted.
    EXPECT_EQ(collection->GetSplit()->GetPosition(), 30.0);
    Tsl::CPtr<CCollectionFieldDictImpl> field = Wrap<CCollectionFieldDictImpl>(
        Dict({{"Subtype", values.Name("CompressedSize")}, {"N", values.String("Packed")}}).Get());
    EXPECT_EQ(field->GetSubtype(), CollectionFieldDictSubtype_CompressedSize);
    // Neither V nor E is in the dictionary, so both answers are defaults, and they differ: V is
    // true and E is false.
    EXPECT_TRUE(field->GetV());
    EXPECT_FALSE(field->GetE());
    Tsl::CPtr<ICollectionSchemaDict> schema = collection->GetOrCreateSchema(false);
    ASSERT_TRUE(schema);
    EXPECT_TRUE(schema->HasType()); // made new: its kind name is written
}

TEST_F(Files, WebCaptureSetsSourcesAndCommands)
{
    Tsl::CPtr<CPdfValue> page = Ref(8, Dict());
    // O is a single reference and SI a single dictionary, not arrays. Both are read below as lists
    // of one.
    Tsl::CPtr<CPdfDictionary> set = Dict(
        {{"S", values.Name("SPS")}, {"ID", values.String("0123")}, {"O", page}, {"T", values.String("Front")},
         {"SI", Dict({{"AU", Dict({{"U", values.String("http://example.org/")},
                                   {"C", values.Array({values.Array({values.String("http://a/"), values.String("http://b/")})})}})},
                      {"C", Dict({{"URL", values.String("http://example.org/")}, {"P", values.String("q=1")}})}})}});
    Tsl::CPtr<CWebCaptureContentSetDictImpl> content = Wrap<CWebCaptureContentSetDictImpl>(set.Get());
    EXPECT_EQ(content->GetS(), WebCaptureContentSetDictS_SPS);
    EXPECT_EQ(content->GetOCount(), 1);
    EXPECT_TRUE(content->GetOAt(0));
    // Index 1 lies just past the single element and reads as null, while inserting at that same
    // index is allowed.
    EXPECT_FALSE(content->GetOAt(1));
    content->InsertOAt(1, AddObject(9, Dict()));
    // The entry held one plain reference before, so the insertion has to turn it into a list that
    // keeps the first object and adds the second.
    EXPECT_EQ(content->GetOCount(), 2);
    // Null is no valid element, not even at an index that exists.
    ExpectInternalError([&] { content->InsertOAt(0, nullptr); });
    // The set has SPS under S, and the cast gives the page set view of it, from which T can be
    // read.
    Tsl::CPtr<IWebCapturePageSetDict> pages = content->AsWebCapturePageSetDict();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->GetT(), Tsl::CUnicodeString(u"Front"));
    ASSERT_EQ(content->GetSICount(), 1);
    Tsl::CPtr<ISourceInformationDict> source = content->GetSIAt(0);
    // AU can hold more than one kind of value, so the kind is looked at before the dictionary
    // getter is used.
    EXPECT_EQ(source->GetAUKind(), PdfValueDictionary);
    Tsl::CPtr<IURLAliasDict> alias = source->GetAUAsURLAliasDict();
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->GetU(), Tsl::CString("http://example.org/"));
    // C is an array of arrays. It counts one inner array, whose two strings are then reached by a
    // second index.
    ASSERT_EQ(alias->GetCCount(), 1);
    EXPECT_EQ(alias->GetCAt(0)->GetStringAt(1), Tsl::CString("http://b/"));
    Tsl::CPtr<ICommandDict> command = source->GetC();
    ASSERT_TRUE(command);
    // The command has no L, so 1 is the default.
    EXPECT_EQ(command->GetL(), 1);
    EXPECT_EQ(command->GetPKind(), PdfValueString);
    // P holds a string here, and the getter for the other form answers null instead of failing.
    EXPECT_FALSE(command->GetPAsStream());
    // The insertion into O has changed this dictionary in the meantime, and even that added no
    // Type.
    EXPECT_FALSE(set->HasKey(Tsl::CString("Type"))); // reads wrote no kind name
}

} // namespace
