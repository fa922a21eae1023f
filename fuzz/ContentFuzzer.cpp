// Fuzz target of the content-stream parser: the input is parsed as a content
// stream into items, the items are listed and archived, and the archive is
// read back into an equal listing.
#include "BytesReadStream.h"
#include "Content/ContentStreamParser.h"
#include "ContentListing.h"
#include "Syntax/PdfSyntaxParser.h"
#include "ValueTestSupport.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Quillon;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(new QuillonTest::CBytesReadStream(bytes), 2048));
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CContentStreamParser parser(document.Get(), content.Get(), &supplier);
    parser.Parse();
    const std::string listing = QuillonExample::ListContent(*content, document->GetTrailer());

    // The archive form reads back to the same items.
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    {
        Tsl::CArchive archive(*file, Tsl::TArchiveMode::Store);
        archive.WriteObject(content.Get());
        archive.Close();
    }
    file->Seek(0, Tsl::SEEK_FROM_START);
    Tsl::CArchive archive(*file, Tsl::TArchiveMode::Load);
    Tsl::CPtr<IContent> copy = archive.ReadObjectOf<IContent>();
    if (!copy || QuillonExample::ListContent(*copy, document->GetTrailer()) != listing)
        __builtin_trap();
    return 0;
}
