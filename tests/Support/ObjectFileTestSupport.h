// A document over a PDF text written in the test: the text is its source file
// and the objects manager holds one pending entry per object, as a reader
// leaves it, so that objects load through their locators.
#pragma once

#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "CountingFile.h"
#include "PdfTextBuilder.h"
#include "Tsl/HashTable.h"
#include "Tsl/MemoryFile.h"
#include "ValueTestSupport.h"
#include "Reader/XrefItem.h"

#include <string>
#include <vector>

namespace ObjectFileTest {

// An entry at the object's own offset in the text.
inline Quillon::CXrefItem AtOffset(std::int32_t number, std::int64_t offset, std::int32_t generation = 0)
{
    Quillon::CXrefItem item;
    item.number = number;
    item.generation = generation;
    item.offset = offset;
    return item;
}

// An entry inside the object stream `stream` at the index.
inline Quillon::CXrefItem InStream(std::int32_t number, std::int32_t stream, std::int32_t index)
{
    Quillon::CXrefItem item;
    item.number = number;
    item.generation = index;
    item.offset = stream;
    item.compressed = true;
    return item;
}

class CFileDocument {
public:
    // The entries must be sorted by object number.
    CFileDocument(const QuillonTest::CPdfTextBuilder& builder, const std::vector<Quillon::CXrefItem>& items)
        : m_text(builder.Text()), m_file(m_text.data(), static_cast<std::int64_t>(m_text.size()))
    {
        m_document->SetSourceFile(&m_file);
        m_document->SetHeaderOffset(builder.HeaderOffset());
        m_document->GetObjectsManager().SetXrefItems(items, Tsl::CHashTable<std::int32_t>());
    }

    ValueTest::CTestDocument& Document() { return *m_document; }
    Quillon::CPdfObjectsManager& Manager() { return m_document->GetObjectsManager(); }
    QuillonTest::CCountingFile& File() { return m_file; }
    Tsl::CPtr<Quillon::CPdfObject> Object(std::int32_t number, std::int32_t generation = 0)
    {
        return Manager().GetObject(number, generation);
    }

private:
    std::string m_text;
    QuillonTest::CCountingFile m_file;
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
};

} // namespace ObjectFileTest
