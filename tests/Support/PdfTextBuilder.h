// Small PDF files written in a test: objects, classic tables and
// cross-reference streams whose offsets are computed as the text grows, so
// that a test shows its whole input and damages it on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace QuillonTest {

// One row of a cross-reference section: 'f' free, 'n' in use at the offset
// (the object's own offset when none is given), 'c' inside the object
// stream `field1` at index `field2`.
struct TXrefRow {
    std::int32_t number;
    char type = 'n';
    std::int64_t field1 = -1;
    std::int32_t field2 = 0;
};

// An object of a file written in a test: a plain object's text, or a
// stream's entries and data.
struct TObject {
    // A plain object.
    TObject(std::int32_t n, std::string text) : number(n), entries(std::move(text)) {}
    // A stream.
    TObject(std::int32_t n, std::string streamEntries, std::string streamData, bool)
        : number(n), entries(std::move(streamEntries)), data(std::move(streamData)), stream(true)
    {
    }

    std::int32_t number;
    std::string entries; // a dictionary's text, or a stream's entries
    std::string data;    // a stream's data
    bool stream = false;
};

// A form XObject stream of the entries and data.
inline TObject FormObject(std::int32_t number, const std::string& entries, const std::string& data)
{
    return {number, "/Type /XObject /Subtype /Form " + entries, data, true};
}

class CPdfTextBuilder {
public:
    // Bytes before the header move every offset.
    explicit CPdfTextBuilder(const std::string& version = "1.4", const std::string& before = "")
    {
        m_text = before;
        m_headerOffset = static_cast<std::int64_t>(m_text.size());
        m_text += "%PDF-" + version + "\n";
    }

    // Appends text as it stands.
    CPdfTextBuilder& Raw(const std::string& text)
    {
        m_text += text;
        return *this;
    }
    // "n g obj\n<body>\nendobj\n", its offset recorded.
    CPdfTextBuilder& Object(std::int32_t number, const std::string& body, std::int32_t generation = 0)
    {
        m_offsets[number] = Position();
        m_text += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
        return *this;
    }
    // A stream object with the dictionary's entries, its Length and the data.
    CPdfTextBuilder& Stream(std::int32_t number, const std::string& entries, const std::string& data)
    {
        return Object(number, "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
                                  "\nendstream");
    }
    // The objects in order; `size` becomes at least one above the highest
    // number written.
    CPdfTextBuilder& Objects(const std::vector<TObject>& objects, std::int32_t& size)
    {
        for (const TObject& object : objects) {
            if (object.stream)
                Stream(object.number, object.entries, object.data);
            else
                Object(object.number, object.entries);
            size = std::max(size, object.number + 1);
        }
        return *this;
    }
    // An object stream holding the objects (number, value text) in order.
    CPdfTextBuilder& ObjectStream(std::int32_t number, const std::vector<std::pair<std::int32_t, std::string>>& objects)
    {
        std::string header;
        std::string bodies;
        for (const auto& [inner, value] : objects) {
            header += std::to_string(inner) + " " + std::to_string(bodies.size()) + " ";
            bodies += value + "\n";
        }
        return Stream(number,
                      "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " + std::to_string(header.size()),
                      header + bodies);
    }

    // A classic section: "xref", the rows grouped in runs of numbers, then
    // "trailer" and the dictionary's entries. No rows: object 0 and every
    // object written so far.
    CPdfTextBuilder& Table(const std::string& trailerEntries, std::vector<TXrefRow> rows = {})
    {
        if (rows.empty())
            rows = AllObjects();
        m_xrefOffsets.push_back(Position());
        m_text += "xref\n";
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i + 1;
            while (j < rows.size() && rows[j].number == rows[j - 1].number + 1)
                ++j;
            m_text += std::to_string(rows[i].number) + " " + std::to_string(j - i) + "\n";
            for (; i < j; ++i)
                m_text += Row(rows[i]);
        }
        m_text += "trailer\n<<" + trailerEntries + ">>\n";
        return *this;
    }
    // A cross-reference stream object with W [1 4 2]: its rows, the
    // dictionary's other entries, an Index of the runs of numbers.
    CPdfTextBuilder& XrefStream(std::int32_t number, const std::string& entries, std::vector<TXrefRow> rows = {})
    {
        // The stream's own row may name it.
        m_offsets[number] = Position();
        if (rows.empty())
            rows = AllObjects();
        m_xrefOffsets.push_back(Position());
        std::string data;
        std::string index;
        std::int32_t size = 0;
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i + 1;
            while (j < rows.size() && rows[j].number == rows[j - 1].number + 1)
                ++j;
            index += std::to_string(rows[i].number) + " " + std::to_string(j - i) + " ";
            for (; i < j; ++i) {
                const TXrefRow& row = rows[i];
                const int type = row.type == 'f' ? 0 : row.type == 'c' ? 2 : 1;
                const std::int64_t field1 = row.type == 'n' && row.field1 < 0 ? OffsetOf(row.number) : row.field1;
                data += static_cast<char>(type);
                AppendBigEndian(data, field1 < 0 ? 0 : field1, 4);
                AppendBigEndian(data, row.field2, 2);
                size = std::max(size, row.number + 1);
            }
        }
        return Stream(number,
                      "/Type /XRef /W [1 4 2] /Index [" + index + "] /Size " + std::to_string(size) + " " + entries,
                      data);
    }
    // "startxref", the offset (of the last section unless one is given) and
    // "%%EOF".
    CPdfTextBuilder& StartXref(std::int64_t offset = -1)
    {
        m_text += "startxref\n" + std::to_string(offset < 0 ? m_xrefOffsets.back() : offset) + "\n%%EOF\n";
        return *this;
    }

    // Offsets are relative to the header, as the file's own data holds them.
    std::int64_t Position() const { return static_cast<std::int64_t>(m_text.size()) - m_headerOffset; }
    std::int64_t OffsetOf(std::int32_t number) const { return m_offsets.at(number); }
    std::int64_t XrefOffset(std::size_t index) const { return m_xrefOffsets.at(index); }
    std::int64_t HeaderOffset() const { return m_headerOffset; }
    const std::string& Text() const { return m_text; }

    static void AppendBigEndian(std::string& out, std::int64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }

private:
    std::vector<TXrefRow> AllObjects() const
    {
        std::vector<TXrefRow> rows{{0, 'f', 0, 65535}};
        std::int32_t next = 1;
        for (const auto& [number, offset] : m_offsets) {
            for (; next < number; ++next)
                rows.push_back({next, 'f', 0, 0});
            rows.push_back({number, 'n', offset, 0});
            next = number + 1;
        }
        return rows;
    }
    std::string Row(const TXrefRow& row) const
    {
        const std::int64_t offset =
            row.type == 'n' && row.field1 < 0 ? OffsetOf(row.number) : (row.field1 < 0 ? 0 : row.field1);
        char text[32];
        std::snprintf(text, sizeof(text), "%010lld %05d %c \n", static_cast<long long>(offset), row.field2,
                      row.type == 'f' ? 'f' : 'n');
        return text;
    }

    std::string m_text;
    std::int64_t m_headerOffset = 0;
    std::map<std::int32_t, std::int64_t> m_offsets;
    std::vector<std::int64_t> m_xrefOffsets;
};

} // namespace QuillonTest
