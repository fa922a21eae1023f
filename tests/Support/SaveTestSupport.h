// Documents saved by the PDF writer in a test: the bytes of the file, the
// file read back by the library's reader, and qpdf's check of it.
#pragma once

#include "PageTreeTestSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/PdfServices.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"
#include "Typified/TypifiedItem.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>

namespace SaveTest {

inline Tsl::CPtr<Quillon::IPdfSavingParams> NewParams()
{
    return Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
}

// Saving parameters that leave every stream and every object stream as text
// a test can read: no compression, layout style 1.
inline Tsl::CPtr<Quillon::IPdfSavingParams> ReadableParams(bool objectStreams = true, bool xrefStream = true)
{
    Tsl::CPtr<Quillon::IPdfSavingParams> params = NewParams();
    params->SetCompressStreams(false);
    params->SetUseObjectStreams(objectStreams);
    params->SetUseXrefStream(xrefStream);
    params->SetLayoutLevel(1);
    return params;
}

// The bytes a memory file holds.
inline std::string BytesOf(const Tsl::CMemoryFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<std::size_t>(file.GetLength()));
}

// The whole file a save writes.
inline std::string Save(Quillon::CPdfDocument* document, Quillon::IPdfSavingParams* params)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    {
        Quillon::CPdfFileWriterAuto writer(document, params, file.Get());
        writer.Save();
    }
    return BytesOf(*file);
}

// A file of the test's own in the temporary folder, removed with the object.
class CTempPdf {
public:
    explicit CTempPdf(const std::string& bytes)
    {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("quillon-save-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".pdf");
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~CTempPdf()
    {
        std::error_code error;
        std::filesystem::remove(m_path, error);
    }
    CTempPdf(const CTempPdf&) = delete;
    CTempPdf& operator=(const CTempPdf&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// qpdf's check of the bytes, opened with the password.
inline RoundTrip::TQpdfCheck QpdfCheck(const std::string& bytes, const std::string& password = "")
{
    const CTempPdf file(bytes);
    return RoundTrip::QpdfCheck(file.Path(), password);
}

// Expects qpdf to find the file clean (warnings are problems too here).
inline void ExpectQpdfClean(const std::string& bytes, const std::string& password = "")
{
    const RoundTrip::TQpdfCheck check = QpdfCheck(bytes, password);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// The file read back through the services, which keep reading from the
// bytes as long as the document lives.
struct TReadBack {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<Quillon::IPdfDocument> document;

    Quillon::CPdfDocument& Pdf() const { return *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get()); }
    // The value of the object of the number, or null.
    Tsl::CPtr<Quillon::CPdfValue> Value(std::int32_t number, std::int32_t generation = 0) const
    {
        Tsl::CPtr<Quillon::CPdfObject> object = Pdf().GetObjectsManager().GetObject(number, generation);
        return object ? object->GetValue() : nullptr;
    }
};

// A damaged output must show, not be repaired away: the repair is allowed
// only where the test reads a damaged input on purpose.
inline TReadBack ReadBack(const std::string& bytes, const std::string& password = "", bool allowRepair = false)
{
    TReadBack read;
    read.file = new Tsl::CMemoryFile(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Tsl::CPtr<Quillon::IPdfParsingParams> parsing =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    parsing->SetAllowRepair(allowRepair);
    Tsl::CPtr<RoundTrip::CPasswordCallback> callback(new RoundTrip::CPasswordCallback(password));
    read.document = RoundTrip::Services().OpenDocument(read.file.Get(), parsing.Get(), callback.Get(), nullptr, nullptr,
                                                       nullptr, nullptr);
    return read;
}

// The text "N G obj" ... "endobj" of an object written as a plain object,
// empty when the file has none.
inline std::string ObjectText(const std::string& file, std::int32_t number, std::int32_t generation = 0)
{
    const std::string header = std::to_string(number) + " " + std::to_string(generation) + " obj";
    for (std::size_t at = file.find(header); at != std::string::npos; at = file.find(header, at + 1)) {
        if (at != 0 && file[at - 1] != '\n' && file[at - 1] != '\r')
            continue;
        const std::size_t end = file.find("endobj", at);
        return end == std::string::npos ? std::string() : file.substr(at, end + 6 - at);
    }
    return std::string();
}

// Counts the non-overlapping places of the text.
inline std::size_t CountOf(const std::string& file, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = file.find(text); at != std::string::npos; at = file.find(text, at + text.size()))
        ++count;
    return count;
}

// The value of a stream object written with its data in the clear, as text.
inline std::string StreamData(const std::string& objectText)
{
    const std::size_t start = objectText.find("stream\n");
    const std::size_t end = objectText.rfind("\nendstream");
    if (start == std::string::npos || end == std::string::npos || end < start + 7)
        return std::string();
    return objectText.substr(start + 7, end - start - 7);
}

// The value of a plain object of the file, parsed in the document; null when
// the file holds no such object.
inline Tsl::CPtr<Quillon::CPdfValue> ParseObject(Quillon::CDocument* document, const std::string& file,
                                                 std::int32_t number, std::int32_t generation = 0)
{
    std::string text = ObjectText(file, number, generation);
    if (text.empty())
        return nullptr;
    text = text.substr(text.find("obj") + 3);
    const std::size_t stream = text.find("stream");
    text = text.substr(0, stream == std::string::npos ? text.size() - 6 : stream);
    return PageTreeTest::ParseValue(document, text);
}

// The number after the key in the trailer or cross-reference stream, as in
// "/Root 1 0 R"; -1 when absent.
inline std::int64_t NumberAfter(const std::string& file, const std::string& key)
{
    std::size_t at = file.find(key);
    if (at == std::string::npos)
        return -1;
    at += key.size();
    while (at < file.size() && (file[at] == ' ' || file[at] == '\t' || file[at] == '\n' || file[at] == '\r'))
        ++at;
    std::int64_t number = -1;
    for (; at < file.size() && file[at] >= '0' && file[at] <= '9'; ++at)
        number = (number < 0 ? 0 : number * 10) + (file[at] - '0');
    return number;
}

// The objects of a document of one page: the catalog (1) with more entries,
// the page tree's root (2) and the page (3).
inline std::map<std::int32_t, std::string> OnePageWith(const std::string& catalogEntries)
{
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
    };
}

// Makes the trailer's Info a reference to the object of the number.
inline void SetInfo(Quillon::CPdfDocument& document, std::int32_t number)
{
    Tsl::CPtr<Quillon::CPdfObjRef> info;
    Quillon::CPdfObjRef::CreateForNumber(info, number, 0, &document);
    Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())
        ->GetDictionary()
        ->SetAt(Tsl::CString("Info"), info.Get());
}

// Gives an object of the document a stream with the data, at level 0.
inline void GiveStream(Quillon::CPdfObject* object, const std::string& data)
{
    Quillon::IPdfObjectStream* stream = object->CreateEmptyStream();
    if (!data.empty())
        stream->Write(data.data(), static_cast<std::int32_t>(data.size()));
}

} // namespace SaveTest
