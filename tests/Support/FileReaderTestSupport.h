// What the reader tests share: a callback that records what it hears, a
// common reader with the derived part reduced to recording, and texts of the
// location records a reader made.
#pragma once

#include "CountingFile.h"
#include "Reader/CommonFileReader.h"
#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Objects/PdfObjectsManager.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfWarningCallback.h"
#include "Base/QuillonMessages.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace QuillonTest {

class CRecordingCallback final : public Quillon::IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t kind, Tsl::CCheckException* error) override
    {
        std::string text = std::to_string(kind) + " " + error->GetError().GetId();
        if (!error->GetParam(0).IsEmpty())
            text += " " + error->GetParam(0).ToUtf8();
        errors.push_back(text);
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t kind, const Tsl::CMessage& message) override
    {
        EXPECT_EQ(kind, Quillon::PdfWarningKindDamage);
        warnings.push_back(message.GetId());
        return warningAnswer;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (passwords.empty())
            return Quillon::PdfPasswordGiveUp;
        password = Tsl::CUnicodeString::FromUtf8(passwords.front());
        passwords.erase(passwords.begin());
        ++passwordRequests;
        return 0;
    }

    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    std::int32_t warningAnswer = 0;
    std::vector<std::string> passwords;
    int passwordRequests = 0;
};

// A document of the common frame alone, for readers that need no more.
class CReaderTestDocument final : public Quillon::CDocument {
private:
    ~CReaderTestDocument() override = default;
};

// The common reader with the derived part recording what it is given.
class CRecordingReader final : public Quillon::CCommonFileReader {
public:
    using CCommonFileReader::CCommonFileReader;
    using CCommonFileReader::DecodeStreamData;
    using CCommonFileReader::FindKeywordForward;
    using CCommonFileReader::FindNextObjectHeader;
    using CCommonFileReader::FindStartXref;
    using CCommonFileReader::FindTrailerBackward;
    using CCommonFileReader::FindXrefBackward;
    using CCommonFileReader::GetTablesRead;
    using CCommonFileReader::GetTrailerId;
    using CCommonFileReader::ReadCryptFilters;
    using CCommonFileReader::ReadFileObject;
    using CCommonFileReader::ReadHeader;
    using CCommonFileReader::ReadObjectStreamValue;
    using CCommonFileReader::ReadStartXrefValue;
    using CCommonFileReader::ReadStringCryptFilter;
    using CCommonFileReader::ReadXrefStreamRows;

    static constexpr std::size_t CheckedObjectCount = 5;
    std::vector<Quillon::TEncryptReference> encryptions;
    int resets = 0;
    std::vector<bool> trailerInfoCalls;
    int documentChecks = 0;

protected:
    void ResetReadState() override
    {
        ForgetTablesAndItems();
        ++resets;
    }
    void ReadEncryption(const Quillon::TEncryptReference& reference) override { encryptions.push_back(reference); }
    // Without a catalog in a trailer the read is damaged, as the derived
    // readers find when they look for it.
    void ReadTrailerInfo(bool afterRepair) override
    {
        trailerInfoCalls.push_back(afterRepair);
        if (!afterRepair && FindTrailerBackward("Root", -1).IsNull())
            Quillon::GenerateInvalidFileError(Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    }
    // The check of the highest objects, on their headers: each must lie
    // where its item says.
    void CheckDocument() override
    {
        ++documentChecks;
        const Quillon::CXrefItemArray& items = GetItems();
        const std::size_t first = items.GetSize() > CheckedObjectCount ? items.GetSize() - CheckedObjectCount : 0;
        for (std::size_t i = first; i < items.GetSize(); ++i) {
            std::int32_t number = 0;
            std::int32_t generation = 0;
            if (!items[i].compressed && !ParseObjectHeaderBackward(GetFile(), GetHeaderOffset() + items[i].offset,
                                                                   items[i].number, number, generation))
                Quillon::GenerateInvalidFileError(Quillon::MSG_QUILLON_XREF_NOT_FOUND);
        }
    }
    Tsl::CString GetHeaderMarker() const override { return "%PDF"; }
    Tsl::CString GetAlternativeHeaderMarker() const override { return "%!PS-Adobe-"; }
    Tsl::CString GetVersionPrefix() const override { return "PDF-"; }
};

// A file in memory, a document, default parsing options, a callback and a
// recording reader over them.
struct CReading {
    explicit CReading(const std::string& text)
        : bytes(text), file(bytes.data(), static_cast<std::int64_t>(bytes.size())),
          document(Tsl::MakeObject<CReaderTestDocument>()),
          params(Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName)),
          callback(Tsl::MakeObject<CRecordingCallback>()), reader(&file, params.Get(), document.Get(), callback.Get())
    {
    }

    std::string bytes;
    CCountingFile file;
    Tsl::CPtr<CReaderTestDocument> document;
    Tsl::CPtr<Quillon::IPdfParsingParams> params;
    Tsl::CPtr<CRecordingCallback> callback;
    CRecordingReader reader;
};

// Files of the shared corpus that qpdf opens and this reader does not, each
// with the reason.
inline const std::map<std::string, std::string>& ReaderKnownDisagreements()
{
    static const std::string noHeader = "no %PDF header in the first kilobyte: the header check's file error, "
                                        "which no repair follows (qpdf reads files without a header)";
    static const std::map<std::string, std::string> files = {
        {"qpdf/qpdf/qtest/qpdf/bad-direct-root.pdf", noHeader},
        {"qpdf/qpdf/qtest/qpdf/fuzz-16214.pdf", noHeader},
        {"qpdf/qpdf/qtest/qpdf/inspect.pdf", noHeader},
        {"qpdf/qpdf/qtest/qpdf/issue-143.pdf", noHeader},
    };
    return files;
}

// A location record as text: "number.generation@offset" for an object at a
// file offset, "number@stream#index" for one inside an object stream.
inline std::string DescribeItem(const Quillon::CXrefItem& item)
{
    if (item.compressed)
        return std::to_string(item.number) + "@" + std::to_string(item.offset) + "#" + std::to_string(item.generation);
    return std::to_string(item.number) + "." + std::to_string(item.generation) + "@" + std::to_string(item.offset);
}

inline std::string DescribeItems(const Quillon::CXrefItemArray& items)
{
    std::string text;
    for (const Quillon::CXrefItem& item : items)
        text += (text.empty() ? "" : " ") + DescribeItem(item);
    return text;
}

inline std::string At(std::int32_t number, std::int64_t offset, std::int32_t generation = 0)
{
    return std::to_string(number) + "." + std::to_string(generation) + "@" + std::to_string(offset);
}

inline std::string InStream(std::int32_t number, std::int32_t stream, std::int32_t index)
{
    return std::to_string(number) + "@" + std::to_string(stream) + "#" + std::to_string(index);
}

// One value parsed from its text with the document's value creator.
inline Tsl::CPtr<Quillon::CPdfValue> ParseValue(Quillon::CDocument* document, const std::string& text)
{
    Image::CReadImageStreamPtr stream(new Quillon::CStringReadStream(Tsl::CString(text)));
    Tsl::CPtr<Quillon::CPdfSyntaxParser> lexer = Tsl::MakeObject<Quillon::CPdfSyntaxParser>(stream.Get(), 1024);
    Quillon::CPdfLexemesBufferedSupplier supplier(lexer.Get());
    Quillon::CGeneralObjectsParser parser(document, &supplier);
    Tsl::CPtr<Quillon::CPdfValue> value;
    parser.ReadObject(value);
    return value;
}

// The check error a call raises: its identifier and first parameter, "none"
// when it raises nothing; other errors fail the test.
template <class F> std::string CheckErrorOf(F&& f)
{
    try {
        f();
        return "none";
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        std::string text = e->GetError().GetId();
        if (!e->GetParam(0).IsEmpty())
            text += " " + e->GetParam(0).ToUtf8();
        return text;
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        ADD_FAILURE() << "not a check error: " << e->GetDescription().ToUtf8();
        return "other";
    }
}

} // namespace QuillonTest
