// XML names: string values checked once, when made, against the XML name
// characters, that tell their namespace prefix through one process-wide
// table of prefixes.
//
// A valid name is ASCII, starts with a letter, an underscore or a colon, goes
// on with letters, digits, dots, hyphens, underscores and colons, and has no
// two colons in a row. Names come from the library's own code; an invalid one
// is an internal error.
#pragma once

#include "Xml/StringValue.h"

#include <cstdint>

namespace ExportUtils {

class QUILLON_API CXmlName : public CStringValue {
public:
    CXmlName() = default;
    // An empty text makes the empty name; any other must be a valid name.
    CXmlName(const char* text);
    CXmlName(const Tsl::CString& text);
    // The copy looks its prefix up again.
    CXmlName(const CXmlName& other) : CStringValue(other) {}
    CXmlName& operator=(const CXmlName& other)
    {
        CStringValue::operator=(other);
        m_prefixIndex = -1;
        return *this;
    }

    // Whether the text is a valid name; an empty name is valid.
    bool IsValid() const;
    static bool IsValidName(const Tsl::CString& text);
    // The prefix (the text before the first colon; empty without one), the
    // entry of the process-wide table, looked up once.
    const CStringValue& GetPrefix() const;
    std::int32_t GetPrefixIndex() const noexcept { return m_prefixIndex; }

private:
    mutable std::int32_t m_prefixIndex = -1;
};

// The namespace URIs the writer declares.
inline constexpr const char* XmlSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* DublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* XLinkNamespace = "http://www.w3.org/1999/xlink";
inline constexpr const char* PdfEIdNamespace = "http://www.aiim.org/pdfe/ns/id/";

// Names and values shared by the writers.

// Prefixes.
inline constexpr const char* XmlnsPrefix = "xmlns";
inline constexpr const char* XmlPrefix = "xml";
inline constexpr const char* XsiPrefix = "xsi";
inline constexpr const char* DublinCorePrefix = "dc";
inline constexpr const char* XLinkPrefix = "xlink";
inline constexpr const char* PdfEIdPrefix = "pdfe";

// Attribute names.
inline constexpr const char* IdAttribute = "id";
inline constexpr const char* NameAttribute = "name";
inline constexpr const char* VersionAttribute = "version";
inline constexpr const char* XmlLangAttribute = "xml:lang";
inline constexpr const char* LeftAttribute = "l";
inline constexpr const char* TopAttribute = "t";
inline constexpr const char* RightAttribute = "r";
inline constexpr const char* BottomAttribute = "b";
inline constexpr const char* XmlSpaceAttribute = "xml:space";
inline constexpr const char* XsiSchemaLocationAttribute = "xsi:schemaLocation";
inline constexpr const char* XLinkHrefAttribute = "xlink:href";

// Attribute values: the kept white space, the texts of booleans (as digits
// and as words) and the empty value.
inline constexpr const char* PreserveValue = "preserve";
inline constexpr const char* TrueDigit = "1";
inline constexpr const char* FalseDigit = "0";
inline constexpr const char* TrueText = "true";
inline constexpr const char* FalseText = "false";
inline constexpr const char* EmptyValue = "";

// Element names.
inline constexpr const char* DcSubjectElement = "dc:subject";
inline constexpr const char* DcTitleElement = "dc:title";
inline constexpr const char* DcDescriptionElement = "dc:description";
inline constexpr const char* DcLanguageElement = "dc:language";
inline constexpr const char* DcIdentifierElement = "dc:identifier";
inline constexpr const char* DcCreatorElement = "dc:creator";
inline constexpr const char* DcFormatElement = "dc:format";
inline constexpr const char* PdfEVersionElement = "pdfe:ISO_PDFEVersion";

// Other values.
inline constexpr const char* PdfEVersionValue = "PDF/E-1";

// The white space of 8-bit text: tab, line feed, carriage return, space.
inline constexpr const char* XmlWhiteSpace8 = "\t\n\r ";

} // namespace ExportUtils
