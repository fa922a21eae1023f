// The content writer: a balanced content back as content-stream text, one
// operator with its operands for every item, in the content's order.
#pragma once

#include "Base/PdfTypes.h"
#include "Quillon/ContentItems.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

class CDocument;
class CPdfDocument;
class CPdfValue;
class CPdfValueConverter;

class CContentWriterImpl final : public IContentWriter {
public:
    CContentWriterImpl();

    bool IsAdaptivePrecision() override { return m_adaptive; }
    void SetAdaptivePrecision(bool adaptive) override { m_adaptive = adaptive; }
    IContent* GetContent() override { return m_content.Get(); }
    void SetContent(IContent* content) override { m_content = Tsl::CPtr<IContent>(content); }
    void SetDocument(CPdfDocument* document) override;
    std::int32_t GetSeparatorMode() override { return m_separatorMode; }
    void SetSeparatorMode(std::int32_t mode) override { m_separatorMode = mode; }
    void WriteToBytes(Tsl::CArray<std::uint8_t>& bytes) override;
    void WriteToPage(AutoTypified::IPageObject* page, std::int32_t firstStreamIndex) override;
    void WriteToStream(AutoTypified::ITypifiedStream* stream) override;

    // The document as the object model knows it (stream data writes through
    // this, for any document).
    void SetBaseDocument(CDocument* document) noexcept { m_document = document; }
    // Writes the content cut at its stream breaks: the text of each stream
    // in turn, every one after the first beginning with a separator.
    void WritePieces(Tsl::CArray<CByteArray>& pieces);

private:
    ~CContentWriterImpl() override;

    void Begin();
    void WriteItems();
    void WriteItem(IContentItem& item);
    void WriteTextObject(ITextContent& text);
    void WriteTextItem(ITextContentItem& item);
    void WriteTextString(const ITextContentString& string);
    void WritePath(const IPathConstruction& path);
    void WritePathItem(const IPathConstructionItem& item);
    // The items both places share; false for an item of neither.
    // The items of the same operator in content and in text objects, by
    // their content type code; false for any other code.
    bool WriteCommonItem(const IContentItem& item);
    void WriteColor(const IColor& color);
    void WriteMarkedContent(const IMarkedContentElement& element, bool point);
    void WriteInlineImage(IInlineImageContentItem& item);
    void StreamBreak();
    // Mode 0: a line feed; mode 1: a space when asked for.
    void Separator(bool space);

    void Put(const char* text);
    void Put(const Tsl::CString& text) { m_output.Append(reinterpret_cast<const BYTE*>(text.Std().data()), text.GetLength()); }
    void PutNumber(double value, std::int32_t kind);
    void PutInteger(std::int64_t value);
    // A name of the item: written as it was read when the item was read
    // from a content stream.
    void PutName(const Tsl::CString& name, const Tsl::IObject& item);
    void PutName(const Tsl::CString& name, bool asRead);
    static bool NamesAsRead(const Tsl::IObject& item);
    void PutOperator(const char* op);
    void PutMatrix(const CPdfMatrix& matrix);
    // Dictionary keys as PutName writes the item's names.
    void PutValue(const CPdfValue& value, const Tsl::IObject& item);
    // A host value as PutValue writes the document's value it converts to;
    // its small dictionaries are written entry by entry, without being
    // converted whole.
    void PutValue(const IPdfValue& value, const CPdfValueConverter& converter, const Tsl::IObject& item);

    CDocument* m_document = nullptr;
    Tsl::CPtr<IContent> m_content;
    std::int32_t m_separatorMode = 1;
    bool m_adaptive = false;
    CByteArray m_output;
    // While a page is written: the text of each stream, cut at the breaks.
    bool m_collecting = false;
    Tsl::CArray<CByteArray> m_pieces;
};

void RegisterContentWriterClass(Tsl::CRegistrationType type);

// The writer over a content for stream data: the text of the content.
void WriteContentText(CDocument& document, IContent& content, CByteArray& text);

} // namespace Quillon
