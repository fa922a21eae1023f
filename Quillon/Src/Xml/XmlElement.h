// XML elements: a name, attributes in the order added and at most one text.
//
// An element is a plain object owned by its caller. The document that writes
// its start tag freezes its attributes then; its text goes out right after
// the start tag (the default) or right before the end tag. A root element
// also carries the namespaces it declares and the schema locations that
// become its "xsi:schemaLocation". A scope writes an element's start tag when
// it is made and the end tag when it ends, so that nested scopes balance.
#pragma once

#include "Xml/XmlName.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ExportUtils {

class CXmlDocument;

struct QUILLON_API CXmlAttribute {
    enum TKind : std::int32_t { Text = 0, SignedInteger = 1, UnsignedInteger = 2, Real = 3 };
    CXmlName Name;
    std::int32_t Kind = Text;
    CStringValue TextValue;
    std::int32_t SignedValue = 0;
    std::uint32_t UnsignedValue = 0;
    float RealValue = 0;
};

struct QUILLON_API CXmlRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

class QUILLON_API CXmlElement {
public:
    explicit CXmlElement(const CXmlName& name);
    // With one attribute; both names must be non-empty.
    CXmlElement(const CXmlName& name, const CXmlName& attributeName, const CStringValue& value);
    CXmlElement(const CXmlName& name, const CXmlName& attributeName, std::int32_t value);
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;
    virtual ~CXmlElement();

    // The document is about to write the start tag.
    virtual void Freeze(CXmlDocument* document);
    virtual bool IsRoot() const { return false; }

    void AddAttribute(const CXmlName& name, const CStringValue& value);
    void AddIntAttribute(const CXmlName& name, std::int32_t value);
    // One text attribute: the values joined with single spaces.
    void AddAttributeList(const CXmlName& name, const std::vector<CStringValue>& values);
    // "l", "t", "r" and "b".
    void AddRectAttributes(const CXmlRect& rect);
    void RemoveAttribute(const CXmlName& name);
    void ClearAttributes() { m_attributes.clear(); }
    // Once only, never after closing, and with the start tag only before the
    // start tag is written; preserving spaces adds "xml:space" when the text
    // has significant white space.
    void SetText(const CStringValue& text, bool withStartTag = true, bool preserveSpaces = false);
    // The text still to be written: empty once it has gone out.
    CStringValue GetText() const;
    bool HasText() const noexcept { return m_text != nullptr; }
    bool IsTextWithStartTag() const noexcept { return m_textWithStartTag; }
    bool HasUniqueAttributeNames() const;

    const CXmlName& GetName() const noexcept { return m_name; }
    const std::vector<CXmlAttribute>& GetAttributes() const noexcept { return m_attributes; }
    bool IsFrozen() const noexcept { return m_frozen; }
    bool IsClosed() const noexcept { return m_closed; }
    void MarkClosed() noexcept { m_closed = true; }

protected:
    void SetFrozen() noexcept { m_frozen = true; }

private:
    void CheckAddable(const CXmlName& name) const;

    std::vector<CXmlAttribute> m_attributes;
    bool m_frozen = false;
    CXmlName m_name;
    std::unique_ptr<CStringValue> m_text;
    bool m_closed = false;
    bool m_textWithStartTag = true;
};

struct QUILLON_API CXmlNamespace {
    CStringValue Prefix;
    CStringValue Uri;
    CStringValue SchemaLocation;
};

class QUILLON_API CRootXmlElement : public CXmlElement {
public:
    // An empty prefix takes the prefix of the name (an unprefixed name
    // declares the default namespace).
    CRootXmlElement(const CXmlName& name, const CStringValue& namespaceUri, const CStringValue& prefix = {},
                    const CStringValue& schemaLocation = {});

    void Freeze(CXmlDocument* document) override;
    bool IsRoot() const override { return true; }

    // Declares the namespace: the attribute "xmlns" or "xmlns:prefix".
    void AddNamespace(const CStringValue& uri, const CStringValue& prefix, const CStringValue& schemaLocation = {});
    bool HasSchemaLocations() const;
    bool HasXsiNamespace() const;
    const std::vector<CXmlNamespace>& GetNamespaces() const noexcept { return m_namespaces; }

private:
    std::vector<CXmlNamespace> m_namespaces;
};

// An element the document has open.
struct QUILLON_API COpenElementEntry {
    CXmlName Name;
    bool IsRoot = false;
    friend bool operator==(const COpenElementEntry& a, const COpenElementEntry& b)
    {
        return a.Name == b.Name && a.IsRoot == b.IsRoot;
    }
};

class QUILLON_API CXmlElementScope {
public:
    CXmlElementScope(CXmlElement& element, CXmlDocument& document, bool newLineFirst = false);
    CXmlElementScope(const CXmlName& name, CXmlDocument& document, bool newLineFirst = false);
    CXmlElementScope(const CXmlElementScope&) = delete;
    CXmlElementScope& operator=(const CXmlElementScope&) = delete;
    // Writes the end tag; never raises (an error goes to the warning trace).
    ~CXmlElementScope();

private:
    COpenElementEntry m_entry;
    CStringValue m_pendingText;
    CXmlDocument* m_document;
    bool m_newLineFirst;
};

} // namespace ExportUtils
