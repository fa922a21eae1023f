// Signature values in encrypted saves: the Contents of a signature is
// written as it stands, whatever the save encrypts, and reads back as the
// bytes it was given, through poppler's pdfsig, qpdf and the library; that of
// a document time-stamp is encrypted, as both readers take it.
#include "CorpusManifest.h"
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test an empty working folder and wraps the two programs the tests drive: pdfsig,
// which dumps the signature values of a file, and the copy program, which rewrites a file with
// given options. The tests take a list of values before a copy and compare it with the list after,
// so every file they make goes into this folder under a name of its own.
class EncryptedSignatureSave : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_folder); }
    void TearDown() override
    {
        // The overload taking an error code does not throw when a file can't be removed, so
        // leftovers in the temporary folder don't fail a test that has passed.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    static fs::path Corpus(const std::string& name)
    {
        for (const QuillonTest::TCorpusFile& file : QuillonTest::CorpusFiles()) {
            if (file.name == name)
                return file.path;
        }
        // A fatal assertion can't be used in a function that returns a value, so the failure is
        // recorded and an empty path returned. Copying that path in Signatures then throws, which
        // ends the test.
        ADD_FAILURE() << "not in the corpus: " << name;
        return {};
    }

    // The signatures pdfsig finds in the file, as the bytes it dumps of each,
    // in order; the text it prints after them.
    std::vector<std::string> Signatures(const fs::path& file, const std::string& password, std::string& report)
    {
        // Each call gets a new folder. Dumps of an earlier file would otherwise be found by the
        // loop below and counted as signatures of this one.
        const fs::path dump = m_folder / ("dump-" + std::to_string(m_dumps++));
        fs::create_directories(dump);
        // The dumps are named after the PDF, so the copy gets a fixed name: its first signature is
        // looked for as file.pdf.sig0, whatever the corpus file is called.
        const fs::path copy = dump / "file.pdf";
        fs::copy_file(file, copy);
        std::vector<std::string> command{RoundTrip::FindProgram("pdfsig"), "-nocert", "-dump"};
        if (!password.empty())
            command.insert(command.end(), {"-upw", password});
        command.push_back(copy.string());
        std::vector<std::string> found;
        RoundTrip::TToolRun run;
        {
            // pdfsig writes its dumps in the working folder.
            const fs::path here = fs::current_path();
            // The working folder belongs to the whole process, not to this call, so it is changed
            // just around the run and put back before anything else touches a file.
            fs::current_path(dump);
            run = RoundTrip::RunTool(command, RoundTrip::ToolSeconds);
            fs::current_path(here);
        }
        report = run.out + run.err;
        // Numbers run from 0 without gaps and the first missing one ends the list. A file with two
        // signatures gives sig0 and sig1, stops at sig2 and returns two strings; a file with none
        // returns an empty list, which callers must not take for success.
        for (int i = 0;; ++i) {
            const fs::path sig = dump / ("file.pdf.sig" + std::to_string(i));
            if (!fs::exists(sig))
                break;
            found.push_back(QuillonTest::ReadWholeFile(sig));
        }
        return found;
    }

    // Callers pass the input path, the output path and then the options; the program's own path
    // goes in front of them. The exit code is left for the caller to check.
    RoundTrip::TToolRun Copy(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), QUILLON_COPY_PATH);
        return RoundTrip::RunTool(arguments, RoundTrip::ToolSeconds);
    }

    // The process number keeps test programs running at the same time out of each other's folders.
    // Within one process the tests run in turn, and each removes the folder when it ends.
    fs::path m_folder = fs::temp_directory_path() / ("encrypted-signature-" + std::to_string(getpid()));
    // Counts for both the dump folders and the plain files, so no name comes twice within a test.
    // GoogleTest makes a new fixture for each test, which starts it at 0 again.
    int m_dumps = 0;
};

// Signed corpus files copied encrypted in several ways: pdfsig parses every
// signature of the copy and dumps the bytes it dumps of the original.
TEST_F(EncryptedSignatureSave, SignedFilesKeepTheirSignatureValues)
{
    struct TCase {
        const char* file;
        std::string password; // of the original
        std::vector<std::string> options;
        std::string copyPassword;
    };
    const std::vector<std::string> aes = {"--encrypt", "aes-256", "--user-password", "u", "--owner-password", "o"};
    // Works on a copy of the common options, so aes stays as it is for the next row.
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> options = aes;
        options.insert(options.end(), more.begin(), more.end());
        return options;
    };
    // The first four rows encrypt anew and must be opened with the user password they set. The
    // last two keep the encryption the file came with, so no new password is given. Classic
    // cross-reference tables, object streams and linearization each take the signature through a
    // different layout of the output.
    const TCase cases[] = {
        {"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf", "", with({"--classic-xref"}), "u"},
        {"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf", "", with({"--classic-xref", "--no-object-streams"}), "u"},
        {"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf", "", with({"--linearize"}), "u"},
        {"qpdf/qpdf/qtest/qpdf/digitally-signed.pdf", "", with({}), "u"},
        {"qpdf/qpdf/qtest/qpdf/minimal-signed-restricted.pdf", "", {"--keep-encryption", "--classic-xref"}, ""},
        {"qpdf/qpdf/qtest/qpdf/minimal-signed-restricted.pdf", "", {"--keep-encryption", "--linearize"}, ""},
    };
    int index = 0;
    for (const TCase& row : cases) {
        std::string options;
        for (const std::string& option : row.options)
            options += " " + option;
        SCOPED_TRACE(std::string(row.file) + options);
        const fs::path original = Corpus(row.file);
        std::string report;
        const std::vector<std::string> before = Signatures(original, row.password, report);
        // Without this, a file in which pdfsig finds nothing would pass: two empty lists are
        // equal.
        ASSERT_FALSE(before.empty()) << report;
        // The same corpus file stands in several rows, so the output is numbered rather than named
        // after it.
        const fs::path output = m_folder / ("copy-" + std::to_string(index++) + ".pdf");
        std::vector<std::string> arguments{original.string(), output.string()};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        const RoundTrip::TToolRun copy = Copy(arguments);
        ASSERT_EQ(copy.exitCode, 0) << copy.err;
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, row.copyPassword);
        // qpdf ends with 3 when it has nothing but warnings, so asking for 0 refuses these as well
        // as errors.
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const std::vector<std::string> after = Signatures(output, row.copyPassword, report);
        // Compares the number of signatures, their order and their bytes. Whether a signature
        // still verifies is not asked: the copy is laid out anew, so the ranges of bytes that were
        // signed are no longer the same.
        EXPECT_EQ(after, before) << report;
        EXPECT_EQ(report.find("couldn't be parsed"), std::string::npos) << report;
    }
}

// A document whose catalog's Perms holds a direct signature dictionary, with
// a signature and a document time-stamp of objects of their own, copied
// encrypted: each Contents reads back as given through qpdf, pdfsig and the
// library, with object streams and without.
TEST_F(EncryptedSignatureSave, DirectAndIndirectSignatureValuesReadBackAsGiven)
{
    // Three different values, so that one written in place of another is noticed. Each is four
    // bytes in hex, here 30 82 AB 01, and in capitals because the text searched below is turned to
    // capitals.
    const std::string usage = "3082AB01";
    const std::string signature = "3082CD02";
    const std::string stamp = "3082EF03";
    QuillonTest::CPdfTextBuilder pdf;
    // The signature under UR3 has no object number of its own: it lies inside the catalog. The
    // writer must recognise it while it is writing another object's strings, and M beside it is an
    // ordinary string.
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Perms << /UR3 << /Type /Sig /Filter /Adobe.PPKLite /SubFilter "
                  "/adbe.pkcs7.detached /ByteRange [0 10 20 30] /Contents <" + usage +
                      "> /M (D:20200101000000Z) >> >> /AcroForm << /Fields [5 0 R 6 0 R] /SigFlags 3 >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [5 0 R 6 0 R] >>");
    // The ByteRange is made up and matches nothing in the file. That is enough here, as the test
    // looks at the bytes of Contents and not at the validity of the signature.
    pdf.Object(4, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 10 20 30] "
                  "/Contents <" + signature + "> /Name (Signer) >>");
    pdf.Object(5, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S1) /Rect [0 0 0 0] /P 3 0 R /V 4 0 R >>");
    pdf.Object(6, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (S2) /Rect [0 0 0 0] /P 3 0 R /V 7 0 R >>");
    // Differs from object 4 in its Type, DocTimeStamp instead of Sig, which is what sets the
    // time-stamp apart from the signature.
    pdf.Object(7, "<< /Type /DocTimeStamp /Filter /Adobe.PPKLite /SubFilter /ETSI.RFC3161 /ByteRange [0 10 20 30] "
                  "/Contents <" + stamp + "> >>");
    pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXref();
    const fs::path original = m_folder / "signed.pdf";
    std::ofstream(original, std::ios::binary) << pdf.Text();
    const std::vector<std::string> aes = {"--encrypt", "aes-256", "--user-password", "u", "--owner-password", "o"};
    const std::vector<std::vector<std::string>> ways = {{}, {"--classic-xref"}, {"--no-object-streams"}};
    int index = 0;
    for (const std::vector<std::string>& way : ways) {
        std::string options;
        for (const std::string& option : way)
            options += " " + option;
        SCOPED_TRACE("--encrypt aes-256" + options);
        const fs::path output = m_folder / ("out-" + std::to_string(index++) + ".pdf");
        std::vector<std::string> arguments{original.string(), output.string()};
        arguments.insert(arguments.end(), aes.begin(), aes.end());
        arguments.insert(arguments.end(), way.begin(), way.end());
        const RoundTrip::TToolRun copy = Copy(arguments);
        ASSERT_EQ(copy.exitCode, 0) << copy.err;
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "u");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        // qpdf's decrypted copy, uncompressed, holds each value as given.
        const auto plainText = [&](const fs::path& file, const std::string& password) {
            // Takes its number from the counter of the dumps, as this runs twice in each round and
            // needs a new file each time.
            const fs::path plain = m_folder / ("plain-" + std::to_string(m_dumps++) + ".pdf");
            const RoundTrip::TToolRun decrypt = RoundTrip::RunTool({RoundTrip::Qpdf(), "--password=" + password,
                                                                    "--decrypt", "--qdf", "--object-streams=disable",
                                                                    file.string(), plain.string()},
                                                                   RoundTrip::ToolSeconds);
            // Here 3, qpdf's code for warnings, is accepted too, since the output is still written
            // and its text is what counts.
            EXPECT_TRUE(decrypt.exitCode == 0 || decrypt.exitCode == 3) << decrypt.err;
            std::string text = QuillonTest::ReadWholeFile(plain);
            // Makes the search independent of the case in which hex digits are written. It changes
            // the keys as well, hence /CONTENTS below. The cast to unsigned char is needed because
            // toupper is undefined for negative values, which bytes above 127 may have as plain
            // char.
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return text;
        };
        std::string report;
        const std::vector<std::string> dumped = Signatures(output, "u", report);
        // Two values, not three: pdfsig goes by the signature fields, S1 and then S2, and no field
        // refers to the dictionary under UR3. That one is covered by the search in the text below.
        EXPECT_EQ(dumped, (std::vector<std::string>{"\x30\x82\xCD\x02", "\x30\x82\xEF\x03"})) << report;
        const std::string text = plainText(output, "u");
        for (const std::string& value : {usage, signature, stamp})
            EXPECT_NE(text.find("/CONTENTS <" + value + ">"), std::string::npos) << value;
        // And the library reads them so, and saves them so unencrypted.
        const fs::path again = m_folder / ("again-" + std::to_string(index) + ".pdf");
        // No encryption options are passed, so the strings the library decrypted on reading are
        // written in the open, and a Contents wrongly decrypted on the way in would show up
        // changed.
        const RoundTrip::TToolRun back = Copy({output.string(), again.string(), "--password", "u"});
        ASSERT_EQ(back.exitCode, 0) << back.err;
        const std::string saved = plainText(again, "");
        for (const std::string& value : {usage, signature, stamp})
            EXPECT_NE(saved.find("/CONTENTS <" + value + ">"), std::string::npos) << value;
    }
}

} // namespace
