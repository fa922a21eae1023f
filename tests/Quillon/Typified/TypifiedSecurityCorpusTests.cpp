// The security and file dictionaries over real files, beside qpdf: each
// encryption dictionary reads as qpdf shows it, each signature's handler,
// encoding and byte ranges are qpdf's, each embedded file has qpdf's name and
// size, and an attachment made through the typed classes is one qpdf lists
// and extracts. A sample of the corpus by default; every file with
// QUILLON_DICTS_FULL_CORPUS=1.
#include "CorpusManifest.h"
#include "DictsWalk.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"
#include "StreamDataTestSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.DocMDPTransformParametersDict.h"
#include "Typified.EmbeddedFileParameterDict.h"
#include "Typified.EmbeddedFileStreamDict.h"
#include "Typified.EncryptionDictImpl.h"
#include "Typified.FileSpecificationDict.h"
#include "Typified.FieldMdpTransformParametersDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.NameDict.h"
#include "Typified.NameTreeArray.h"
#include "Typified.NameTreeNode.h"
#include "Typified.PermissionsDict.h"
#include "Typified.SecurityHandlerDict.h"
#include "Typified.SignatureDict.h"
#include "Typified.SignatureReferenceDict.h"
#include "Typified.URTransformParametersDict.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace AT = Quillon::AutoTypified;
using QuillonTest::TCorpusFile;

// Only the exact value "1" selects the whole corpus; unset, "0" or "true" all leave the sample.
bool FullCorpus()
{
    const char* full = std::getenv("QUILLON_DICTS_FULL_CORPUS");
    return full && std::string(full) == "1";
}

// A deterministic spread of at most `count` of the files, or all of them.
std::vector<TCorpusFile> Spread(const std::vector<TCorpusFile>& files, std::size_t count)
{
    // A list no longer than the count is returned whole, so past this point there are more files
    // than picks and no file can be picked twice.
    if (FullCorpus() || files.size() <= count)
        return files;
    std::vector<TCorpusFile> sample;
    // Multiplying before dividing spreads the picks over the whole list: 12 of 25 files gives the
    // indexes 0, 2, 4 and so on to 22.
    for (std::size_t index = 0; index < count; ++index)
        sample.push_back(files[index * files.size() / count]);
    return sample;
}

// Runs qpdf with the arguments and returns its output. A failed run gives an empty string, which
// the callers take to mean that qpdf has nothing to show for the file.
std::string Qpdf(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{RoundTrip::Qpdf()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const RoundTrip::TToolRun run = RoundTrip::RunTool(all, RoundTrip::ToolSeconds);
    // Exit code 3 is qpdf's success with warnings, which damaged corpus files often cause; the
    // output is still usable.
    return run.exitCode == 0 || run.exitCode == 3 ? run.out : std::string();
}

// The token after /Key at the outer level of a dictionary as qpdf shows it
// ("<< /Key value ... >>"); empty when the key is absent.
std::string OuterEntry(const std::string& shown, const std::string& key)
{
    // Counts open dictionaries and arrays together. Inside the outer "<<" the depth is 1, so a key
    // of the same name in a nested dictionary, at depth 2 or more, is passed over.
    int depth = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char c = shown[i];
        if (c == '(') { // a literal string: skip it, escapes and nesting included
            int nesting = 1;
            for (++i; i < shown.size() && nesting > 0; ++i) {
                // The character after a backslash is skipped, so an escaped parenthesis does not
                // change the nesting.
                if (shown[i] == '\\')
                    ++i;
                else if (shown[i] == '(')
                    ++nesting;
                else if (shown[i] == ')')
                    --nesting;
            }
            // The inner loop stops one past the closing parenthesis; stepping back lets the outer
            // loop's own increment land there.
            --i;
        } else if (shown.compare(i, 2, "<<") == 0) {
            ++depth;
            // Steps over the second bracket, so that a pair is counted once and "<<<" is not read
            // as two openings.
            ++i;
        } else if (shown.compare(i, 2, ">>") == 0) {
            --depth;
            ++i;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '/' && depth == 1 && shown.compare(i + 1, key.size(), key) == 0 &&
                   i + 1 + key.size() < shown.size() && shown[i + 1 + key.size()] == ' ') {
            // Skips the solidus, the key and the space. In "<< /V 4 /R 4 >>" the key V is found at
            // 3, so the value starts at 6, ends at 7 and the token is "4".
            std::size_t start = i + 2 + key.size();
            std::size_t end = shown.find_first_of(" >]", start + 1);
            std::string token = shown.substr(start, end - start);
            // a reference: "12 0 R"
            if (end + 4 < shown.size() && shown.compare(end, 3, " 0 ") == 0 && shown[end + 3] == 'R')
                token += " 0 R";
            return token;
        }
    }
    return std::string();
}

// The integer after "key": in qpdf's JSON; `found` tells whether it was there.
std::int64_t JsonInteger(const std::string& json, const std::string& key, bool& found)
{
    // The pattern is four characters longer than the key: two quotes, a colon and a space. The
    // quotes make it match whole keys only, and the first match in the text is taken.
    const std::size_t at = json.find("\"" + key + "\": ");
    // The value must begin with a digit or a minus right after the pattern. A null or a string
    // counts as not found, since std::stoll would throw on it.
    found = at != std::string::npos && json.find_first_of("-0123456789", at + key.size() + 4) == at + key.size() + 4;
    return found ? std::stoll(json.substr(at + key.size() + 4)) : 0;
}

TEST(TypifiedSecurityCorpus, EncryptionDictionariesReadAsQpdfShowsThem)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    std::vector<TCorpusFile> encrypted;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        // Keeps the encrypted files that qpdf can open, as there is nothing to compare for the
        // others; a password of "?" also leaves a file out.
        if (file.security != "no" && file.password != "?" && file.QpdfOpens())
            encrypted.push_back(file);
    }
    // Guards against a corpus that is absent or badly listed, with which the loop would have
    // little or nothing to compare.
    ASSERT_GT(encrypted.size(), 10u);
    int compared = 0;
    for (const TCorpusFile& file : Spread(encrypted, 12)) {
        SCOPED_TRACE(file.name);
        const std::string password = "--password=" + file.GivenPassword();
        const std::string reference = OuterEntry(Qpdf({password, "--show-object=trailer", file.path.string()}), "Encrypt");
        const std::string json = Qpdf({password, "--json=2", "--json-key=encrypt", file.path.string()});
        // The shortest reference, "1 0 R", has five characters. A direct dictionary gives the
        // token "<<" and so falls under the limit.
        if (reference.size() < 5 || json.empty())
            continue; // a direct dictionary, or one qpdf cannot show
        // "12 0 R" gives "12", the object number that --show-object takes.
        const std::string number = reference.substr(0, reference.find(' '));
        const std::string shown = Qpdf({password, "--show-object=" + number, file.path.string()});
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        ASSERT_TRUE(opened.document) << opened.error;
        // The encryption dictionary is no object of the document; the
        // trailer's typed Encrypt reads it as the file holds it.
        Quillon::CPdfDocument* pdf = opened.Document().GetPdfDocument();
        ASSERT_TRUE(pdf && pdf->GetEncryptEntry().asRead);
        EXPECT_TRUE(opened.document->GetTrailer()->HasEncrypt());
        Tsl::CPtr<AT::IEncryptionDict> encryption = opened.document->GetTrailer()->GetEncrypt();
        ASSERT_TRUE(encryption);
        const std::string summary = Qpdf({password, "--show-encryption", file.path.string()});

        bool found = false;
        EXPECT_EQ(encryption->GetV(), JsonInteger(json, "V", found));
        // V is checked twice: against qpdf's JSON, and against the dictionary's own text as qpdf
        // prints it.
        EXPECT_EQ(std::to_string(encryption->GetV()), OuterEntry(shown, "V"));
        const std::string length = OuterEntry(shown, "Length");
        // Without Length the getter must give 40, the default of the PDF standard.
        EXPECT_EQ(encryption->GetLength(), length.empty() ? 40 : std::stoll(length));
        // The key size qpdf reports is compared only where the file states a Length and V is at
        // least 2, since V 1 means a 40-bit key in any case.
        if (!length.empty() && encryption->GetV() >= 2) {
            EXPECT_EQ(encryption->GetLength(), JsonInteger(json, "bits", found));
        }
        // Drops the solidus, so "/StdCF" becomes "StdCF". An absent key stays empty, and the name
        // getters below must then be empty too, not give a default such as Identity.
        const auto name = [&](const char* key) {
            const std::string token = OuterEntry(shown, key);
            return token.empty() ? token : token.substr(1);
        };
        EXPECT_EQ(encryption->GetStmFName().Std(), name("StmF"));
        EXPECT_EQ(encryption->GetStrFName().Std(), name("StrF"));
        EXPECT_EQ(encryption->GetFilter().Std(), name("Filter"));
        // R and P are read through the handler's view of the same dictionary, so the file's
        // encryption must be one this view accepts.
        Tsl::CPtr<AT::ISecurityHandlerDict> standard = encryption->AsSecurityHandlerDict();
        ASSERT_TRUE(standard);
        EXPECT_EQ(standard->GetR(), JsonInteger(json, "R", found));
        EXPECT_EQ(std::to_string(standard->GetR()), OuterEntry(shown, "R"));
        // P is a word of 32 flags: qpdf gives it signed, the getter as the
        // file stores it (a few files write it unsigned).
        EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(standard->GetP())), JsonInteger(json, "P", found));
        // A file may hold 4294967292 where others write -4. The casts above turn either into -4
        // for the JSON, while this line expects the number just as the file writes it.
        EXPECT_EQ(std::to_string(standard->GetP()), OuterEntry(shown, "P"));
        // qpdf's summary of the handler says the same.
        EXPECT_NE(summary.find("R = " + std::to_string(standard->GetR()) + "\n"), std::string::npos) << summary;
        // The newline in the pattern ends the number, so that "P = -4" is not found inside "P =
        // -44".
        EXPECT_NE(summary.find("P = " + std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(standard->GetP()))) + "\n"),
                  std::string::npos) << summary;
        // The walk is made once, on the first file that gets this far.
        if (compared == 0) {
            // quillon-dicts walks it too, in its handler's class
            const QuillonDicts::TWalkResult walked = QuillonDicts::CDictsWalk(*opened.document).Run();
            EXPECT_EQ(walked.internalErrors, 0) << walked.firstInternalError;
            EXPECT_EQ(walked.classes.count("EncryptionDict"), 0u);
            EXPECT_EQ(walked.classes.count("SecurityHandlerDict"), 1u);
        }
        ++compared;
    }
    // The loop may skip files, so without this the test could pass having compared none.
    EXPECT_GT(compared, 0);
    std::printf("encryption dictionaries compared with qpdf: %d\n", compared);
}

// The top-level entries of an object's value in qpdf's JSON, one line each
// ("/ByteRange" gathers its elements).
std::map<std::string, std::string> JsonObjectEntries(const std::string& json)
{
    // Reads qpdf's indented JSON line by line instead of parsing it, so it depends on that layout:
    // each entry starts on its own line, and the lines of one level share an indent.
    std::map<std::string, std::string> entries;
    const std::size_t value = json.find("\"value\": {");
    if (value == std::string::npos)
        return entries;
    std::size_t line = json.find('\n', value) + 1;
    // The first entry's indent marks the level of all the entries; deeper lines belong to a value,
    // and a shallower one ends the object.
    const std::size_t indent = json.find_first_not_of(' ', line) - line;
    std::string key;
    while (line < json.size()) {
        const std::size_t end = json.find('\n', line);
        const std::string text = json.substr(line, end - line);
        line = end == std::string::npos ? json.size() : end + 1;
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos || first < indent)
            break;
        // A quoted text at the entry level starts a new entry. A closing bracket stands at the
        // same indent but has no quote, so it goes on to the value below.
        if (first == indent && text[first] == '"') {
            const std::size_t close = text.find('"', first + 1);
            key = text.substr(first + 1, close - first - 1);
            // Skips the quote, colon and space after the key and keeps the rest, trailing comma
            // included: "/Filter" maps to "/Adobe.PPKLite" still in its quotes, with the comma
            // behind it.
            entries[key] = text.substr(close + 3);
        } else if (!key.empty()) {
            // Joins the lines of an array without their indent, so a byte range of four lines
            // becomes [0,10,20,30] and perhaps a comma.
            entries[key] += text.substr(first);
        }
    }
    return entries;
}

TEST(TypifiedSecurityCorpus, SignaturesReadAsQpdfShowsThem)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    // By default just these two files are read; the full corpus tries every file that qpdf opens
    // and passes over those without signature values.
    const std::vector<std::string> signedFiles{"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf",
                                               "qpdf/qpdf/qtest/qpdf/minimal-signed-restricted.pdf"};
    std::vector<TCorpusFile> candidates;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        const bool listed = std::find(signedFiles.begin(), signedFiles.end(), file.name) != signedFiles.end();
        if ((listed || FullCorpus()) && file.password != "?" && file.QpdfOpens())
            candidates.push_back(file);
    }
    int compared = 0;
    for (const TCorpusFile& file : candidates) {
        SCOPED_TRACE(file.name);
        const std::string password = "--password=" + file.GivenPassword();
        const std::string fields = Qpdf({password, "--json=2", "--json-key=acroform", file.path.string()});
        // The value of each signature field: a reference to its signature.
        std::set<std::string> values;
        for (std::size_t at = fields.find("\"fieldtype\": \"/Sig\""); at != std::string::npos;
             at = fields.find("\"fieldtype\": \"/Sig\"", at + 1)) {
            const std::size_t value = fields.find("\"value\": \"", at);
            // The pattern is ten characters long, so the value starts at value + 10 and runs to
            // the next quote.
            if (value != std::string::npos)
                values.insert(fields.substr(value + 10, fields.find('"', value + 10) - value - 10));
        }
        if (values.empty())
            continue;
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        ASSERT_TRUE(opened.document) << opened.error;
        Quillon::CPdfDocument* pdf = opened.Document().GetPdfDocument();
        ASSERT_TRUE(pdf);
        for (const std::string& reference : values) {
            SCOPED_TRACE(reference);
            // Only text of the form "12 0 R" names an object; any other string value is left out.
            if (reference.size() < 5 || reference.substr(reference.size() - 2) != " R")
                continue;
            // std::stoi stops at the first space, so "12 0 R" gives 12 here, and the text after
            // that space gives generation 0 below.
            const std::int32_t number = std::stoi(reference);
            const std::int32_t generation = std::stoi(reference.substr(reference.find(' ') + 1));
            const std::map<std::string, std::string> entries = JsonObjectEntries(
                Qpdf({password, "--json=2", "--json-key=qpdf",
                      "--json-object=" + std::to_string(number) + "," + std::to_string(generation), file.path.string()}));
            Tsl::CPtr<Quillon::CPdfObject> object = pdf->GetObjectsManager().GetObject(number, generation);
            ASSERT_TRUE(object);
            Tsl::CPtr<AT::ITypifiedItem> item;
            // Wraps the object in the class named here, without going through the form field that
            // refers to it; the cast below then checks that the result offers the signature
            // interface.
            opened.Document().GetTypifiedFactory()->CreateTypified(item, Tsl::CUnicodeString(u"Typified.SignatureDict"), object.Get());
            auto* signature = dynamic_cast<AT::ISignatureDict*>(item.Get());
            ASSERT_TRUE(signature);
            // A key missing from the JSON gives an empty name, so the getter must be empty for it
            // as well.
            const auto nameOf = [&](const char* key) {
                const auto found = entries.find(key);
                // "/Adobe.PPKLite", -> Adobe.PPKLite
                return found == entries.end() ? std::string() : found->second.substr(2, found->second.find('"', 2) - 2);
            };
            EXPECT_EQ(signature->GetFilterName().Std(), nameOf("/Filter"));
            EXPECT_EQ(signature->GetSubFilterName().Std(), nameOf("/SubFilter"));
            // Builds the range in the compact form "[0,10,20,30]", the form to which qpdf's text
            // is brought below.
            std::string byteRange = "[";
            for (std::int32_t i = 0; i < signature->GetByteRangeCount(); ++i)
                byteRange += (i ? "," : "") + std::to_string(signature->GetByteRangeAt(i));
            std::string shown = entries.count("/ByteRange") ? entries.at("/ByteRange") : std::string();
            shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
            // The comma is there whenever ByteRange is not the last entry of the dictionary.
            if (!shown.empty() && shown.back() == ',')
                shown.pop_back();
            EXPECT_EQ(byteRange + "]", shown);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
    std::printf("signatures compared with qpdf: %d\n", compared);
}

// The attachments qpdf lists: name -> preferred file name.
std::map<std::string, std::string> QpdfAttachments(const std::string& listing)
{
    std::map<std::string, std::string> attachments;
    std::string current;
    std::size_t start = 0;
    while (start < listing.size()) {
        // The last line may lack a newline; the minimum turns "not found" into the end of the
        // text.
        const std::size_t end = std::min(listing.find('\n', start), listing.size());
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        // An attachment's heading is the line that is not indented and has an arrow; its details
        // follow, indented, until the next heading.
        if (!line.empty() && line[0] != ' ' && line.find(" -> ") != std::string::npos) {
            // Cuts at the last arrow, so a file name that contains " -> " itself stays whole.
            current = line.substr(0, line.rfind(" -> "));
            // Creates the entry at once, so an attachment without a preferred name still counts in
            // the size of the map.
            attachments[current];
        } else if (line.rfind("  preferred name: ", 0) == 0 && !current.empty()) {
            // The label with its two leading spaces is 18 characters long.
            attachments[current] = line.substr(18);
        }
    }
    return attachments;
}

// The decoded data of a stream object.
std::string DecodedData(AT::ITypifiedItem& item)
{
    // An item that is no stream, or whose data cannot be decoded, gives the text "no data" instead
    // of failing, so the caller's comparison with qpdf shows the problem.
    Tsl::CPtr<Quillon::IPdfObject> object = item.GetObject();
    auto* stream = object ? dynamic_cast<Quillon::CPdfObjectStream*>(Tsl::CheckedCast<Quillon::CPdfObject>(object.Get())->GetStream())
                          : nullptr;
    // The stream has to be brought to its decoded form before it is read, as qpdf's side of the
    // comparison is decoded data too.
    if (!stream || !stream->ConvertToLevel(Quillon::PdfStreamDecoded))
        return "no data";
    return QuillonTest::ReadStreamData(*stream);
}

struct TAttachment {
    std::string preferredName;
    // Holds the decoded bytes, or a short text such as "no embedded file" when there are none.
    std::string data;
};

// The leaves of a name tree of Filespec dictionaries, through the typed classes.
void CollectAttachments(AT::INameTreeNode& node, std::map<std::string, TAttachment>& out, int depth = 0)
{
    // Bounds the recursion, so a damaged tree whose kids lead back to a parent still ends. The
    // root is depth 0, and nodes below depth 32 are ignored.
    if (depth > 32)
        return;
    for (std::int32_t i = 0; i < node.GetKidsCount(); ++i) {
        if (Tsl::CPtr<AT::INameTreeNode> kid = node.GetKidsAt(i))
            CollectAttachments(*kid, out, depth + 1);
    }
    Tsl::CPtr<AT::INameTreeArray> names = node.GetNames();
    // Names holds pairs, the key at an even index and its value right after it. The bound i + 1
    // leaves out a last key without a value, and a node that has no Names adds nothing.
    for (std::int32_t i = 0; names && i + 1 < names->GetCount(); i += 2) {
        Tsl::CPtr<AT::IFileSpecificationDict> filespec = names->GetFilespecAt(i + 1);
        if (!filespec)
            continue;
        // Keyed by the name in the tree, not by the file name inside the dictionary. If a key
        // occurs again, the later entry replaces the earlier one.
        TAttachment& attachment = out[names->GetTextStringAt(i).ToUtf8()];
        // UF, the Unicode file name, goes before F, and the embedded stream below is chosen in the
        // same order.
        attachment.preferredName = filespec->HasUF() ? filespec->GetUF().ToUtf8() : filespec->GetF().Std();
        Tsl::CPtr<AT::IEmbeddedFileStreamDict> embedded = filespec->GetEFEntry(Tsl::CString("UF"));
        if (!embedded)
            embedded = filespec->GetEFEntry(Tsl::CString("F"));
        attachment.data = embedded ? DecodedData(*embedded) : "no embedded file";
    }
}

std::map<std::string, TAttachment> LibraryAttachments(Quillon::IPdfDocument& document)
{
    std::map<std::string, TAttachment> attachments;
    // Each step may be missing, and the result is then an empty map. Only plain getters are used
    // here, not the GetOrCreate ones that add what is absent.
    Tsl::CPtr<AT::ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    Tsl::CPtr<AT::INameDict> names = catalog ? catalog->GetNames() : nullptr;
    Tsl::CPtr<AT::INameTreeNode> files = names ? names->GetEmbeddedFiles() : nullptr;
    if (files)
        CollectAttachments(*files, attachments);
    return attachments;
}

TEST(TypifiedSecurityCorpus, EmbeddedFilesHaveQpdfsNamesAndSizes)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    std::vector<TCorpusFile> candidates;
    for (const TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (file.password == "?" || !file.QpdfOpens())
            continue;
        // by default the files whose bytes name an embedded file tree
        if (FullCorpus() || QuillonTest::ReadWholeFile(file.path).find("/EmbeddedFiles") != std::string::npos)
            candidates.push_back(file);
    }
    int compared = 0;
    for (const TCorpusFile& file : Spread(candidates, 10)) {
        SCOPED_TRACE(file.name);
        const std::string password = "--password=" + file.GivenPassword();
        const std::map<std::string, std::string> listed =
            QpdfAttachments(Qpdf({password, "--list-attachments", "--verbose", file.path.string()}));
        if (listed.empty())
            continue;
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, file.GivenPassword());
        ASSERT_TRUE(opened.document) << opened.error;
        const std::map<std::string, TAttachment> found = LibraryAttachments(*opened.document);
        // Catches attachments that only the library finds; the loop below goes by qpdf's list and
        // would not notice them.
        EXPECT_EQ(found.size(), listed.size());
        for (const auto& [name, preferred] : listed) {
            SCOPED_TRACE(name);
            const auto here = found.find(name);
            ASSERT_NE(here, found.end());
            EXPECT_EQ(here->second.preferredName, preferred);
            const std::string shown = Qpdf({password, "--show-attachment=" + name, file.path.string()});
            if (shown.empty())
                continue; // qpdf cannot decode it either
            // Only the sizes are compared here; the bytes themselves are compared in the test that
            // makes its own attachment.
            EXPECT_EQ(here->second.data.size(), shown.size());
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
    std::printf("embedded files compared with qpdf: %d\n", compared);
}

// An attachment made through the typed classes: a Filespec dictionary with
// its embedded file stream and parameters in the catalog's tree of embedded
// files, which qpdf lists and extracts byte for byte.
TEST(TypifiedSecurityCorpus, AnAttachmentMadeThroughTheTypedClassesIsOneQpdfExtracts)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    RoundTrip::CTempDir folder("attachment");
    ASSERT_TRUE(folder.IsValid());
    // The data is 223 bytes: 23 of text, then the values 0 to 199. With zero, line ends and bytes
    // above 127 in it, cutting at a zero or converting line ends would change it.
    std::string data = "first line\nsecond line\n";
    for (int i = 0; i < 200; ++i)
        data += static_cast<char>(i);

    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    document->CreatePage()->SetMediaBox(Quillon::CPdfRect{0, 0, 200, 200});
    Tsl::CPtr<AT::ITypifiedItem> made;
    Tsl::CheckedCast<Quillon::IDocument>(document.Get())
        ->GetTypifiedFactory()
        ->CreateTypifiedNew(made, Tsl::CUnicodeString(u"Typified.FileSpecificationDict"));
    Tsl::CPtr<AT::IFileSpecificationDict> filespec(dynamic_cast<AT::IFileSpecificationDict*>(made.Get()));
    ASSERT_TRUE(filespec);
    filespec->SetF(Tsl::CString("notes.txt"));
    filespec->SetUF(Tsl::CUnicodeString(u"notes.txt"));
    filespec->SetDesc(Tsl::CUnicodeString(u"Notes"));
    filespec->SetAFRelationship(Quillon::FileSpecificationDictAFRelationship_Supplement);
    Tsl::CPtr<AT::IEmbeddedFileStreamDict> embedded = filespec->CreateEFEntry(Tsl::CString("F"));
    // Both keys get the one stream created above, so the file name in F and the one in UF lead to
    // the same data.
    filespec->SetEFEntry(Tsl::CString("UF"), embedded.Get());
    embedded->SetSubtype(Tsl::CString("text/plain"));
    Tsl::CPtr<AT::IEmbeddedFileParameterDict> params = embedded->CreateParams(false);
    // The size is stated by hand and must be the length of the data before any encoding, here 223.
    params->SetSize(static_cast<std::int64_t>(data.size()));
    params->SetModDateText(Tsl::CUnicodeString(u"D:20240102030405Z"));
    Tsl::CPtr<AT::ITypifiedStream> stream = embedded->GetStream();
    ASSERT_TRUE(stream);
    // The length is passed along because the data contains a zero byte, at index 23, that would
    // end a C string.
    stream->Write(data.data(), static_cast<std::int32_t>(data.size()));
    Tsl::CPtr<AT::INameTreeNode> tree =
        document->GetTrailer()->GetRoot()->GetOrCreateNames(true)->GetOrCreateEmbeddedFiles(true);
    Tsl::CPtr<AT::INameTreeArray> names = tree->GetNames();
    // The order matters: the array is a flat run of pairs, so the key must be appended right
    // before its file specification.
    names->AppendTextString(Tsl::CUnicodeString(u"notes.txt"));
    names->AppendFilespec(filespec.Get());

    const fs::path path = folder.Path() / "attached.pdf";
    Tsl::CPtr<Quillon::IPdfSavingParams> saving = RoundTrip::NewSavingParams();
    // Save returns the error text, which is empty on success.
    ASSERT_EQ(RoundTrip::Save(*document, *saving, path), "");
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(path, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::string listing = Qpdf({"--list-attachments", "--verbose", path.string()});
    const std::map<std::string, std::string> listed = QpdfAttachments(listing);
    ASSERT_EQ(listed.size(), 1u) << listing;
    EXPECT_EQ(listed.begin()->first, "notes.txt");
    EXPECT_EQ(listed.begin()->second, "notes.txt");
    EXPECT_NE(listing.find("mime type: text/plain"), std::string::npos) << listing;
    EXPECT_NE(listing.find("modification date: D:20240102030405Z"), std::string::npos) << listing;
    // Comparing inside EXPECT_TRUE keeps a failure from printing the binary data.
    EXPECT_TRUE(Qpdf({"--show-attachment=notes.txt", path.string()}) == data);
    // The media type is a name whose solidus is escaped.
    EXPECT_NE(QuillonTest::ReadWholeFile(path).find("/text#2Fplain"), std::string::npos);

    // The saved file is also read back through the library, by the same path as the corpus files.
    RoundTrip::TOpened reopened = RoundTrip::Open(path, "");
    ASSERT_TRUE(reopened.document) << reopened.error;
    const std::map<std::string, TAttachment> found = LibraryAttachments(*reopened.document);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found.at("notes.txt").data == data);
}

// A signed revision stays as it was signed: reading the certification
// signature's transform parameters, through every alternative, writes
// nothing into them (V keeps the version the file gives).
TEST(TypifiedSecurityCorpus, ReadingTransformParametersChangesNoSavedByte)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Perms << /DocMDP 4 0 R /UR3 5 0 R >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    // The version 1.1 here and 2.1 in the next signature differ from the standard's defaults, 1.2
    // and 2.2, so a getter that wrote a default into the dictionary would show in the saved file.
    pdf.Object(4, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /ByteRange [0 10 20 30]"
                  " /Contents <00> /Reference [<< /Type /SigRef /TransformMethod /DocMDP"
                  " /TransformParams << /P 2 /V /1.1 >> >>] >>");
    pdf.Object(5, "<< /Filter /Adobe.PPKLite /Reference [<< /TransformMethod /UR3"
                  " /TransformParams << /Type /TransformParams /V /2.1 /Document [/FullSave] >> >>] >>");
    pdf.Table("/Size 6 /Root 1 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]");
    pdf.StartXref();
    RoundTrip::CTempDir folder("transform");
    ASSERT_TRUE(folder.IsValid());
    const fs::path fixture = folder.Path() / "signed.pdf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is opened below. Binary mode keeps the offsets of the cross-reference table true.
    std::ofstream(fixture, std::ios::binary) << pdf.Text();

    // The same file is opened twice: one document is read through the typed classes, the other is
    // left alone and serves as the measure.
    RoundTrip::TOpened read = RoundTrip::Open(fixture, "");
    RoundTrip::TOpened unread = RoundTrip::Open(fixture, "");
    ASSERT_TRUE(read.document && unread.document) << read.error;
    Tsl::CPtr<AT::IPermissionsDict> perms = read.document->GetTrailer()->GetRoot()->GetPerms();
    ASSERT_TRUE(perms);
    for (Tsl::CPtr<AT::ISignatureDict> signature : {perms->GetDocMDP(), perms->GetUR3()}) {
        ASSERT_TRUE(signature);
        Tsl::CPtr<AT::ISignatureReferenceDict> reference = signature->GetReferenceAt(0);
        ASSERT_TRUE(reference);
        // Each signature's parameters are read as all three kinds, including the two that do not
        // fit its transform method, as a view of the wrong kind must not write either.
        Tsl::CPtr<AT::IDocMDPTransformParametersDict> docMdp = reference->GetTransformParamsAsDocMDPTransformParametersDict();
        ASSERT_TRUE(docMdp);
        EXPECT_TRUE(docMdp->HasV());
        // The result is dropped, here and in the calls below; what counts is whether the call
        // leaves a change behind.
        docMdp->GetP();
        Tsl::CPtr<AT::IURTransformParametersDict> rights = reference->GetTransformParamsAsURTransformParametersDict();
        rights->GetDocumentCount();
        rights->GetFormCount();
        reference->GetTransformParamsAsFieldMdpTransformParametersDict()->GetAction();
        signature->GetSubFilterName();
    }
    EXPECT_EQ(perms->GetDocMDP()->GetSubFilter(), Quillon::SignatureDictSubFilter_ETSI_CAdES_detached);
    const fs::path after = folder.Path() / "read.pdf";
    const fs::path before = folder.Path() / "unread.pdf";
    // Both saves share one set of parameters. The comparison needs saving to be repeatable: the
    // same document with the same parameters must give the same bytes.
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*read.document, *params, after), "");
    ASSERT_EQ(RoundTrip::Save(*unread.document, *params, before), "");
    EXPECT_TRUE(QuillonTest::ReadWholeFile(after) == QuillonTest::ReadWholeFile(before))
        << "a read changed what a save writes";
    // The saved file keeps the versions the file gives.
    RoundTrip::TOpened again = RoundTrip::Open(after, "");
    ASSERT_TRUE(again.document) << again.error;
    Tsl::CPtr<AT::IPermissionsDict> saved = again.document->GetTrailer()->GetRoot()->GetPerms();
    ASSERT_TRUE(saved);
    // Reads V as the plain name in the dictionary through the common base class, not through the
    // typed getter for V. The DocMDP view serves for both signatures, since it only gives access
    // to the dictionary.
    const auto versionOf = [](AT::ISignatureDict* signature) {
        Tsl::CString version;
        Tsl::CheckedCast<AT::CTypifiedItem>(
            signature->GetReferenceAt(0)->GetTransformParamsAsDocMDPTransformParametersDict().Get())
            ->GetName(Tsl::CString("V"), version);
        return version.Std();
    };
    EXPECT_EQ(versionOf(saved->GetDocMDP().Get()), "1.1");
    EXPECT_EQ(versionOf(saved->GetUR3().Get()), "2.1");
}

} // namespace
