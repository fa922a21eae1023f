// The example hosts as a user runs them, on files written here and encrypted
// by qpdf: every host that reads a file reports what went wrong (a missing
// file, a wrong password, a file that is no PDF, an output that cannot be
// written) with a message and a non-zero exit; a host that writes a document
// read from an encrypted file keeps its encryption, and refuses work its
// permissions forbid unless the owner password opened it.
#include "EnvironmentTestSupport.h"
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double HostSeconds = 120.0;

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A one-page form: a text field "name" holding "old", merged with its
// widget, and the page's text "Hello" drawn in Helvetica.
std::string FormFile()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] /Contents 5 0 R "
                  "/Resources << /Font << /F1 6 0 R >> >> >>");
    pdf.Object(4, "<< /FT /Tx /T (name) /V (old) /Type /Annot /Subtype /Widget /Rect [10 10 90 30] /P 3 0 R >>");
    pdf.Stream(5, "", "BT /F1 12 Tf 10 100 Td (Hello) Tj ET");
    pdf.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

const char* const Values = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (name) /V (new) >>] >> >>\nendobj\n"
                           "trailer\n<< /Root 1 0 R >>\n%%EOF\n";

class ExampleHosts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
        m_plain = Write("form.pdf", FormFile());
        m_fdf = Write("values.fdf", Values);
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }
    // The form encrypted by qpdf with the arguments of --encrypt (passwords,
    // key length, options) as `name`.
    std::string Encrypted(const std::string& name, const std::vector<std::string>& how)
    {
        std::vector<std::string> arguments{RoundTrip::Qpdf(), "--allow-weak-crypto", "--encrypt"};
        arguments.insert(arguments.end(), how.begin(), how.end());
        arguments.insert(arguments.end(), {"--", m_plain, Path(name)});
        const RoundTrip::TToolRun run = RoundTrip::RunTool(arguments, HostSeconds);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return Path(name);
    }
    static RoundTrip::TToolRun Host(const std::vector<std::string>& arguments)
    {
        return RoundTrip::RunTool(arguments, HostSeconds);
    }
    // "R = N" and "P = N" of qpdf's view of the file's handler, "" when it
    // is not encrypted.
    static std::string Handler(const std::string& path, const std::string& password)
    {
        const RoundTrip::TToolRun run =
            RoundTrip::RunTool({RoundTrip::Qpdf(), "--show-encryption", "--password=" + password, path}, HostSeconds);
        if (run.out.find("File is not encrypted") != std::string::npos)
            return std::string();
        return RoundTrip::LineValue(run.out, "R = ") + " " + RoundTrip::LineValue(run.out, "P = ");
    }
    // The file decrypted by qpdf in its readable form.
    static std::string Objects(const std::string& path, const std::string& password)
    {
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {RoundTrip::Qpdf(), "--qdf", "--object-streams=disable", "--decrypt", "--password=" + password, path, "-"},
            HostSeconds);
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.err;
        return run.out;
    }
    static void ExpectClean(const std::string& path, const std::string& password)
    {
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(path, password);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    }

    RoundTrip::CTempDir m_dir{"example-hosts"};
    std::string m_plain;
    std::string m_fdf;
};

// What the permissions of a file let its user password do.
struct TUserMay {
    bool fill;     // fill in the form
    bool modify;   // change what the pages show
    bool assemble; // insert, remove and reorder the pages
    bool extract;  // copy the pages out
    bool newField; // add a form field
    bool all;      // the permissions withhold nothing
};

constexpr TUserMay Everything{true, true, true, true, true, true};
// --modify=none, and revision 2's --modify=n --annotate=n: only the pages
// may be copied out.
constexpr TUserMay ExtractOnly{false, false, false, true, false, false};

// A way of encrypting the form: qpdf's arguments, the passwords, and what
// its permissions let the user do.
struct TEncryption {
    const char* what;
    std::vector<std::string> qpdf;
    std::string user;
    std::string owner;
    TUserMay may;
};

const std::vector<TEncryption>& Encryptions()
{
    static const std::vector<TEncryption> encryptions{
        {"R6, empty user password, nothing may be changed", {"", "owner", "256", "--modify=none"}, "", "owner",
         ExtractOnly},
        {"R6 with a user password", {"user", "owner", "256"}, "user", "owner", Everything},
        {"R6 with a user password, nothing may be changed", {"user", "owner", "256", "--modify=none"}, "user", "owner",
         ExtractOnly},
        {"RC4 40 bits (R2)", {"user", "owner", "40"}, "user", "owner", Everything},
        {"RC4 40 bits (R2), nothing may be changed", {"user", "owner", "40", "--modify=n", "--annotate=n"}, "user",
         "owner", ExtractOnly},
        // P -12: annotations and filling in (bit 6), no other change (bit 4).
        {"RC4 40 bits (R2), the form may be filled in", {"user", "owner", "40", "--modify=n"}, "user", "owner",
         {true, false, false, true, false, false}},
        {"RC4 128 bits (R3)", {"user", "owner", "128", "--use-aes=n"}, "user", "owner", Everything},
        // Filling in (bit 9) and assembly (bit 11), neither bit 4 nor bit 6.
        {"RC4 128 bits (R3), forms and assembly only", {"user", "owner", "128", "--use-aes=n", "--modify=form"}, "user",
         "owner", {true, false, true, true, false, false}},
        // P -292: neither annotations nor filling in (bits 6 and 9).
        {"RC4 128 bits (R3), empty user password, no annotations",
         {"", "owner", "128", "--use-aes=n", "--annotate=n", "--form=n"}, "", "owner",
         {false, true, true, true, false, false}},
        {"AES 128 bits (R4), nothing may be changed", {"", "owner", "128", "--use-aes=y", "--modify=none"}, "",
         "owner", ExtractOnly},
        {"AES 128 bits (R4)", {"user", "owner", "128", "--use-aes=y"}, "user", "owner", Everything},
        {"AES 128 bits (R4), nothing may be copied out", {"user", "owner", "128", "--use-aes=y", "--extract=n"},
         "user", "owner", {true, true, true, false, true, false}},
    };
    return encryptions;
}

// The arguments with "--password PW" when the password is not empty.
std::vector<std::string> WithPassword(std::vector<std::string> arguments, const std::string& password)
{
    if (!password.empty())
        arguments.insert(arguments.end(), {"--password", password});
    return arguments;
}

TEST_F(ExampleHosts, AFormFilledFromAnFdfFileKeepsItsEncryptionAndItsPermissions)
{
    for (const TEncryption& encryption : Encryptions()) {
        SCOPED_TRACE(encryption.what);
        const std::string in = Encrypted("in.pdf", encryption.qpdf);
        const std::string handler = Handler(in, encryption.owner);
        ASSERT_FALSE(handler.empty());
        const std::string out = Path("filled.pdf");
        fs::remove(out);

        // The values read with the user password.
        const std::string exported = Path("out.fdf");
        fs::remove(exported);
        const RoundTrip::TToolRun exportRun =
            Host(WithPassword({QUILLON_FDF_PATH, "export", in, exported}, encryption.user));
        ASSERT_EQ(exportRun.exitCode, 0) << exportRun.err;
        EXPECT_NE(QuillonTest::ReadWholeFile(exported).find("(old)"), std::string::npos);

        // Filled with the user password where the permissions allow it, else
        // refused with nothing written; with the owner password always.
        const RoundTrip::TToolRun user = Host(WithPassword({QUILLON_FDF_PATH, "import", in, m_fdf, out}, encryption.user));
        if (!encryption.may.fill) {
            EXPECT_EQ(user.exitCode, 1) << user.out;
            EXPECT_NE(user.err.find("error: the permissions of " + in), std::string::npos) << user.err;
            EXPECT_FALSE(fs::exists(out));
            const RoundTrip::TToolRun owner =
                Host({QUILLON_FDF_PATH, "import", in, m_fdf, out, "--password", encryption.owner});
            ASSERT_EQ(owner.exitCode, 0) << owner.err;
        } else {
            ASSERT_EQ(user.exitCode, 0) << user.err;
        }
        // The output has the handler, passwords and permissions of the input.
        ExpectClean(out, encryption.user);
        EXPECT_EQ(Handler(out, encryption.owner), handler);
        EXPECT_EQ(RoundTrip::QpdfCheck(out, encryption.user).level, RoundTrip::QpdfCheck(in, encryption.user).level);
        EXPECT_EQ(Count(Objects(out, encryption.owner), "/V (new)"), 1u);

        // Filled again from the output, with the owner password: the second
        // save keeps the encryption as the first did, and the values read back.
        const std::string again = Path("again.pdf");
        const RoundTrip::TToolRun second =
            Host({QUILLON_FDF_PATH, "import", out, m_fdf, again, "--password", encryption.owner});
        ASSERT_EQ(second.exitCode, 0) << second.err;
        ExpectClean(again, encryption.user);
        EXPECT_EQ(Handler(again, encryption.owner), handler);
        const RoundTrip::TToolRun reread =
            Host(WithPassword({QUILLON_FDF_PATH, "export", again, exported}, encryption.user));
        ASSERT_EQ(reread.exitCode, 0) << reread.err;
        EXPECT_NE(QuillonTest::ReadWholeFile(exported).find("(new)"), std::string::npos);
        fs::remove(again);
    }
}

TEST_F(ExampleHosts, RewrittenAndRearrangedPagesKeepTheEncryptionTheyWereReadWith)
{
    const std::string plainSource = Write("source.pdf", FormFile());
    for (const TEncryption& encryption : Encryptions()) {
        SCOPED_TRACE(encryption.what);
        const std::string in = Encrypted("in.pdf", encryption.qpdf);
        const std::string handler = Handler(in, encryption.owner);
        const std::string out = Path("out.pdf");
        struct TRunCase {
            std::vector<std::string> arguments; // OUT stands for the output
            bool allowed;                       // what the permissions let the user do
            bool encrypted;                     // the output keeps the handler
            std::size_t pages;
        };
        const TUserMay& may = encryption.may;
        const std::vector<TRunCase> cases{
            {{QUILLON_REWRITE_PATH, "--save-only", in, "OUT"}, true, true, 1},
            {{QUILLON_REWRITE_PATH, in, "OUT"}, true, true, 1},
            {{QUILLON_REWRITE_PATH, in, "OUT", "--edit", "watermark"}, may.modify, true, 1},
            {{QUILLON_PAGES_PATH, "insert", in, plainSource, "2", "OUT"}, may.assemble, true, 2},
            {{QUILLON_PAGES_PATH, "merge", "OUT", in, plainSource}, may.assemble, true, 2},
            {{QUILLON_PAGES_PATH, "reorder", in, "OUT", "1"}, may.assemble, true, 1},
            // An extract is a new document, and pages carried into a file that
            // is not encrypted take no encryption: written so, and said so.
            {{QUILLON_PAGES_PATH, "extract", in, "OUT", "1"}, may.extract, false, 1},
            {{QUILLON_PAGES_PATH, "merge", "OUT", plainSource, in}, may.extract, false, 2},
        };
        for (const TRunCase& c : cases) {
            std::vector<std::string> arguments;
            std::string shown;
            for (const std::string& argument : c.arguments) {
                arguments.push_back(argument == "OUT" ? out : argument);
                shown += fs::path(argument).filename().string() + " ";
            }
            SCOPED_TRACE(shown);
            fs::remove(out);
            std::string password = encryption.user;
            if (!c.allowed) {
                const RoundTrip::TToolRun refused = Host(WithPassword(arguments, password));
                EXPECT_EQ(refused.exitCode, 1) << refused.out;
                EXPECT_NE(refused.err.find("error: the permissions of " + in), std::string::npos) << refused.err;
                EXPECT_FALSE(fs::exists(out));
                password = encryption.owner;
            }
            const RoundTrip::TToolRun run = Host(WithPassword(arguments, password));
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const std::string readWith = c.encrypted ? encryption.user : "";
            ExpectClean(out, readWith);
            EXPECT_EQ(Handler(out, encryption.owner), c.encrypted ? handler : "");
            if (!c.encrypted) {
                EXPECT_NE(run.err.find("warning: the pages of " + in + " are written unencrypted"), std::string::npos)
                    << run.err;
            }
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(out, readWith);
            ASSERT_EQ(texts.pages.size(), c.pages);
            EXPECT_NE(texts.pages[0].find("Hello"), std::string::npos) << texts.pages[0];
        }
    }
}

// quillon-copy asks what its work needs: a new field leave to modify and to
// annotate, an output intent leave to modify, and a copy under a new
// encryption or none that nothing is withheld (it carries no limit of the
// file's); the encryption kept asks nothing. What the user may not do, the
// owner password does.
TEST_F(ExampleHosts, ACopyAsksWhatItsWorkNeedsOfThePermissions)
{
    for (const TEncryption& encryption : Encryptions()) {
        SCOPED_TRACE(encryption.what);
        const std::string in = Encrypted("in.pdf", encryption.qpdf);
        const std::string handler = Handler(in, encryption.owner);
        const std::string out = Path("copy.pdf");
        const TUserMay& may = encryption.may;
        struct TCopyCase {
            const char* what;
            std::vector<std::string> options;
            bool allowed;
            std::string readWith; // what opens the copy; "-" for the input's user password
        };
        const std::vector<TCopyCase> cases{
            {"keep", {"--keep-encryption"}, true, "-"},
            {"a new field", {"--incremental-field", "Sig1"}, may.newField, "-"},
            {"an output intent", {"--keep-encryption", "--pdfa"}, may.modify, "-"},
            {"plain", {}, may.all, ""},
            {"every permission", {"--encrypt", "aes-256", "--user-password", "", "--owner-password", "mine",
                                  "--permissions", "-4"},
             may.all, ""},
            // Keeping the file's P is no guard: the owner password is the caller's.
            {"the same permissions", {"--encrypt", "aes-256", "--user-password", "", "--owner-password", "mine",
                                      "--permissions", "-1324"},
             may.all, ""},
        };
        for (const TCopyCase& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::string> arguments{QUILLON_COPY_PATH, in, out};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const std::string readWith = c.readWith == "-" ? encryption.user : c.readWith;
            fs::remove(out);
            const RoundTrip::TToolRun user = Host(WithPassword(arguments, encryption.user));
            if (c.allowed) {
                ASSERT_EQ(user.exitCode, 0) << user.err;
                ExpectClean(out, readWith);
            } else {
                EXPECT_EQ(user.exitCode, 1) << user.out;
                EXPECT_NE(user.err.find("error: the permissions of " + in + " do not allow"), std::string::npos)
                    << user.err;
                EXPECT_FALSE(fs::exists(out));
                if (encryption.user.empty()) {
                    // A wrong password opens the file as its user: refused the same, and said.
                    const RoundTrip::TToolRun wrong = Host(WithPassword(arguments, "wrong"));
                    EXPECT_EQ(wrong.exitCode, 1) << wrong.out;
                    EXPECT_NE(wrong.err.find("warning: the password given for " + in +
                                             " is neither its user nor its owner password"),
                              std::string::npos)
                        << wrong.err;
                    EXPECT_FALSE(fs::exists(out));
                }
            }
            const RoundTrip::TToolRun owner = Host(WithPassword(arguments, encryption.owner));
            ASSERT_EQ(owner.exitCode, 0) << owner.err;
            ExpectClean(out, readWith);
            if (c.readWith == "-") {
                EXPECT_EQ(Handler(out, encryption.owner), handler);
            }
        }
    }
}

// The hosts that write refuse an output that is the file they read, under
// its own path or another, and leave it as it was.
TEST_F(ExampleHosts, AnOutputThatIsTheInputIsRefusedAndTheInputStays)
{
    const std::string before = QuillonTest::ReadWholeFile(m_plain);
    const std::string other = Path("./form.pdf");
    const std::vector<std::vector<std::string>> runs{
        {QUILLON_FDF_PATH, "export", m_plain, m_plain},
        {QUILLON_FDF_PATH, "export", m_plain, other},
        {QUILLON_COPY_PATH, m_plain, other},
    };
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments[1] + " " + arguments.back());
        const RoundTrip::TToolRun run = Host(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("error: "), std::string::npos) << run.err;
        EXPECT_TRUE(QuillonTest::ReadWholeFile(m_plain) == before);
    }
    // Written beside its output, the export leaves nothing else there.
    const std::string values = Path("values-out.fdf");
    ASSERT_EQ(Host({QUILLON_FDF_PATH, "export", m_plain, values}).exitCode, 0);
    EXPECT_NE(QuillonTest::ReadWholeFile(values).find("(old)"), std::string::npos);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("quillon-fdf-"), std::string::npos) << entry.path();
}

TEST_F(ExampleHosts, EveryHostThatReadsAFileReportsWhyItCannot)
{
    const std::string locked = Encrypted("locked.pdf", {"user", "owner", "256"});
    const std::string open = Encrypted("open.pdf", {"", "owner", "256"});
    const std::string notPdf = Write("not.pdf", "This is a letter, not a PDF file.\n");
    const std::string missing = Path("missing.pdf");
    const std::string nowhere = Path("no-folder/out.pdf");
    struct TErrorCase {
        const char* what;
        std::vector<std::string> arguments; // IN stands for the input, OUT for the output
        bool saves;                         // whether it writes OUT
    };
    const std::vector<TErrorCase> hosts{
        {"info", {QUILLON_INFO_PATH, "IN"}, false},
        {"content", {QUILLON_CONTENT_PATH, "IN", "1"}, false},
        {"content --text", {QUILLON_CONTENT_PATH, "IN", "1", "--text"}, false},
        {"content --items", {QUILLON_CONTENT_PATH, "IN", "all", "--items"}, false},
        {"dicts", {QUILLON_DICTS_PATH, "IN"}, false},
        {"dicts --fields", {QUILLON_DICTS_PATH, "IN", "--fields"}, false},
        {"copy", {QUILLON_COPY_PATH, "IN", "OUT"}, true},
        {"fdf export", {QUILLON_FDF_PATH, "export", "IN", "OUT"}, true},
        {"fdf import", {QUILLON_FDF_PATH, "import", "IN", m_fdf, "OUT"}, true},
        {"pages extract", {QUILLON_PAGES_PATH, "extract", "IN", "OUT", "1"}, true},
        {"pages merge", {QUILLON_PAGES_PATH, "merge", "OUT", m_plain, "IN"}, true},
        {"rewrite", {QUILLON_REWRITE_PATH, "IN", "OUT"}, true},
        {"rewrite --save-only", {QUILLON_REWRITE_PATH, "--save-only", "IN", "OUT"}, true},
        {"rewrite --glyphs", {QUILLON_REWRITE_PATH, "--glyphs", "IN"}, false},
    };
    // The input, the output, the password, and what standard error must hold.
    struct TFault {
        const char* what;
        std::string in;
        std::string out;
        std::string password;
        int exitCode;
        std::vector<std::string> said;
        bool writes = false; // the host's work goes on and writes its output
    };
    const std::vector<TFault> faults{
        {"a missing file", missing, Path("out"), "", 1, {"error: ERR_TSL_FILE (" + missing + " "}},
        {"no password", locked, Path("out"), "", 2, {"error: ERR_QUILLON_PASSWORD_NOT_FOUND"}},
        {"a wrong password", locked, Path("out"), "wrong", 2, {"error: ERR_QUILLON_PASSWORD_NOT_FOUND"}},
        {"a file that is no PDF", notPdf, Path("out"), "", 1, {"error: ERR_QUILLON_INVALID_FILE"}},
        {"an output that cannot be written", locked, nowhere, "user", 1, {"error: ERR_TSL_FILE (" + nowhere + " "}},
        // The empty user password opens the file: the password given opens
        // nothing, which is said, and the work goes on as the user's.
        {"a wrong password where none is needed",
         open,
         Path("out"),
         "wrong",
         0,
         {"warning: the password given for " + open + " is neither its user nor its owner password\n"},
         true},
    };
    for (const TErrorCase& host : hosts) {
        for (const TFault& fault : faults) {
            if (fault.in == locked && fault.out == nowhere && !host.saves)
                continue;
            SCOPED_TRACE(std::string(host.what) + ", " + fault.what);
            std::vector<std::string> arguments;
            for (const std::string& argument : host.arguments)
                arguments.push_back(argument == "IN" ? fault.in : argument == "OUT" ? fault.out : argument);
            fs::remove(fault.out);
            const RoundTrip::TToolRun run = Host(WithPassword(arguments, fault.password));
            EXPECT_EQ(run.exitCode, fault.exitCode) << run.out << run.err;
            for (const std::string& said : fault.said)
                EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
            EXPECT_EQ(fs::exists(fault.out), fault.writes && host.saves);
            fs::remove(fault.out);
            // Nothing is left beside the output either.
            for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
                EXPECT_EQ(entry.path().filename().string().rfind("out.", 0), std::string::npos) << entry.path();
        }
    }
}

TEST_F(ExampleHosts, AStandardFontWhoseProgramIsMissingStopsTheRunAndAFontThatCannotBeReadIsSaid)
{
    // The standard fonts' folder is empty: the run names the missing file.
    const RoundTrip::CTempDir empty("example-hosts-no-fonts");
    {
        const EnvironmentTest::CVariable folder("TYPELOOM_STANDARD_FONT_DIR", empty.Path().c_str());
        for (const char* mode : {"--text", "--items"}) {
            SCOPED_TRACE(mode);
            const RoundTrip::TToolRun run = Host({QUILLON_CONTENT_PATH, m_plain, "1", mode});
            EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
            EXPECT_NE(run.err.find("error: ERR_TSL_FILE (" + empty.Path().string()), std::string::npos) << run.err;
        }
    }
    // A page whose font cannot be made: the loss is said, the other page is
    // read and the run succeeds, in both modes alike.
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.Stream(4, "", "BT /F1 12 Tf 10 100 Td (Broken) Tj ET");
    pdf.Object(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Nothing /Encoding /Identity-H /DescendantFonts 6 0 R >>");
    pdf.Object(6, "42");
    pdf.Object(7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8 0 R "
                  "/Resources << /Font << /F1 9 0 R >> >> >>");
    pdf.Stream(8, "", "BT /F1 12 Tf 10 100 Td (Hello) Tj ET");
    pdf.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.Table("/Size 10 /Root 1 0 R");
    pdf.StartXref();
    const std::string broken = Write("broken-font.pdf", pdf.Text());
    for (const char* mode : {"--text", "--items"}) {
        SCOPED_TRACE(mode);
        const RoundTrip::TToolRun run = Host({QUILLON_CONTENT_PATH, broken, "all", mode});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Count(run.err, "warning: MSG_QUILLON_TEXT_WITHOUT_FONT\n"), 1u) << run.err;
        EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
    }
    const RoundTrip::TToolRun text = Host({QUILLON_CONTENT_PATH, broken, "all", "--text"});
    EXPECT_EQ(text.out, "\fHello\n\f");
    // Written back page by page, the warning names the page it came from.
    const RoundTrip::TToolRun rewrite = Host({QUILLON_REWRITE_PATH, broken, Path("rewritten.pdf")});
    EXPECT_EQ(rewrite.exitCode, 0) << rewrite.err;
    EXPECT_GE(Count(rewrite.err, "warning: page 1: MSG_QUILLON_TEXT_WITHOUT_FONT\n"), 1u) << rewrite.err;
    EXPECT_EQ(Count(rewrite.err, "page 2:"), 0u) << rewrite.err;
    EXPECT_EQ(Count(rewrite.err, "warning: MSG_"), 0u) << rewrite.err;
}

} // namespace
