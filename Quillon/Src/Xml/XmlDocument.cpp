/*
 * Streams XML in one pass and keeps a stack of open elements so that end tags match start tags.
 * WriteStartElement pushes an entry, and CloseElement, CloseAllElements and the destructor all end
 * in WriteEndElement, which accepts only the entry on top. Root elements also push a frame of
 * namespaces for IsNamespaceDeclared to search. A child document runs the same code over a memory
 * file, and AppendChildDocument copies its bytes into the parent.
 */
#include "Xml/XmlDocument.h"

#include "Tsl/Exception.h"

namespace ExportUtils {

namespace {

constexpr const char* DeclarationStart = "<?xml version=\"1.0\" encoding=\"";
constexpr const char* DeclarationEnd = "\" standalone=\"yes\"?>";
// What stands for a character XML cannot carry.
constexpr char Replacement = '?';

bool IsAllowedControl(char16_t unit) noexcept
{
    return unit == 0x09 || unit == 0x0A || unit == 0x0D;
}

} // namespace

CXmlDocument::CXmlDocument(const Tsl::CUnicodeString& fileName, const CXmlName& rootName,
                           const CStringValue& rootNamespace, std::int32_t lineEnd, const CStringValue& schemaLocation)
    : CMarkupedTextDocument(fileName, CTextFormat(CTextFormat::KindUtf8, 0, true), lineEnd),
      m_root(rootName, rootNamespace, {}, schemaLocation)
{
    // The text layer attached the file before this object was an XML
    // document, so the declaration is written here.
    WriteDeclaration();
}

CXmlDocument::CXmlDocument(const CXmlName& rootName, const CStringValue& rootNamespace,
                           const CStringValue& schemaLocation)
    : m_root(rootName, rootNamespace, {}, schemaLocation)
{
}

CXmlDocument::~CXmlDocument()
{
    try {
        // The destructor of CTextDocument only flushes, and m_openElements is gone by then, so the
        // end tags must be written here.
        CXmlDocument::CloseAllElements();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
    }
}

void CXmlDocument::OnStart()
{
    WriteDeclaration();
}

void CXmlDocument::WriteDeclaration()
{
    // The encoding the document is written in, by the name a reader knows
    // it by: a declaration naming another would make its text unreadable.
    const CTextFormat& format = GetFormat();
    Tsl::CString encoding("UTF-8");
    if (format.Kind == CTextFormat::KindUtf16)
        encoding = "UTF-16";
    else if (format.Kind == CTextFormat::KindCodePage)
        encoding = Tsl::CString("windows-") + Tsl::Str(static_cast<std::int64_t>(format.CodePage));
    WriteString(Tsl::CString(DeclarationStart) + encoding + DeclarationEnd);
}

void CXmlDocument::WriteStartElement(CXmlElement& element, bool newLineFirst)
{
    // The frame goes in before the tag, so the root's own prefixes already count as declared while
    // the tag is written.
    if (element.IsRoot())
        m_namespaceFrames.push_back(static_cast<CRootXmlElement&>(element).GetNamespaces());
    // The qualified name matters: this class's WriteStartTag calls WriteStartElement, so a plain
    // call would recurse without end. The entry is pushed only once the tag is out.
    CMarkupedTextDocument::WriteStartTag(element, newLineFirst);
    m_openElements.push_back({element.GetName(), element.IsRoot()});
}

void CXmlDocument::WriteEndElement(const COpenElementEntry& entry, bool newLineFirst, const CStringValue& text)
{
    // With "a" and then "b" open, only "b" can be closed; asking for "a" fails before anything is
    // written.
    if (m_openElements.empty() || !(m_openElements.back() == entry))
        TSL_INTERNAL_ERROR();
    WriteTextAndEndTag(entry.Name, newLineFirst, text);
    m_openElements.pop_back();
    if (entry.IsRoot && !m_namespaceFrames.empty())
        m_namespaceFrames.pop_back();
}

void CXmlDocument::CloseElement(CXmlElement& element, bool newLineFirst)
{
    // Must be read before MarkClosed, after which GetText gives nothing for a frozen element.
    const CStringValue text = element.GetText();
    WriteEndElement({element.GetName(), element.IsRoot()}, newLineFirst, text);
    element.MarkClosed();
}

void CXmlDocument::CloseAllElements()
{
    if (!IsAttached())
        return;
    while (!m_openElements.empty()) {
        // A copy, not a reference: WriteEndElement pops the stack and still reads IsRoot from its
        // argument afterwards.
        const COpenElementEntry entry = m_openElements.back();
        WriteEndElement(entry, false, {});
    }
}

bool CXmlDocument::IsNamespaceDeclared(const CXmlName& name) const
{
    const CStringValue& prefix = name.GetPrefix();
    if (prefix.IsEmpty() || prefix == CStringValue(XmlnsPrefix) || prefix == CStringValue(XmlPrefix))
        return true;
    for (const std::vector<CXmlNamespace>& frame : m_namespaceFrames) {
        for (const CXmlNamespace& entry : frame) {
            if (entry.Prefix.ToUnicode() == prefix.ToUnicode())
                return true;
        }
    }
    return false;
}

CXmlName CXmlDocument::GetInnermostOpenElementName() const
{
    if (m_openElements.empty())
        TSL_INTERNAL_ERROR();
    return m_openElements.back().Name;
}

bool CXmlDocument::WriteEntity(char16_t character)
{
    const char* entity = nullptr;
    switch (character) {
    case u'"':
        entity = "&quot;";
        break;
    case u'&':
        entity = "&amp;";
        break;
    case u'\'':
        entity = "&apos;";
        break;
    case u'<':
        entity = "&lt;";
        break;
    case u'>':
        entity = "&gt;";
        break;
    default:
        return false;
    }
    WriteString(entity);
    return true;
}

// The order of tests decides: markup characters become entities, then disallowed units become "?",
// and only the rest can become a numeric reference. A tab gives "&#x9;" with escape and a raw tab
// without. The reference matters in attribute values, where an XML reader turns a raw tab or line
// end into a space.
void CXmlDocument::WriteEscapedWChar(char16_t unit, bool escape)
{
    if (WriteEntity(unit))
        return;
    if (!IsValidXmlChar(unit)) {
        WriteCharA(Replacement);
        return;
    }
    if (escape && unit < 0x20)
        WriteString("&#x" + Tsl::Str(static_cast<std::int64_t>(unit), 16) + ";");
    else
        WriteChar(unit);
}

void CXmlDocument::WriteEscapedChar(char character, bool escape)
{
    // Without the cast, 0xE9 in a signed char would be negative and pass for a control character
    // below 0x20.
    const auto byte = static_cast<unsigned char>(character);
    if (WriteEntity(byte))
        return;
    if (byte < 0x20 && !IsAllowedControl(byte)) {
        WriteCharA(Replacement);
        return;
    }
    if (escape && byte < 0x20)
        WriteString("&#x" + Tsl::Str(static_cast<std::int64_t>(byte), 16) + ";");
    else
        WriteCharA(character);
}

bool CXmlDocument::IsValidXmlChar(char16_t unit) noexcept
{
    // The gap from 0xD800 to 0xDFFF leaves out both halves of a surrogate pair, so IsValidXmlText
    // is false for a text holding U+1F600 (0xD83D 0xDE00).
    return IsAllowedControl(unit) || (unit >= 0x20 && unit <= 0xD7FF) || (unit >= 0xE000 && unit <= 0xFFFD);
}

bool CXmlDocument::IsValidXmlChar8(char character) noexcept
{
    const auto byte = static_cast<unsigned char>(character);
    return IsAllowedControl(byte) || (byte >= 0x20 && byte <= 0x7F);
}

bool CXmlDocument::IsValidXmlText(const Tsl::CUnicodeString& text) noexcept
{
    for (std::size_t i = 0; i < text.GetLength(); ++i) {
        if (!IsValidXmlChar(text[i]))
            return false;
    }
    return true;
}

void CXmlDocument::AppendChildDocument(CChildXmlDocument* child)
{
    TSL_CHECK_INTERNAL(child != nullptr && child->GetParent() == this && child->GetOpenElementCount() == 0);
    const std::vector<unsigned char> bytes = child->GetBytes();
    WriteRawBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // WriteRawBytes moves no counter, so the child's characters are accounted for here.
    AddChildCounters(*child);
}

CChildXmlDocument::CChildXmlDocument(CXmlDocument& parent, const CXmlName& rootName, const CStringValue& rootNamespace)
    : CXmlDocument(rootName, rootNamespace), m_parent(&parent), m_memory(new Tsl::CMemoryFile())
{
    // Called from the body, where the object is already a CChildXmlDocument, so Attach reaches the
    // empty OnStart and no declaration is written. m_memory keeps the file at hand for GetBytes to
    // read.
    Attach(Tsl::CPtr<Tsl::CBaseFile>(m_memory.Get()), parent.GetFormat(), parent.GetLineEnd());
}

CChildXmlDocument::~CChildXmlDocument() = default;

std::vector<unsigned char> CChildXmlDocument::GetBytes()
{
    // The end of the output may still sit in the buffer. The child must be attached: after Close
    // or Abort this call is an internal error.
    Flush();
    const unsigned char* data = m_memory->GetData();
    return std::vector<unsigned char>(data, data + m_memory->GetLength());
}

} // namespace ExportUtils
