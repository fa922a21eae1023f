/*
 * Turns a PDF value into its textual syntax by recursive descent. Convert resets the working state
 * and calls Write, which emits scalars itself and hands containers and references to their own
 * writers; these call Write again for what they hold. Output gathers in one member string, while
 * the nesting level drives indentation and a path of open containers stops reference cycles.
 * Because that state lives in the object, one converter can serve conversions one after another
 * but not overlapping ones.
 */
#include "Values/PdfValueToStringConverter.h"

#include "Values/PdfUtils.h"

namespace Quillon {

namespace {

// Pops the container from the path when its text is complete.
class CPathEntry {
public:
    CPathEntry(Tsl::CArray<const CPdfValue*>& path, const CPdfValue* value) : m_path(path) { m_path.Add(value); }
    ~CPathEntry() { m_path.RemoveLast(); }
    // A copy would pop the path a second time and drop the entry of an enclosing container.
    CPathEntry(const CPathEntry&) = delete;
    CPathEntry& operator=(const CPathEntry&) = delete;

private:
    Tsl::CArray<const CPdfValue*>& m_path;
};

} // namespace

// A null document is accepted here, but any reference met later is then an internal error. The
// layout is not checked until a container is written, so a lone number converts with any layout
// value.
CPdfValueToStringConverter::CPdfValueToStringConverter(std::int32_t layout, CDocument* document, bool hexStrings,
                                                       std::int32_t lineBreak)
    : m_layout(layout), m_document(document), m_hexStrings(hexStrings)
{
    switch (lineBreak) {
    case LineBreakCrLf:
        m_lineBreak = "\r\n";
        break;
    case LineBreakLf:
        m_lineBreak = "\n";
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CPdfValueToStringConverter::Convert(Tsl::CString& text, CPdfValue* value)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    m_text.Empty();
    m_level = 0;
    m_path.RemoveAll();
    m_resolveDepth = ConvertResolveDepth;
    Write(value, m_resolveDepth);
    text = std::move(m_text);
    m_text.Empty();
}

// The depth counts the reference hops still allowed in a row, not the nesting. With 1 left, a
// reference to a number prints the number, while a reference to another reference prints that
// second one as a reference.
void CPdfValueToStringConverter::Write(CPdfValue* value, std::int32_t depth)
{
    if (depth < 0)
        TSL_INTERNAL_ERROR();
    switch (value->GetType()) {
    case PdfValueNull:
        m_text += "null";
        break;
    case PdfValueBool:
        m_text += value->AsBool()->ToText();
        break;
    case PdfValueInt:
        AppendInteger(m_text, value->AsInt()->GetValue());
        break;
    case PdfValueFloat:
        AppendReal(m_text, value->AsFloat()->GetValue(), ObjectRealPrecision);
        break;
    case PdfValueName:
        AppendEscapedName(m_text, *value->AsName());
        break;
    case PdfValueString: {
        const CStringBytes& bytes = value->AsString()->GetStringBytes();
        if (m_hexStrings)
            AppendHexString(m_text, bytes.GetData(), bytes.GetSize());
        else
            AppendLiteralString(m_text, bytes.GetData(), bytes.GetSize());
        break;
    }
    case PdfValueObjRef:
        WriteReference(*value->AsObjRef(), depth);
        break;
    case PdfValueArray:
        WriteArray(*value->AsArray());
        break;
    case PdfValueDictionary:
        WriteDictionary(*value->AsDictionary());
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CPdfValueToStringConverter::WriteReference(CPdfObjRef& reference, std::int32_t depth)
{
    if (!m_document)
        TSL_INTERNAL_ERROR();
    if (depth == 0) {
        m_text += reference.ToText(m_document);
        return;
    }
    // Holds the resolved object for as long as the nested Write uses it.
    Tsl::CPtr<CPdfValue> resolved;
    reference.Resolve(resolved, m_document);
    if (!resolved) {
        m_text += "null";
        return;
    }
    // A tree that refers back to a container being written keeps the
    // reference there, so that its text stays finite; so does a chain of
    // objects nested deeper than any real parameter dictionary.
    if (IsOnPath(resolved.Get()) || m_path.GetSize() >= MaxResolvedNesting) {
        m_text += reference.ToText(m_document);
        return;
    }
    Write(resolved.Get(), depth - 1);
}

void CPdfValueToStringConverter::WriteArray(CPdfArray& array)
{
    CPathEntry entry(m_path, &array);
    m_text += '[';
    ++m_level;
    const std::int32_t size = array.GetSize();
    for (std::int32_t i = 0; i < size; ++i) {
        Break(i != 0);
        // Each element starts again with the full hop allowance, so only the path checks in
        // WriteReference bound recursion through containers.
        Write(array.GetAt(i), m_resolveDepth);
    }
    --m_level;
    // The level is lowered first so that the bracket lines up with the array's own level, not its
    // elements. An empty array on one line gives [].
    Break(false);
    m_text += ']';
}

void CPdfValueToStringConverter::WriteDictionary(CPdfDictionary& dictionary)
{
    CPathEntry entry(m_path, &dictionary);
    m_text += "<<";
    ++m_level;
    const std::int32_t count = dictionary.GetCount();
    Tsl::CString key;
    for (std::int32_t position = 0; position < count; ++position) {
        Break(false);
        dictionary.GetKeyAt(key, position);
        AppendEscapedName(m_text, key.GetBytes(), key.GetLength(), true);
        CPdfValue* value = dictionary.GetValueAt(position);
        // The separator follows the stored kind: a reference to a dictionary is spaced as a
        // reference, even when the dictionary is written in its place.
        WriteKeySeparator(value->GetType());
        Write(value, m_resolveDepth);
    }
    --m_level;
    Break(false);
    m_text += ">>";
}

void CPdfValueToStringConverter::Break(bool space)
{
    switch (m_layout) {
    case LayoutOneLine:
        if (space)
            m_text += ' ';
        break;
    case LayoutIndented:
        m_text += m_lineBreak;
        for (std::int32_t i = 0; i < m_level; ++i)
            m_text += '\t';
        break;
    case LayoutLines:
        m_text += m_lineBreak;
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CPdfValueToStringConverter::WriteKeySeparator(TPdfValueType kind)
{
    // Checked up front because the branches below would otherwise treat an unknown layout as one
    // of the known ones.
    if (m_layout != LayoutOneLine && m_layout != LayoutIndented && m_layout != LayoutLines)
        TSL_INTERNAL_ERROR();
    switch (kind) {
    case PdfValueDictionary:
    case PdfValueArray:
        Break(false);
        break;
    case PdfValueString:
    case PdfValueName:
        if (m_layout == LayoutIndented)
            m_text += ' ';
        else if (m_layout == LayoutLines)
            m_text += m_lineBreak;
        break;
    default:
        if (m_layout == LayoutLines)
            m_text += m_lineBreak;
        else
            m_text += ' ';
        break;
    }
}

bool CPdfValueToStringConverter::IsOnPath(const CPdfValue* value) const
{
    for (std::size_t i = 0; i < m_path.GetSize(); ++i) {
        // Compares identity, not content: an equal but separate container does not count as a
        // cycle.
        if (m_path[i] == value)
            return true;
    }
    return false;
}

} // namespace Quillon
