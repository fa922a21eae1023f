/*
 * Wraps an XML document in the XMP packet's processing instructions, and gives a stream object's
 * data the shape of a seekable file. The packet's header goes out through OnStart and its trailer
 * through CloseAllElements, after the base class has closed the elements. The file keeps a
 * position of its own, apart from the stream's write position, and passes reads and writes on in
 * pieces that fit a 32-bit count.
 */
#include "Metadata/XMPDocument.h"

#include "Tsl/Exception.h"

#include <algorithm>
#include <limits>

namespace Quillon {

namespace {

// The packet's begin attribute holds U+FEFF; the id is the one the XMP
// standard fixes for every packet.
constexpr const char16_t* PacketHeaderStart = u"<?xpacket begin=\"";
constexpr const char16_t* PacketHeaderEnd = u"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r";
constexpr const char* PacketTrailer = "<?xpacket end='w'?>\r";

} // namespace

// CXMPDocument

CXMPDocument::~CXMPDocument()
{
    try {
        // Closing here, not in the base destructor, lets virtual calls made by Close still reach
        // this class's overrides.
        Close();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
    }
}

void CXMPDocument::OnStart()
{
    // The first piece ends inside the open quote of begin and the last one starts by closing it,
    // so nothing may be written between the three.
    WriteText(PacketHeaderStart);
    WriteText(Tsl::CUnicodeString(u"\uFEFF"));
    WriteText(PacketHeaderEnd);
}

void CXMPDocument::CloseAllElements()
{
    CXmlDocument::CloseAllElements();
    if (IsAttached())
        WriteString(PacketTrailer);
}

// CRdfDescription

CRdfDescription::CRdfDescription(const ExportUtils::CStringValue& namespaceUri,
                                 const ExportUtils::CStringValue& prefix)
    : CRootXmlElement("rdf:Description", namespaceUri, prefix)
{
    AddAttribute("rdf:about", ExportUtils::CStringValue(""));
}

// CPdfObjectFile

CPdfObjectFile::CPdfObjectFile(IPdfObjectStream* stream) : m_stream(stream)
{
    if (!stream)
        TSL_INTERNAL_ERROR();
}

CPdfObjectFile::~CPdfObjectFile() = default;

IPdfObjectStream& CPdfObjectFile::Stream() const
{
    if (!m_stream)
        TSL_INTERNAL_ERROR();
    return *m_stream;
}

std::int64_t CPdfObjectFile::Read(void* buffer, std::int64_t count)
{
    if (count < 0)
        TSL_INTERNAL_ERROR();
    std::int64_t done = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (done < count) {
        const auto chunk = static_cast<std::int32_t>(
            std::min<std::int64_t>(count - done, std::numeric_limits<std::int32_t>::max()));
        // Advancing by what was read, not by the chunk asked for, keeps the position right after a
        // short read; the caller then gets the smaller total.
        const std::int32_t read = Stream().Read(m_position, bytes + done, chunk);
        if (read <= 0)
            break;
        done += read;
        m_position += read;
    }
    return done;
}

void CPdfObjectFile::Write(const void* buffer, std::int64_t count)
{
    if (count < 0)
        TSL_INTERNAL_ERROR();
    IPdfObjectStream& stream = Stream();
    const std::int64_t saved = stream.GetWritePosition();
    stream.SetWritePosition(m_position);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    for (std::int64_t done = 0; done < count;) {
        // A count of 5000000000 goes out as 2147483647, 2147483647 and 705032706 bytes.
        const auto chunk = static_cast<std::int32_t>(
            std::min<std::int64_t>(count - done, std::numeric_limits<std::int32_t>::max()));
        stream.Write(bytes + done, chunk);
        done += chunk;
    }
    // The stream's own write position is put back, so other writers to the stream continue where
    // they were.
    stream.SetWritePosition(saved);
    m_position += count;
}

std::int64_t CPdfObjectFile::Seek(std::int64_t offset, int origin)
{
    std::int64_t base = 0;
    if (origin == Tsl::SEEK_FROM_CURRENT)
        base = m_position;
    else if (origin == Tsl::SEEK_FROM_END)
        base = GetLength();
    else if (origin != Tsl::SEEK_FROM_START)
        TSL_INTERNAL_ERROR();
    // With a length of 100, an offset of -10 from the end gives 90; 10 gives 110, which is
    // accepted, as only negative results are refused.
    if (base + offset < 0)
        TSL_INTERNAL_ERROR();
    m_position = base + offset;
    return m_position;
}

void CPdfObjectFile::SetLength(std::int64_t length)
{
    // The position stays where it was, so after a cut it can lie past the end.
    Stream().SetLength(length);
}

std::int64_t CPdfObjectFile::GetLength() const
{
    return Stream().GetLength();
}

} // namespace Quillon
