// A text document that knows tags: start tags with their attributes, end
// tags, whole elements and escaped values. The escaping of single characters
// and the closing of open elements are the subclass's (CXmlDocument).
//
// Nothing is buffered as a tree: every call writes its bytes at once.
#pragma once

#include "Xml/TextDocument.h"
#include "Xml/XmlElement.h"

#include <cstdint>

namespace ExportUtils {

class QUILLON_API CMarkupedTextDocument : protected CTextDocument {
public:
    CMarkupedTextDocument() = default;
    CMarkupedTextDocument(const Tsl::CUnicodeString& fileName, const CTextFormat& format, std::int32_t lineEnd)
        : CTextDocument(fileName, format, lineEnd)
    {
    }
    ~CMarkupedTextDocument() override = default;

    using CTextDocument::Attach;
    using CTextDocument::Abort;
    using CTextDocument::Flush;
    using CTextDocument::GetCharactersWritten;
    using CTextDocument::GetFileName;
    using CTextDocument::GetFormat;
    using CTextDocument::GetLineEnd;
    using CTextDocument::IsAttached;
    using CTextDocument::WriteText;
    using CTextDocument::WriteString;

    // Ends every open element, then hands the file back.
    Tsl::CPtr<Tsl::CBaseFile> Close() override;

    virtual void WriteStartTag(CXmlElement& element, bool newLineFirst);
    virtual void WriteEndTag(CXmlElement& element, bool newLineFirst);
    virtual bool IsNamespaceDeclared(const CXmlName&) const { return true; }
    virtual void WriteNewLine() { CTextDocument::WriteNewLine(); }
    virtual void CloseAllElements() = 0;
    virtual void WriteEscapedChar(char character, bool escape) = 0;
    virtual void WriteEscapedWChar(char16_t unit, bool escape) = 0;

    // Every character of the value, escaped by the subclass.
    void WriteValue(const CStringValue& value, bool escape);
    void WriteStartTagBody(CXmlElement& element, bool newLineFirst);
    void WriteEndTagForName(const CXmlName& name, bool newLineFirst);
    void WriteTextAndEndTag(const CXmlName& name, bool newLineFirst, const CStringValue& text);
    // A whole element at once: "/>" when it never had a text.
    void WriteEmptyOrStartTag(CXmlElement& element, bool newLineFirst);
    void WriteElementWithAttribute(const CXmlName& name, const CXmlName& attributeName, const CStringValue& value,
                                   bool newLineFirst);
    void WriteElementWithIntAttribute(const CXmlName& name, const CXmlName& attributeName, std::int32_t value,
                                      bool newLineFirst);

    // Counter 0 is the sum of the four; no writing operation changes them.
    std::int32_t GetCounter(std::int32_t index) const;
    void SetCounters(std::int32_t value);

protected:
    void AddChildCounters(const CMarkupedTextDocument& child);

private:
    void WriteName(const CStringValue& name);

    std::int32_t m_counters[4] = {};
};

} // namespace ExportUtils
