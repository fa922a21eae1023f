// PDF-syntax text of whole value trees, with references replaced by the values
// they name (the parameter dictionaries of inline images).
#pragma once

#include "Values/PdfEntities.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

class CPdfValueToStringConverter {
public:
    enum TLayout : std::int32_t {
        LayoutOneLine = 0,
        // One entry or element per line, indented by tabs.
        LayoutIndented = 1,
        // One item per line without indentation.
        LayoutLines = 2,
    };
    enum TLineBreak : std::int32_t {
        LineBreakCrLf = 0,
        LineBreakLf = 1,
    };

    // A line-break kind other than 0 or 1 is an internal error. The document
    // resolves references; it may be null for trees without references.
    CPdfValueToStringConverter(std::int32_t layout, CDocument* document, bool hexStrings, std::int32_t lineBreak);

    // The text of the value; references are replaced by what they name, two
    // levels deep from every point of the tree.
    void Convert(Tsl::CString& text, CPdfValue* value);

private:
    static constexpr std::int32_t ConvertResolveDepth = 2;
    // Containers nested deeper than this write references as references.
    static constexpr std::size_t MaxResolvedNesting = 256;

    void Write(CPdfValue* value, std::int32_t depth);
    void WriteReference(CPdfObjRef& reference, std::int32_t depth);
    void WriteArray(CPdfArray& array);
    void WriteDictionary(CPdfDictionary& dictionary);
    void Break(bool space);
    void WriteKeySeparator(TPdfValueType kind);
    bool IsOnPath(const CPdfValue* value) const;

    Tsl::CString m_text;
    std::int32_t m_layout;
    CDocument* m_document;
    bool m_hexStrings;
    std::int32_t m_level = 0;
    Tsl::CString m_lineBreak;
    std::int32_t m_resolveDepth = 0;
    // The arrays and dictionaries being written, outermost first.
    Tsl::CArray<const CPdfValue*> m_path;
};

} // namespace Quillon
