// The pieces of an XMP packet: the XML document that writes the packet's
// header and trailer, the "rdf:Description" element of one schema block,
// and the file over a stream object's data that the text layer writes into.
#pragma once

#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Tsl/File.h"
#include "Xml/XmlDocument.h"

#include <cstdint>

namespace Quillon {

// Writes "<?xpacket begin=... id=...?>" where an XML document writes its
// declaration, and "<?xpacket end='w'?>" after the last end tag.
class QUILLON_API CXMPDocument : public ExportUtils::CXmlDocument {
public:
    CXMPDocument(const ExportUtils::CXmlName& rootName, const ExportUtils::CStringValue& rootNamespace)
        : CXmlDocument(rootName, rootNamespace)
    {
    }
    // Closes the document first; never raises.
    ~CXMPDocument() override;

    void OnStart() override;
    void CloseAllElements() override;
};

// One schema block: "rdf:Description" declaring the schema's namespace, then
// "rdf:about" with an empty value.
class QUILLON_API CRdfDescription : public ExportUtils::CRootXmlElement {
public:
    CRdfDescription(const ExportUtils::CStringValue& namespaceUri, const ExportUtils::CStringValue& prefix);
};

// A random-access file over the data of one stream object's stream part.
class QUILLON_API CPdfObjectFile final : public Tsl::CBaseFile {
public:
    // A null stream is an internal error.
    explicit CPdfObjectFile(IPdfObjectStream* stream);
    ~CPdfObjectFile() override;

    Tsl::CUnicodeString GetFileName() const override { return u"PdfObjectFile"; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    void Write(const void* buffer, std::int64_t count) override;
    std::int64_t GetPosition() const override { return m_position; }
    std::int64_t Seek(std::int64_t offset, int origin) override;
    void SetLength(std::int64_t length) override;
    std::int64_t GetLength() const override;
    void Abort() override { m_position = 0; }
    void Flush() override {}
    void Close() override { m_position = 0; }
    bool IsEndOfFile() const override { return m_position >= GetLength(); }

private:
    IPdfObjectStream& Stream() const;

    std::int64_t m_position = 0;
    Tsl::CPtr<IPdfObjectStream> m_stream;
};

} // namespace Quillon
