// The content-stream parser: the operators of one page, form or appearance
// stream as operator items of a content, text objects and paths as nested
// containers.
//
// Nothing of the stream is lost. An operator met where it has no meaning (a
// Tj outside a text object, a q inside one), a word that is no operator the
// library knows (d0, d1, anything else), operands no operator took, and an
// operator whose operands do not read, are kept as raw items in stream order;
// operators standing between a path's construction operators are kept in
// their place, the path going on in the next path object. A BT inside a text
// object ends that object and opens the next one.
#pragma once

#include "Content/PdfContentCommandSupport.h"
#include "Image/ReadImageStream.h"
#include "Quillon/ContentItems.h"
#include "Syntax/PdfLexemeStack.h"
#include "Tsl/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quillon {

class CDocument;
class CPdfDocument;
class CPdfSyntaxParser;

// Where the streams of a page meet when their data are parsed as one: the
// offset at which each stream after the first begins. The parse puts a stream
// break between the items at each, and tells where it put it.
struct TStreamJoins {
    // The lexer over the joined data, for its position.
    const CPdfSyntaxParser* lexer = nullptr;
    // Ascending offsets in the joined data.
    std::vector<std::int64_t> offsets;
    // Filled by the parse, one for each break put: the offset at which the
    // lexeme before the break ended.
    std::vector<std::int64_t> itemEnds;
};

// What the parsers report about damage they passed over.
class IContentDamageSink {
public:
    // An inline image whose dictionary does not read was dropped.
    virtual void InlineImageDropped() = 0;

protected:
    ~IContentDamageSink() = default;
};

// The text-object parser: from the operator after BT up to the ET (or BT)
// that ends the object, into a text object.
class CTextContentParser {
public:
    // How Run ended.
    enum TEnd { EndOfData, EndedByET, EndedByBT };

    CTextContentParser(CDocument* document, ITextContent* text, CPdfLexemesBufferedSupplier* supplier);
    CTextContentParser(const CTextContentParser&) = delete;
    CTextContentParser& operator=(const CTextContentParser&) = delete;

    TEnd Run();
    std::int32_t GetItemCount() const { return m_text->GetSize(); }

private:
    // False when the operands do not read.
    bool Dispatch(TPdfKeyword keyword);
    bool ShowText(TPdfKeyword keyword);
    bool MarkedContent(TPdfKeyword keyword);
    // Keeps the operands from `first` up to `last` and the operator as a raw item.
    void AddRaw(std::size_t first, std::size_t last, const char* op);
    // An inline image inside a text object: kept whole as raw text.
    void KeepInlineImage();

    CDocument* m_document;
    Tsl::CPtr<ITextContent> m_text;
    CPdfLexemesBufferedSupplier* m_supplier;
    CPdfContentCommandSupport m_operands;
};

class CContentStreamParser {
public:
    // The document's values become the operands; the damage sink may be null.
    CContentStreamParser(CDocument* document, IContent* content, CPdfLexemesBufferedSupplier* supplier,
                         IContentDamageSink* damage = nullptr);
    CContentStreamParser(const CContentStreamParser&) = delete;
    CContentStreamParser& operator=(const CContentStreamParser&) = delete;

    // Reads the whole supply into the content.
    void Parse();
    // The supply is the data of several streams one after the other: a stream
    // break stands between the items where each begins.
    void SetStreamJoins(TStreamJoins* joins) noexcept { m_joins = joins; }

private:
    enum TInlineImageState {
        InlineImageNone,
        InlineImageAfterBegin,
        InlineImageAfterData,
        // The dictionary did not read: the data and EI are passed over.
        InlineImageDropped,
    };

    void HandleOperator(TPdfKeyword keyword, const char* word);
    // False when the operands do not read.
    bool Dispatch(TPdfKeyword keyword);
    static bool IsPathConstruction(TPdfKeyword keyword);
    // The painting code of a painting operator, else -1.
    static std::int32_t PaintingCode(TPdfKeyword keyword);
    bool PathConstruction(TPdfKeyword keyword);
    void BeginText();
    bool BeginInlineImage();
    bool InlineImageData();
    bool EndInlineImage();
    IPathConstruction* GetPendingPath();
    // Moves the pending path into the content with the painting code.
    void FlushPath(std::int32_t painting);
    // Before any other item: a path still being built goes on after it.
    void InterruptPath();
    // Keeps the operands from `first` up to `last` and the operator as a raw item.
    void AddRaw(std::size_t first, std::size_t last, const char* op);
    // Before the item that begins with the lexeme read last: a break for each
    // stream begun before that lexeme ended (for every one left at the end of
    // the data).
    void BreakAtJoins(std::int64_t previousEnd, bool atEnd);

    CDocument* m_document;
    Tsl::CPtr<IContent> m_content;
    TStreamJoins* m_joins = nullptr;
    std::size_t m_nextJoin = 0;
    CPdfLexemesBufferedSupplier* m_supplier;
    IContentDamageSink* m_damage;
    CPdfContentCommandSupport m_operands;
    Tsl::CPtr<IPathConstruction> m_pendingPath;
    TInlineImageState m_inlineImageState = InlineImageNone;
    Tsl::CPtr<CPdfValue> m_inlineImageDictionary;
};

// Parses the data of a content stream (of several, one after the other, with
// their joins) into the content; damage passed over is reported to the
// document's warnings.
void ParseContentStream(CDocument& document, Image::CReadImageStream& data, IContent& content, TStreamJoins* joins);

// The words of the operators in the lexer's table, by keyword.
const char* ContentOperatorText(TPdfKeyword keyword);

} // namespace Quillon
