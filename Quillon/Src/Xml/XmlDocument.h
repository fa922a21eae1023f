// The streaming XML writer: the XML declaration when output starts, a stack
// of open elements against which every end tag is checked, a stack of the
// namespaces declared by the open root elements, and XML escaping.
//
// Host text never changes the structure of what is written: the five
// markup characters are always replaced by entities, and a character that
// XML 1.0 does not allow (a control character other than tab, line feed and
// carriage return, an unpaired surrogate, U+FFFE and U+FFFF) is written as
// "?" instead of raw.
#pragma once

#include "Xml/MarkupedTextDocument.h"
#include "Tsl/MemoryFile.h"

#include <vector>

namespace ExportUtils {

class QUILLON_API CXmlDocument : public CMarkupedTextDocument {
public:
    // Writes into the named file as UTF-8 with a byte-order mark.
    CXmlDocument(const Tsl::CUnicodeString& fileName, const CXmlName& rootName, const CStringValue& rootNamespace,
                 std::int32_t lineEnd, const CStringValue& schemaLocation = {});
    // Not attached yet: the owner attaches a file, and the declaration is
    // written then when the file is empty.
    CXmlDocument(const CXmlName& rootName, const CStringValue& rootNamespace,
                 const CStringValue& schemaLocation = {});
    // Ends the open elements first; never raises.
    ~CXmlDocument() override;

    void OnStart() override;
    void WriteStartTag(CXmlElement& element, bool newLineFirst) override { WriteStartElement(element, newLineFirst); }
    void WriteEndTag(CXmlElement& element, bool newLineFirst) override { CloseElement(element, newLineFirst); }
    bool IsNamespaceDeclared(const CXmlName& name) const override;
    void CloseAllElements() override;
    void WriteEscapedChar(char character, bool escape) override;
    void WriteEscapedWChar(char16_t unit, bool escape) override;
    // The end tag of the innermost open element, which must be the entry's.
    virtual void WriteEndElement(const COpenElementEntry& entry, bool newLineFirst, const CStringValue& text);

    void WriteStartElement(CXmlElement& element, bool newLineFirst);
    void CloseElement(CXmlElement& element, bool newLineFirst);
    CXmlName GetInnermostOpenElementName() const;
    std::size_t GetOpenElementCount() const noexcept { return m_openElements.size(); }
    CRootXmlElement& GetRootElement() noexcept { return m_root; }

    // Writes the bytes of a child document (one made for this document and
    // whose elements are all closed) into this document's file, and adds its
    // counters to this document's.
    void AppendChildDocument(class CChildXmlDocument* child);

    // The XML 1.0 characters within one UTF-16 unit.
    static bool IsValidXmlChar(char16_t unit) noexcept;
    static bool IsValidXmlChar8(char character) noexcept;
    static bool IsValidXmlText(const Tsl::CUnicodeString& text) noexcept;

protected:
    // The declaration, without a line end after it.
    void WriteDeclaration();
    // Writes an entity for the markup characters; false for any other.
    bool WriteEntity(char16_t character);

private:
    CRootXmlElement m_root;
    std::vector<COpenElementEntry> m_openElements;
    std::vector<std::vector<CXmlNamespace>> m_namespaceFrames;
};

// An XML document written into memory for a parent document, in the parent's
// text format and line ends and without a declaration of its own, so that its
// elements can be made apart and then appended whole (AppendChildDocument).
class QUILLON_API CChildXmlDocument final : public CXmlDocument {
public:
    CChildXmlDocument(CXmlDocument& parent, const CXmlName& rootName, const CStringValue& rootNamespace = {});
    ~CChildXmlDocument() override;

    void OnStart() override {}
    CXmlDocument* GetParent() const noexcept { return m_parent; }
    // Everything written so far.
    std::vector<unsigned char> GetBytes();

private:
    CXmlDocument* m_parent;
    Tsl::CPtr<Tsl::CMemoryFile> m_memory;
};

} // namespace ExportUtils
