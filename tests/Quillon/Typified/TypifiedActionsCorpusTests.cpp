// Every action of the corpus, read through the typed action classes, against
// what qpdf's JSON shows of the same dictionary: its kind under S and its
// main target (the destination D, the URI, the command name N, the script JS,
// the file F). And every URI action, its URI read and written back, saves to
// the bytes the file saves to untouched. A sample of the files that name
// actions where they stand; QUILLON_ACTIONS_FULL_CORPUS=1 asks of every file.
#include "CorpusManifest.h"
#include "RoundTripSupport.h"
#include "Base/UriTools.h"
#include "Typified.ActionsDictImpl.h"
#include "Typified.EmbeddedGoToActionDict.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Typified.FileSpecificationDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.GetOCGStateActionDict.h"
#include "Typified.GoTo3DViewDict.h"
#include "Typified.GoToActionDict.h"
#include "Typified.GoToDPartActionDict.h"
#include "Typified.HideActionDict.h"
#include "Typified.ImportDataActionDict.h"
#include "Typified.JavaScriptActionDict.h"
#include "Typified.LaunchActionDict.h"
#include "Typified.MovieActionDict.h"
#include "Typified.NamedActionsDict.h"
#include "Typified.PageObject.h"
#include "Typified.RemoteGoToActionDict.h"
#include "Typified.RenditionActionDict.h"
#include "Typified.ResetFormActionDict.h"
#include "Typified.RichMediaExecuteActionDict.h"
#include "Typified.SoundActionDict.h"
#include "Typified.SubmitFormActionDict.h"
#include "Typified.ThreadActionDict.h"
#include "Typified.TransitionActionDict.h"
#include "Typified.URIActionDict.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Varnet/TextStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
using namespace Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

// The number of files SpreadSample is asked for; a full walk takes the candidates without it.
constexpr std::size_t SampledFiles = 24;

bool FullWalk()
{
    return QuillonTest::EnvIsOne("QUILLON_ACTIONS_FULL_CORPUS");
}

// The sample: files whose bytes name an action kind where they stand (not in
// compressed object streams), spread over the list.
bool NamesActions(const TCorpusFile& file)
{
    const std::string bytes = QuillonTest::ReadWholeFile(file.path);
    // This is a plain substring search, so "/GoTo" also finds "/GoToR" and "/GoToE", and a word in
    // an unrelated place counts too. A false hit costs little: the file becomes a candidate and
    // qpdf lists no action for it.
    for (const char* word : {"/Action", "/URI", "/GoTo", "/JavaScript", "/Launch", "/Named", "/SubmitForm"}) {
        if (bytes.find(word) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<TCorpusFile> Candidates()
{
    std::vector<TCorpusFile> chosen;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // FullWalk is asked first, so a full walk does not read each file here just to search it.
        // Files whose password is given as "?" are left out in both modes.
        if (file.password != "?" && (FullWalk() || NamesActions(file)))
            chosen.push_back(file);
    }
    return FullWalk() ? chosen : QuillonTest::SpreadSample(chosen, SampledFiles);
}

// One action as qpdf_actions.py lists it.
struct TQpdfAction {
    std::string path;  // "12 0/Annots/3/A"
    std::string kind;  // the name under S
    std::string key;   // the main target's key, or "-"
    std::string value; // the target in the script's canonical form
};

// Runs the script on one file and splits each output line at its tabs into path, kind, key and
// value. The value takes the rest of the line, so a further tab would stay part of it. A line with
// fewer than four fields, or with nothing after the third tab, adds no action, because getline
// fails when it extracts nothing.
std::vector<TQpdfAction> QpdfActions(const TCorpusFile& file)
{
    std::istringstream lines(RoundTrip::QpdfScriptOutput("Quillon/Typified/qpdf_actions.py", file.path,
                                                         file.GivenPassword(), RoundTrip::ToolSeconds * 2));
    std::vector<TQpdfAction> actions;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TQpdfAction action;
        if (std::getline(fields, action.path, '\t') && std::getline(fields, action.kind, '\t') &&
            std::getline(fields, action.key, '\t') && std::getline(fields, action.value))
            actions.push_back(action);
    }
    return actions;
}

// Two lower-case digits per byte, the form the expected values are compared in. The loop variable
// has to be unsigned: 0xE9 gives the indexes 14 and 9, hence "e9", while a negative char would
// index outside the digits.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The length is passed explicitly, so zero bytes inside the data are kept and do not end the
// string.
std::string BytesOf(const CByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// The inverse of Hex: "4142" gives "AB", and an empty string gives an empty one. A single digit
// left over at the end is ignored, and std::stoi throws on a pair that does not begin with a hex
// digit.
std::string Unhex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Whether the bytes of a string agree with qpdf's form of it: its text
// ("T:") or its bytes ("B:").
bool AgreesAsString(const std::string& expected, const std::string& bytes)
{
    // For "T:" both sides are compared as UTF-8 text, so the stored bytes may use any encoding
    // that BytesToUnicodeString decodes to that text. For "B:" the bytes themselves must match.
    if (expected.rfind("T:", 0) == 0) {
        return Varnet::BytesToUnicodeString(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())
                   .ToUtf8() == Unhex(expected.substr(2));
    }
    if (expected.rfind("B:", 0) == 0)
        return Hex(bytes) == expected.substr(2);
    // A value in any other form agrees with no string, not even an empty one.
    return false;
}

// The dictionary at the path inside its object (references are not followed
// past the object), with the object.
CPdfDictionary* Locate(CDocument* document, const std::string& path, Tsl::CPtr<CPdfObject>& object, bool& whole)
{
    // For "12 0/Annots/3/A" the head "12 0" gives object 12, generation 0. The segments "Annots",
    // "3" and "A" are then walked in turn: a dictionary lookup, an array index and a lookup again.
    std::istringstream parts(path);
    std::string head;
    std::getline(parts, head, '/');
    std::istringstream numbers(head);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    numbers >> number >> generation;
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForNumber(reference, number, generation, document);
    reference->GetObject(object, document);
    if (!object)
        return nullptr;
    Tsl::CPtr<CPdfValue> value = object->GetValue();
    // Stays true when the path is a bare object number, so the action is the object's own value.
    // The first segment turns it false. The caller chooses by it how to build the typed action.
    whole = true;
    std::string segment;
    // The value is tested before the next segment is read, so the walk stops at the first miss. A
    // segment that remains when the value is neither dictionary nor array also ends in null.
    // Segments below an array must be decimal indexes, since std::stoi throws on others.
    while (value && std::getline(parts, segment, '/')) {
        whole = false;
        if (value->GetType() == PdfValueDictionary)
            value = value->AsDictionary()->Lookup(Tsl::CString(segment));
        else if (value->GetType() == PdfValueArray)
            value = value->AsArray()->GetAt(std::stoi(segment));
        else
            value = nullptr;
    }
    // The result is a plain pointer and the local holder ends here. The caller keeps the object
    // through the out parameter for as long as it uses the dictionary.
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

// Checks one typed action against its qpdf row. It keeps references to both, so it must not
// outlive them; the test uses it as a temporary. The methods that hold ASSERT_ macros return void,
// as gtest requires, and a failed one leaves just that method, so the walk goes on to the next
// action.
class CActionCheck {
public:
    CActionCheck(IActionsDict& action, const TQpdfAction& expected) : m_action(action), m_expected(expected)
    {
    }

    void Run()
    {
        // The enum is turned back into its name and compared as text. The branches below follow
        // the kind qpdf shows, not the one read here, so an action read as the wrong kind fails at
        // its cast and is not skipped.
        EXPECT_EQ(EnumToName(ActionsDictSTable, m_action.GetS()).Std(), m_expected.kind);
        const std::string& kind = m_expected.kind;
        if (kind == "GoTo") {
            Tsl::CPtr<IGoToActionDict> goTo = m_action.AsGoToActionDict();
            ASSERT_TRUE(goTo);
            // The pointer from GetD is held by a temporary that lives to the end of this
            // statement, which covers the whole call. Storing the result of Get() in a variable
            // first would lose that.
            Destination(goTo->GetD().Get());
        } else if (kind == "GoToR") {
            Tsl::CPtr<IRemoteGoToActionDict> remote = m_action.AsRemoteGoToActionDict();
            ASSERT_TRUE(remote);
            Destination(remote->GetD().Get());
        } else if (kind == "GoToE") {
            Tsl::CPtr<IEmbeddedGoToActionDict> embedded = m_action.AsEmbeddedGoToActionDict();
            ASSERT_TRUE(embedded);
            Destination(embedded->GetD().Get());
        } else if (kind == "URI") {
            Uri();
        } else if (kind == "Named") {
            Tsl::CPtr<INamedActionsDict> named = m_action.AsNamedActionsDict();
            ASSERT_TRUE(named);
            const std::string name = named->GetNName().Std();
            // A value without "N:" means qpdf shows no name under N, and the typed read must then
            // give an empty one.
            if (m_expected.value.rfind("N:", 0) == 0)
                EXPECT_EQ(Hex(name), m_expected.value.substr(2));
            else
                EXPECT_EQ(name, "");
            // The enum must be what the table yields for the very name just read, which also
            // covers names the table does not list.
            EXPECT_EQ(named->GetN(), EnumFromName<TNamedActionsDictN>(NamedActionsDictNTable, Tsl::CString(name)));
        } else if (kind == "JavaScript") {
            Script();
        } else if (kind == "Launch") {
            Tsl::CPtr<ILaunchActionDict> launch = m_action.AsLaunchActionDict();
            ASSERT_TRUE(launch);
            // F of a Launch action is checked in three shapes: a dictionary goes through GetF, a
            // text string through GetFText, and what is left through the raw read. GetF must be
            // null for all but the dictionary.
            const bool dictionary = m_expected.value.rfind("D:", 0) == 0;
            if (dictionary)
                FileSpecification(launch->GetF().Get());
            else
                EXPECT_FALSE(launch->GetF());
            // Text was taken by this branch, so StringOfAction compares just the "B:" form here
            // and passes over an absent F.
            if (m_expected.value.rfind("T:", 0) == 0)
                EXPECT_EQ(Hex(launch->GetFText().ToUtf8()), m_expected.value.substr(2));
            else if (!dictionary)
                StringOfAction();
        } else if (kind == "ImportData" || kind == "SubmitForm") {
            Tsl::CPtr<IFileSpecificationDict> file = kind == "ImportData" ? m_action.AsImportDataActionDict()->GetF()
                                                                          : m_action.AsSubmitFormActionDict()->GetF();
            if (m_expected.value.rfind("D:", 0) == 0) {
                FileSpecification(file.Get());
            } else {
                // A file given as a string has no accessor of these classes.
                EXPECT_FALSE(file);
                StringOfAction();
            }
        } else {
            // For the remaining kinds the check ends with the down-cast; their targets are not
            // compared. A kind missing from the table in KindCast fails here with its name.
            ASSERT_TRUE(KindCast()) << "no down-cast to " << kind;
        }
    }

private:
    // The same action seen as the generic item, whose reads by key give the stored bytes. The
    // checks need these beside what the typed accessors make of them.
    CTypifiedItem& Item() { return *Tsl::CheckedCast<CTypifiedItem>(&m_action); }
    bool KindCast()
    {
        const std::string& kind = m_expected.kind;
        // Pairs the name under S with its cast, which matters where the two differ: "SetOCGState"
        // goes with AsGetOCGStateActionDict and "Trans" with AsTransitionActionDict. Filling the
        // array runs every cast, whatever the kind, but just the result for the matching name is
        // returned.
        const std::pair<const char*, bool> casts[] = {
            {"Thread", !m_action.AsThreadActionDict().IsNull()},
            {"Sound", !m_action.AsSoundActionDict().IsNull()},
            {"Movie", !m_action.AsMovieActionDict().IsNull()},
            {"Hide", !m_action.AsHideActionDict().IsNull()},
            {"ResetForm", !m_action.AsResetFormActionDict().IsNull()},
            {"SetOCGState", !m_action.AsGetOCGStateActionDict().IsNull()},
            {"Rendition", !m_action.AsRenditionActionDict().IsNull()},
            {"Trans", !m_action.AsTransitionActionDict().IsNull()},
            {"GoTo3DView", !m_action.AsGoTo3DViewDict().IsNull()},
            {"RichMediaExecute", !m_action.AsRichMediaExecuteActionDict().IsNull()},
            {"GoToDp", !m_action.AsGoToDPartActionDict().IsNull()},
        };
        for (const auto& [name, made] : casts) {
            if (kind == name)
                return made;
        }
        return false;
    }

    // The destination read against qpdf's form of D.
    void Destination(ITypifiedDestination* destination)
    {
        std::string expected = m_expected.value;
        // Stripped before the other tests, so the inner D runs through the same branches:
        // "D:N:4142" is checked as "N:4142".
        if (expected.rfind("D:", 0) == 0)
            expected = expected.substr(2); // a dictionary: its own D, as stored
        // An array's parts are separated by '|', and the first two matter here. "A:R:12
        // 0|N:46697448" is a reference to object 12 and the fit name "FitH".
        if (expected.rfind("A:", 0) == 0) {
            std::istringstream parts(expected.substr(2));
            std::string first;
            std::string second;
            std::getline(parts, first, '|');
            std::getline(parts, second, '|');
            if (first.rfind("R:", 0) == 0) {
                ASSERT_TRUE(destination);
                EXPECT_EQ(destination->GetKind(), DestinationKindPageReference);
                // If no page comes back, the kind alone is checked. Otherwise the object number is
                // cut from between "R:" and the space: in "R:12 0" the space is at 4, so two
                // characters from position 2 give "12".
                if (Tsl::CPtr<IPageObject> page = destination->GetPage()) {
                    EXPECT_EQ(std::to_string(page->GetObject()->GetObjectNumber()), first.substr(2, first.find(' ') - 2));
                }
            } else if (first.rfind("I:", 0) == 0) {
                ASSERT_TRUE(destination);
                EXPECT_EQ(destination->GetKind(), DestinationKindPageNumber);
                EXPECT_EQ(std::to_string(destination->GetPageNumber()), first.substr(2));
            } else {
                // An array that starts with neither a reference nor an integer may give no
                // destination or one of unknown kind; both are accepted, and its view is not
                // compared.
                if (destination) {
                    EXPECT_EQ(destination->GetKind(), DestinationKindUnknown);
                }
                return;
            }
            // An array with no second element leaves it empty, and like a second element that is
            // not a name it must read as DestinationFitType_NotInTable.
            const TDestinationFitType fit = second.rfind("N:", 0) == 0
                                                ? EnumFromName<TDestinationFitType>(DestinationFitTypeTable,
                                                                                    Tsl::CString(Unhex(second.substr(2))))
                                                : DestinationFitType_NotInTable;
            EXPECT_EQ(destination->GetView().Type, fit);
            return;
        }
        // A name and a string both make a named destination. A name is compared byte by byte, a
        // string by its text or bytes as its prefix says.
        if (expected.rfind("N:", 0) == 0 || expected.rfind("T:", 0) == 0 || expected.rfind("B:", 0) == 0) {
            ASSERT_TRUE(destination);
            EXPECT_EQ(destination->GetKind(), DestinationKindNamed);
            CByteArray name;
            destination->GetName(name);
            if (expected.rfind("N:", 0) == 0)
                EXPECT_EQ(Hex(BytesOf(name)), expected.substr(2));
            else
                EXPECT_TRUE(AgreesAsString(expected, BytesOf(name))) << Hex(BytesOf(name));
            return;
        }
        // Any other form, an absent D among them, must give no destination at all.
        EXPECT_FALSE(destination) << "qpdf shows " << m_expected.value;
    }

    // The URI: its bytes as qpdf shows them, and the text the typed class
    // reads is what they decode to.
    void Uri()
    {
        Tsl::CPtr<IURIActionDict> uri = m_action.AsURIActionDict();
        ASSERT_TRUE(uri);
        const Tsl::CUnicodeString text = uri->GetURI();
        CByteArray stored;
        // When the item holds no byte string under URI, the typed text must be empty and qpdf must
        // show no string either, so a string that we fail to read is reported.
        if (!Item().GetByteString(Tsl::CString("URI"), stored)) {
            EXPECT_EQ(text.ToUtf8(), "");
            EXPECT_TRUE(m_expected.value.rfind("T:", 0) != 0 && m_expected.value.rfind("B:", 0) != 0)
                << m_expected.value;
            return;
        }
        const std::string bytes = BytesOf(stored);
        EXPECT_TRUE(AgreesAsString(m_expected.value, bytes)) << Hex(bytes);
        Tsl::CUnicodeString decoded;
        // A zero byte rules the URI out before DecodeUri is called. In that case, and when
        // decoding fails, the typed accessor is expected to return empty text.
        const bool well = bytes.find('\0') == std::string::npos && UriTools::DecodeUri(Tsl::CString(bytes), decoded);
        EXPECT_EQ(text.ToUtf8(), well ? decoded.ToUtf8() : std::string());
        if (bytes.find('%') == std::string::npos && well) {
            EXPECT_EQ(text.ToUtf8(), bytes); // plain 7-bit bytes read as they stand
        }
    }

    void Script()
    {
        Tsl::CPtr<IJavaScriptActionDict> script = m_action.AsJavaScriptActionDict();
        ASSERT_TRUE(script);
        const std::string& expected = m_expected.value;
        CByteArray bytes;
        // Read once before the branches, since each form judges the outcome differently: some
        // demand success, and the last demands failure.
        const bool read = script->GetJSBytes(bytes);
        if (expected.rfind("S:", 0) == 0) {
            EXPECT_EQ(script->GetJSKind(), 2);
            EXPECT_EQ(script->GetJSText().ToUtf8(), "");
            // "S:?" carries no bytes to compare, so for it the kind and the empty text are the
            // whole check.
            if (expected != "S:?") {
                EXPECT_TRUE(read);
                EXPECT_EQ(Hex(BytesOf(bytes)), expected.substr(2));
            }
        } else if (expected.rfind("T:", 0) == 0) {
            // Text is checked by two routes: GetJSText against qpdf's UTF-8, and the raw bytes
            // decoded by AgreesAsString.
            EXPECT_EQ(script->GetJSKind(), 4);
            EXPECT_EQ(Hex(script->GetJSText().ToUtf8()), expected.substr(2));
            EXPECT_TRUE(read && AgreesAsString(expected, BytesOf(bytes)));
        } else if (expected.rfind("B:", 0) == 0) {
            // Here qpdf gives bytes and no text, so neither the kind nor GetJSText is compared.
            EXPECT_TRUE(read);
            EXPECT_EQ(Hex(BytesOf(bytes)), expected.substr(2));
        } else {
            EXPECT_FALSE(read) << expected;
        }
    }

    // A Filespec dictionary: the wrapper is made and its UF (else
    // F) reads as qpdf shows it.
    void FileSpecification(IFileSpecificationDict* file)
    {
        ASSERT_TRUE(file);
        // Callers come here after seeing "D:", so dropping two characters leaves the form of the
        // file name itself: "D:T:61" becomes "T:61".
        const std::string inner = m_expected.value.substr(2);
        auto* item = Tsl::CheckedCast<CTypifiedItem>(file);
        // UF goes before F, and the key is chosen by presence alone: a UF that is not a string
        // fails the read below and does not fall back to F.
        const Tsl::CString key(item->HasKey(Tsl::CString("UF")) ? "UF" : "F");
        CByteArray bytes;
        if (inner.rfind("T:", 0) == 0 || inner.rfind("B:", 0) == 0) {
            ASSERT_TRUE(item->GetByteString(key, bytes));
            EXPECT_TRUE(AgreesAsString(inner, BytesOf(bytes)));
        }
    }

    // The action's F as a string, through the typed item's own read.
    void StringOfAction()
    {
        CByteArray bytes;
        // Other forms hold no string to compare, so the call then passes without a check.
        if (m_expected.value.rfind("T:", 0) == 0 || m_expected.value.rfind("B:", 0) == 0) {
            ASSERT_TRUE(Item().GetByteString(Tsl::CString("F"), bytes));
            EXPECT_TRUE(AgreesAsString(m_expected.value, BytesOf(bytes)));
        }
    }

    IActionsDict& m_action;
    const TQpdfAction& m_expected;
};

// A file without an identifier would get a new one on each save: both
// copies are given the same.
std::string SavedBytes(IPdfDocument& document, const fs::path& path)
{
    IFileTrailerDict* trailer = document.GetTrailer();
    // Appending is limited to documents without an ID, so an existing one is kept as it stands.
    // The identifier in a PDF trailer is a pair of strings, hence the two calls; both get the same
    // 16 bytes, 0x41 to 0x50. The document in memory is changed by this.
    if (!trailer->HasID()) {
        Tsl::CArray<unsigned char> id;
        for (int i = 0; i < 16; ++i)
            id.Add(static_cast<unsigned char>(0x41 + i));
        trailer->AppendID(id);
        trailer->AppendID(id);
    }
    Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
    const std::string error = RoundTrip::Save(document, *params, path);
    return error.empty() ? QuillonTest::ReadWholeFile(path) : "error " + error;
}

TEST(TypifiedActionsCorpus, EveryActionReadsTheKindAndTargetQpdfShows)
{
    // The process number keeps test processes running at the same time from overwriting each
    // other's two saved files.
    const fs::path folder = fs::temp_directory_path() / ("quillon-actions-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::size_t checked = 0;
    std::size_t uris = 0;
    std::map<std::string, std::size_t> kinds;
    RoundTrip::ForEachOpenedWithRows(
        Candidates(), QpdfActions, [&](const TCorpusFile& file, RoundTrip::TOpened& opened,
                                     const std::vector<TQpdfAction>& actions) {
        CTypifiedObjectsFactory* factory = opened.Document().GetTypifiedFactory();
        bool anyUri = false;
        for (const TQpdfAction& expected : actions) {
            // Adds the action's path to every failure reported below in this round, including
            // those from inside CActionCheck.
            SCOPED_TRACE(expected.path);
            Tsl::CPtr<CPdfObject> object;
            bool whole = false;
            CPdfDictionary* dictionary = Locate(factory->GetDocument(), expected.path, object, whole);
            if (!dictionary) {
                // qpdf's repair may keep an object that ours sets aside; say which.
                ADD_FAILURE() << "no dictionary at " << expected.path;
                // An action that is not found is a failure but does not stop the others; it is
                // left out of the counts.
                continue;
            }
            // An action that is an object of its own is built from that object, one nested in
            // another object from its dictionary.
            Tsl::CPtr<IActionsDict> action =
                whole ? Tsl::CPtr<IActionsDict>(factory->CreateTypifiedFromObject<CActionsDictImpl>(object.Get()))
                      : Tsl::CPtr<IActionsDict>(factory->CreateTypifiedFromDictionary<CActionsDictImpl>(
                            Tsl::CPtr<CPdfDictionary>(dictionary)));
            CActionCheck(*action, expected).Run();
            // Counts actions that were compared, whether or not the comparison passed.
            ++checked;
            ++kinds[expected.kind];
            if (expected.kind == "URI") {
                // Read and written back unchanged.
                if (Tsl::CPtr<IURIActionDict> uri = action->AsURIActionDict()) {
                    // This writes into the opened document itself. All URI actions of the file are
                    // rewritten before the one save below, so that save covers them together.
                    uri->SetURI(uri->GetURI());
                    anyUri = true;
                    ++uris;
                }
            }
        }
        // Files without a URI action were not written to, so they are not saved.
        if (anyUri) {
            // The file is opened afresh because the first document has been written to. The two
            // saves are compared with == inside EXPECT_TRUE, so a difference does not print the
            // contents of both files.
            RoundTrip::TOpened untouched = RoundTrip::Open(file.path, file.GivenPassword());
            ASSERT_TRUE(untouched.document);
            EXPECT_TRUE(SavedBytes(*opened.document, folder / "written.pdf") ==
                        SavedBytes(*untouched.document, folder / "untouched.pdf"))
                << "a URI read and written back changed the saved file";
        }
    });
    // With an error code remove_all does not throw on a file system error, so a folder that cannot
    // be removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // Without these two an empty sample, or a script that lists nothing, would pass with nothing
    // compared.
    EXPECT_GT(checked, 0u);
    EXPECT_GT(uris, 0u);
    // The map is ordered by kind, so the summary lists the kinds in the same order on each run.
    std::string summary;
    for (const auto& [kind, count] : kinds)
        summary += " " + kind + " " + std::to_string(count);
    std::printf("actions checked: %zu (URIs written back: %zu):%s\n", checked, uris, summary.c_str());
}

} // namespace
