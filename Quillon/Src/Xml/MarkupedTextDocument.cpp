/*
 * Writes XML start tags, end tags, whole elements and values as text through the base text
 * document. A start tag and its end tag can be separate calls with content between them, or one
 * call can write a whole element. Names go out as they are, while values pass character by
 * character through the subclass's escaping hooks. Before writing a start tag, the methods take
 * the text from the element and then freeze it.
 */
#include "Xml/MarkupedTextDocument.h"

#include "Tsl/Object.h"

namespace ExportUtils {

Tsl::CPtr<Tsl::CBaseFile> CMarkupedTextDocument::Close()
{
    // The end tags still go through the base document, so they must be written before the base
    // Close gives the file away.
    CloseAllElements();
    return CTextDocument::Close();
}

// Bypasses the escaping hooks, so the name must already be fit to stand in a tag.
void CMarkupedTextDocument::WriteName(const CStringValue& name)
{
    if (name.IsUnicode())
        WriteText(name.GetUnicode());
    else
        WriteMarkup(name.GetText8());
}

void CMarkupedTextDocument::WriteValue(const CStringValue& value, bool escape)
{
    if (!value.IsUnicode()) {
        const Tsl::CString& text = value.GetText8();
        for (std::size_t i = 0; i < text.GetLength(); ++i)
            WriteEscapedChar(text[i], escape);
        return;
    }
    const Tsl::CUnicodeString& text = value.GetUnicode();
    for (std::size_t i = 0; i < text.GetLength(); ++i) {
        const char16_t unit = text[i];
        // A surrogate pair is one character beyond the basic plane, which
        // XML allows; it is written whole.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.GetLength() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            WriteText(text.Mid(i, 2));
            // Skips the low half: for the units 0041 D83D DE00, the pair is written at i = 1 and
            // the loop ends after i = 2.
            ++i;
            continue;
        }
        WriteEscapedWChar(unit, escape);
    }
}

// Leaves the tag without its closing bracket, so that the caller can choose between ">" and "/>".
void CMarkupedTextDocument::WriteStartTagBody(CXmlElement& element, bool newLineFirst)
{
    if (newLineFirst)
        WriteNewLine();
    WriteMarkup("<");
    WriteName(element.GetName());
    const bool unicode = GetFormat().Kind == CTextFormat::KindUtf16;
    for (const CXmlAttribute& attribute : element.GetAttributes()) {
        WriteMarkup(" ");
        WriteName(attribute.Name);
        WriteMarkup("=\"");
        switch (attribute.Kind) {
        case CXmlAttribute::Text:
            // Escaping is asked for because a bare quotation mark in the value would end the
            // attribute early.
            WriteValue(attribute.TextValue, true);
            break;
        case CXmlAttribute::SignedInteger:
            WriteInt(attribute.SignedValue);
            break;
        case CXmlAttribute::UnsignedInteger:
            WriteUInt(attribute.UnsignedValue);
            break;
        case CXmlAttribute::Real:
            // The number is formatted in the character width of the output: UTF-16 text for a
            // UTF-16 document, 8-bit text for the other formats.
            if (unicode)
                WriteText(Tsl::UnicodeStr(static_cast<double>(attribute.RealValue)));
            else
                WriteString(Tsl::Str(static_cast<double>(attribute.RealValue)));
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
        WriteMarkup("\"");
    }
}

void CMarkupedTextDocument::WriteStartTag(CXmlElement& element, bool newLineFirst)
{
    // Text that is not due with the start tag is left to WriteEndTag, which writes whatever the
    // element holds by then.
    const bool textNow = element.HasText() && element.IsTextWithStartTag();
    const CStringValue text = element.GetText();
    element.Freeze(nullptr);
    WriteStartTagBody(element, newLineFirst);
    WriteMarkup(">");
    if (textNow)
        WriteValue(text, true);
}

void CMarkupedTextDocument::WriteEndTag(CXmlElement& element, bool newLineFirst)
{
    const CStringValue text = element.GetText();
    if (!text.IsEmpty())
        WriteValue(text, true);
    WriteEndTagForName(element.GetName(), newLineFirst);
    element.MarkClosed();
}

void CMarkupedTextDocument::WriteEndTagForName(const CXmlName& name, bool newLineFirst)
{
    // The line break comes after any text already written, so a reader of the XML sees it as part
    // of the element's content.
    if (newLineFirst)
        WriteNewLine();
    WriteMarkup("</");
    WriteName(name);
    WriteMarkup(">");
}

void CMarkupedTextDocument::WriteTextAndEndTag(const CXmlName& name, bool newLineFirst, const CStringValue& text)
{
    if (!text.IsEmpty())
        WriteValue(text, true);
    WriteEndTagForName(name, newLineFirst);
}

// Finishes the element on either path, so no WriteEndTag call may follow. The choice rests on
// HasText and not on the text being empty: an element "a" whose text was set but is empty comes
// out as "<a></a>", not "<a/>".
void CMarkupedTextDocument::WriteEmptyOrStartTag(CXmlElement& element, bool newLineFirst)
{
    const CStringValue text = element.GetText();
    const bool hasText = element.HasText();
    element.Freeze(nullptr);
    WriteStartTagBody(element, newLineFirst);
    if (!hasText) {
        WriteMarkup("/>");
        return;
    }
    WriteMarkup(">");
    WriteValue(text, true);
    WriteMarkup("</");
    WriteName(element.GetName());
    WriteMarkup(">");
    element.MarkClosed();
}

void CMarkupedTextDocument::WriteElementWithAttribute(const CXmlName& name, const CXmlName& attributeName,
                                                      const CStringValue& value, bool newLineFirst)
{
    CXmlElement element(name);
    // Without an attribute name the value is dropped and the element is written bare.
    if (!attributeName.IsEmpty())
        element.AddAttribute(attributeName, value);
    WriteEmptyOrStartTag(element, newLineFirst);
}

void CMarkupedTextDocument::WriteElementWithIntAttribute(const CXmlName& name, const CXmlName& attributeName,
                                                         std::int32_t value, bool newLineFirst)
{
    // Here an empty attribute name is an error, raised before anything is written.
    if (attributeName.IsEmpty())
        TSL_INTERNAL_ERROR();
    CXmlElement element(name, attributeName, value);
    WriteEmptyOrStartTag(element, newLineFirst);
}

std::int32_t CMarkupedTextDocument::GetCounter(std::int32_t index) const
{
    // Slot 0 is included in the sum and cannot be read by itself: after SetCounters(5), index 0
    // gives 20 and index 1 gives 5.
    if (index == 0)
        return m_counters[0] + m_counters[1] + m_counters[2] + m_counters[3];
    if (index < 0 || index > 3)
        TSL_INTERNAL_ERROR();
    return m_counters[index];
}

void CMarkupedTextDocument::SetCounters(std::int32_t value)
{
    for (std::int32_t& counter : m_counters)
        counter = value;
}

// Adds slot by slot, so the total grows by the child's total. The child is not reset, and adding
// it twice counts it twice.
void CMarkupedTextDocument::AddChildCounters(const CMarkupedTextDocument& child)
{
    for (int i = 0; i < 4; ++i)
        m_counters[i] += child.m_counters[i];
}

} // namespace ExportUtils
