// Fuzz target of the standard security handler: the input gives the entries
// of an encryption dictionary (Filter, V, R, Length, P, O, U, OE, UE, Perms,
// the crypt filters of CF with StmF, StrF and EFF, EncryptMetadata), the
// trailer's ID, a password and the data of some strings and streams. A small
// file is written around them and opened with the password; the strings and
// streams are then decrypted and decoded. A read may fail with a check
// error; anything else stops the run. Once a password opened the file, the
// object cipher must give back what it encrypted.
//
// The layout of the input, read front to back (missing bytes read as zero):
//   flags (2 bytes), the file's shape (1 byte), V and R (1 byte each,
//   signed), Length, P and the crypt filter's Length (4 bytes each, little
//   endian), the crypt filter's method (1 byte), then O, U, OE, UE, Perms,
//   the two ID strings and the password, each a length byte and its bytes;
//   what is left is the data.
#include "FuzzSupport.h"
#include "Reader/PdfFileReader.h"
#include "Security/PdfObjEncryptor.h"
#include "Objects/PdfObjectStream.h"
#include "PdfTextBuilder.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace Quillon;

// Decoded stream data beyond this is cut off; the filters' own limits are
// the fuzzer's concern elsewhere.
constexpr std::int64_t MaxDecodedBytes = 1 << 20;

// Flags of the first byte.
constexpr unsigned FilterPresent = 1u << 0;
constexpr unsigned FilterStandard = 1u << 1;
constexpr unsigned LengthPresent = 1u << 2;
constexpr unsigned MetadataFlagPresent = 1u << 3;
constexpr unsigned MetadataFlagValue = 1u << 4;
constexpr unsigned CryptFiltersPresent = 1u << 5;
constexpr unsigned IdPresent = 1u << 6;
constexpr unsigned SecondIdPresent = 1u << 7;
// The second byte: StmF, StrF and EFF in two bits each (absent, the
// standard filter, Identity or an unknown name), the crypt filter's Length
// and AuthEvent.
constexpr unsigned FilterNameBits = 2;
constexpr unsigned FilterNameMask = (1u << FilterNameBits) - 1;
constexpr unsigned CryptFilterLengthPresent = 1u << 6;
constexpr unsigned CryptFilterAuthEvent = 1u << 7;
// The shape byte.
constexpr unsigned EncryptDirect = 1u << 0;
constexpr unsigned UseXrefStream = 1u << 1;
constexpr unsigned StreamCryptFilter = 1u << 2;
constexpr unsigned MetadataStream = 1u << 3;
constexpr unsigned EmbeddedFileStream = 1u << 4;

const char* const CryptFilterNames[] = {nullptr, "/StdCF", "/Identity", "/Unknown"};
const char* const CryptMethods[] = {nullptr, "/V2", "/AESV2", "/AESV3", "/None", "/Unknown"};
constexpr std::size_t CryptMethodCount = sizeof CryptMethods / sizeof CryptMethods[0];

class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    std::int32_t Int32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return static_cast<std::int32_t>(value);
    }
    std::string Bytes()
    {
        const std::size_t length = std::min<std::size_t>(Byte(), m_size - m_position);
        std::string bytes(reinterpret_cast<const char*>(m_data + m_position), length);
        m_position += length;
        return bytes;
    }
    std::string Rest()
    {
        std::string bytes(reinterpret_cast<const char*>(m_data + m_position), m_size - m_position);
        m_position = m_size;
        return bytes;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

std::string Hex(std::string_view bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "<";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text + ">";
}

// A literal string of any bytes: the delimiters and the backslash escaped.
std::string Literal(std::string_view bytes)
{
    std::string text = "(";
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + ")";
}

std::string FilterEntry(const char* key, unsigned selector)
{
    const char* name = CryptFilterNames[selector & FilterNameMask];
    return name == nullptr ? std::string() : std::string(" /") + key + " " + name;
}

struct TCase {
    std::string encryption;
    std::string id;
    std::string password;
    std::string data;
    unsigned shape = 0;
};

TCase ReadCase(const std::uint8_t* bytes, std::size_t size)
{
    CInput input(bytes, size);
    const unsigned flags = input.Byte();
    const unsigned filters = input.Byte();
    TCase c;
    c.shape = input.Byte();
    const auto v = static_cast<std::int8_t>(input.Byte());
    const auto r = static_cast<std::int8_t>(input.Byte());
    const std::int32_t length = input.Int32();
    const std::int32_t p = input.Int32();
    const std::int32_t filterLength = input.Int32();
    const std::uint8_t method = input.Byte();
    const std::string o = input.Bytes();
    const std::string u = input.Bytes();
    const std::string oe = input.Bytes();
    const std::string ue = input.Bytes();
    const std::string perms = input.Bytes();
    const std::string id0 = input.Bytes();
    const std::string id1 = input.Bytes();
    c.password = input.Bytes();
    c.data = input.Rest();

    std::string& e = c.encryption;
    e = "<<";
    if (flags & FilterPresent)
        e += (flags & FilterStandard) ? " /Filter /Standard" : " /Filter /Other";
    e += " /V " + std::to_string(v) + " /R " + std::to_string(r);
    if (flags & LengthPresent)
        e += " /Length " + std::to_string(length);
    e += " /P " + std::to_string(p) + " /O " + Hex(o) + " /U " + Hex(u);
    if (!oe.empty())
        e += " /OE " + Hex(oe);
    if (!ue.empty())
        e += " /UE " + Hex(ue);
    if (!perms.empty())
        e += " /Perms " + Hex(perms);
    if (flags & MetadataFlagPresent)
        e += (flags & MetadataFlagValue) ? " /EncryptMetadata true" : " /EncryptMetadata false";
    if (flags & CryptFiltersPresent) {
        e += " /CF << /StdCF << /Type /CryptFilter";
        const char* cfm = CryptMethods[method % CryptMethodCount];
        if (cfm != nullptr)
            e += std::string(" /CFM ") + cfm;
        if (filters & CryptFilterLengthPresent)
            e += " /Length " + std::to_string(filterLength);
        if (filters & CryptFilterAuthEvent)
            e += " /AuthEvent /DocOpen";
        e += " >> >>";
    }
    e += FilterEntry("StmF", filters) + FilterEntry("StrF", filters >> FilterNameBits) +
         FilterEntry("EFF", filters >> (2 * FilterNameBits)) + " >>";
    if (flags & IdPresent)
        c.id = " /ID [" + Hex(id0) + ((flags & SecondIdPresent) ? " " + Hex(id1) : std::string()) + "]";
    return c;
}

// Objects 1 to 3 are the catalog, the page tree and its page; 4 holds
// strings, 5 is a stream, 6 the metadata, 7 an embedded file, 8 the
// encryption dictionary when it is an object of its own.
std::string WriteFile(const TCase& c)
{
    QuillonTest::CPdfTextBuilder pdf("1.7");
    const bool metadata = (c.shape & MetadataStream) != 0;
    pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R") + (metadata ? " /Metadata 6 0 R" : "") + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>");
    pdf.Object(4, "<< /Hex " + Hex(c.data) + " /Literal " + Literal(c.data) + " /Array [" + Literal(c.data) +
                      " << /Inner " + Hex(c.data) + " >>] >>");
    const std::string cryptFilter =
        (c.shape & StreamCryptFilter) ? " /Filter [/Crypt] /DecodeParms [<< /Name /StdCF >>]" : "";
    pdf.Stream(5, cryptFilter, c.data);
    if (metadata)
        pdf.Stream(6, " /Type /Metadata /Subtype /XML", c.data);
    if (c.shape & EmbeddedFileStream)
        pdf.Stream(7, " /Type /EmbeddedFile", c.data);
    const bool direct = (c.shape & EncryptDirect) != 0;
    if (!direct)
        pdf.Object(8, c.encryption);
    const std::string trailer = " /Size 10 /Root 1 0 R /Encrypt " + (direct ? c.encryption : "8 0 R") + c.id;
    if (c.shape & UseXrefStream)
        pdf.XrefStream(9, trailer);
    else
        pdf.Table(trailer);
    pdf.StartXref();
    return pdf.Text();
}

// Gives the input's password once, then gives up.
class CPasswordCallback final : public IPdfWarningCallback {
public:
    explicit CPasswordCallback(const std::string& password) : m_password(Tsl::CUnicodeString::FromUtf8(password)) {}
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (m_asked)
            return PdfPasswordGiveUp;
        m_asked = true;
        password = m_password;
        return 0;
    }

private:
    ~CPasswordCallback() override = default;
    Tsl::CUnicodeString m_password;
    bool m_asked = false;
};

using FuzzSupport::CFuzzDocument;

// Loads every object, which decrypts its strings, and decodes every stream.
void DecryptAll(CDocument& document)
{
    FuzzSupport::ForEachObject(document, [](CPdfObject& object) {
        if (IPdfObjectStream* stream = object.GetStream()) {
            CByteArray data;
            Tsl::CheckedCast<CPdfObjectStream>(stream)->ReadDecodedData(data, MaxDecodedBytes);
            stream->ConvertToLevel(PdfStreamEncoded);
        }
    });
}

// The cipher the password gave, run both ways over the data.
void CheckCipherRoundTrip(const TPdfEncryptionSettings& settings, const std::string& data)
{
    const CByteSpan key(settings.FileKey.GetData(), settings.FileKey.GetSize());
    Tsl::CPtr<CPdfObjEncryptor> encryptor(new CPdfObjEncryptor(key, settings.Aes, settings.R));
    Tsl::CPtr<CPdfObjEncryptor> decryptor(new CPdfObjEncryptor(key, settings.Aes, settings.R));
    CByteArray bytes;
    bytes.Append(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    encryptor->SetObject(4, 0);
    encryptor->Encrypt(bytes);
    decryptor->SetObject(4, 0);
    decryptor->Decrypt(bytes);
    if (bytes.GetSize() != data.size() ||
        (!data.empty() && std::memcmp(data.data(), bytes.GetData(), data.size()) != 0))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TCase c = ReadCase(data, size);
    const std::string text = WriteFile(c);
    Tsl::CMemoryFile file(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int64_t>(text.size()));
    Tsl::CPtr<CFuzzDocument> document(new CFuzzDocument());
    Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    Tsl::CPtr<IPdfWarningCallback> callback(new CPasswordCallback(c.password));
    FuzzSupport::RunGuarded([&] {
        bool read = false;
        {
            CPdfFileReader reader(&file, params.Get(), document.Get(), callback.Get());
            read = reader.Read();
        }
        if (!read)
            return;
        DecryptAll(*document);
        const TPdfEncryptionSettings* settings = document->GetEncryptionSettings();
        if (settings != nullptr && document->GetAccessLevel() != PdfAccessNone && !settings->FileKey.IsEmpty())
            CheckCipherRoundTrip(*settings, c.data);
    });
    return 0;
}
