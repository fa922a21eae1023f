// Every file of the shared corpus is tokenised from start to end, and the
// general parser reads the body of every "N G obj" header the lexer meets.
#include "Syntax/GeneralObjectsParser.h"
#include "LexemeText.h"
#include "Syntax/PdfSyntaxParser.h"
#include "ValueTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Quillon;

namespace {

// Walks real PDF files through the lexer and the parser and checks totals and positions rather
// than single values. CorpusFiles gives every file and CleanFiles those listed as sound. Walk does
// the work for two of the tests: it takes lexemes from a supplier, hands over to the parser after
// each object header, and counts what it met. The last test compares the lexer with itself under
// two ring sizes.
const std::filesystem::path CorpusDir = std::filesystem::path(QUILLON_TESTS_DIR) / "corpus";

std::vector<std::filesystem::path> CorpusFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CorpusDir)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // Directory order isn't fixed. Sorting keeps the failures in order and the one-in-seven choice
    // of the ring test the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode matters: translated line ends would change the size that the lexer's final
    // position is compared with.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The files that qpdf checks without a warning, from the manifests.
std::set<std::filesystem::path> CleanFiles()
{
    std::set<std::filesystem::path> clean;
    for (const auto& folder : std::filesystem::directory_iterator(CorpusDir)) {
        std::ifstream manifest(folder.path() / "manifest.tsv");
        std::string line;
        std::getline(manifest, line); // the header
        // A folder without a manifest fails on the first getline and adds nothing. Paths in a
        // manifest are relative to its own folder.
        while (std::getline(manifest, line)) {
            std::istringstream fields(line);
            std::string path, size, check;
            std::getline(fields, path, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, check, '\t');
            if (check == "0")
                clean.insert(folder.path() / path);
        }
    }
    return clean;
}

// Accepts null, which Peek gives at the end of the data, and looks at the kind before asking for
// the command.
bool IsKeyword(const CPdfLexeme* lexeme, TPdfKeyword keyword)
{
    return lexeme != nullptr && lexeme->m_kind == LK_Command && lexeme->GetCommand() == keyword;
}

struct WalkResult {
    std::int64_t lexemes = 0;
    std::int64_t finalPosition = 0;
    int headers = 0;
    int bodies = 0; // values followed by "endobj" or "stream"
};

// The last two lexemes are remembered, so at "12 0 obj" older is 12 and old is 0 when the keyword
// arrives. Both pointers are used after later calls of Next, so the supplier has to keep those
// lexemes valid. Lexemes the parser takes for a body aren't counted in the total.
WalkResult Walk(const std::string& bytes, int ringSize)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    Tsl::CPtr<CPdfSyntaxParser> lexer = QuillonTest::MakeLexer(bytes, ringSize);
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    WalkResult result;
    const CPdfLexeme* older = nullptr;
    const CPdfLexeme* old = nullptr;
    while (const CPdfLexeme* lexeme = supplier.Next()) {
        ++result.lexemes;
        if (IsKeyword(lexeme, KW_obj) && older != nullptr && older->m_kind == LK_IntegerNumber && old != nullptr &&
            old->m_kind == LK_IntegerNumber) {
            ++result.headers;
            Tsl::CPtr<CPdfValue> value;
            try {
                parser.ReadObject(value);
            } catch (Tsl::CException* e) {
                // Only nesting past the limit may raise, and no corpus file nests that deep.
                Tsl::CExceptionHolder holder(e);
                ADD_FAILURE() << "error while parsing an object body";
            }
            // The word after the body is looked at without being taken, so the loop meets it as
            // its next lexeme.
            const CPdfLexeme* next = supplier.Peek(1);
            if (value && (IsKeyword(next, KW_endobj) || IsKeyword(next, KW_stream)))
                ++result.bodies;
            // The parser has moved the supplier on, so the remembered lexemes no longer stand
            // directly before the next one.
            older = old = nullptr;
            continue;
        }
        older = old;
        old = lexeme;
    }
    result.finalPosition = lexer->GetPosition();
    return result;
}

TEST(LexerCorpus, EveryFileFromStartToEnd)
{
    const std::vector<std::filesystem::path> files = CorpusFiles();
    // Without this an empty corpus folder would pass, since the loop would have nothing to check.
    ASSERT_GT(files.size(), 700u) << "the corpus is missing: " << CorpusDir;
    std::int64_t totalLexemes = 0;
    int totalHeaders = 0;
    for (const std::filesystem::path& file : files) {
        const std::string bytes = ReadFile(file);
        const WalkResult result = Walk(bytes, 2048);
        // The lexer consumed the whole file.
        EXPECT_EQ(result.finalPosition, static_cast<std::int64_t>(bytes.size())) << file;
        totalLexemes += result.lexemes;
        totalHeaders += result.headers;
    }
    EXPECT_GT(totalLexemes, 1000000);
    EXPECT_GT(totalHeaders, 10000);
}

// Sound files whose objects all lie in plain text (no object streams): each
// header the lexer finds is followed by a value and then "endobj" or "stream".
TEST(LexerCorpus, EveryObjectBodyOfThePlainFiles)
{
    const std::set<std::filesystem::path> clean = CleanFiles();
    ASSERT_GT(clean.size(), 500u);
    int plainFiles = 0;
    for (const std::filesystem::path& file : clean) {
        const std::string bytes = ReadFile(file);
        if (bytes.find("/ObjStm") != std::string::npos)
            continue;
        const WalkResult result = Walk(bytes, 512);
        // A file without headers would compare 0 with 0, so it isn't counted as a plain file that
        // was tested.
        if (result.headers == 0)
            continue;
        ++plainFiles;
        EXPECT_EQ(result.bodies, result.headers) << file;
    }
    EXPECT_GT(plainFiles, 300);
}

TEST(LexerCorpus, SmallRingGivesTheSameLexemes)
{
    int compared = 0;
    for (const std::filesystem::path& file : CorpusFiles()) {
        const std::string bytes = ReadFile(file);
        // The counter moves only for files of up to 200000 bytes, because the size test comes
        // first and ends the condition. Of those the first, eighth, fifteenth and so on are
        // compared.
        if (bytes.size() > 200000 || (compared++ % 7) != 0)
            continue;
        const std::string wide = QuillonTest::LexAll(bytes, 2048);
        const std::string narrow = QuillonTest::LexAll(bytes, 256);
        EXPECT_EQ(narrow, wide) << file;
    }
}

} // namespace
