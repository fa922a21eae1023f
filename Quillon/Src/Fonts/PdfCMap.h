// Predefined CMaps: the code-to-CID mappings of composite fonts.
//
// A CMap maps the character codes of a composite font's text (one to four
// bytes, as its codespace ranges say) to CIDs and back. CPdfCMap is the
// in-memory form of one such CMap: its codespace ranges, its single-code
// mappings, its code ranges, the CIDSystemInfo texts, the CID count and the
// parent CMap named by usecmap. One object exists per CMap name and process;
// the CMap cache (PdfCMapCache.h) builds it from the CMap's source text or
// from its cache file and hands the same object to every document. A built
// CMap is never changed and may be read from any thread.
//
// The values of a CMap are what its source text maps: cidrange and cidchar
// entries give CIDs, bfchar and bfrange entries their destination (a
// destination beyond U+FFFF, written as a surrogate pair, is kept as its
// code point).
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Tsl/UnicodeSet.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Tsl {
class CArchive;
}

namespace Quillon {

// A CMap source text that does not read; its parameter names the file.
extern QUILLON_API const Tsl::CError ERR_QUILLON_CMAP_CORRUPTED;

class IPdfCMap : public virtual Tsl::IObject {
public:
    // The value of the code; -1 when neither this CMap nor its parent chain
    // maps it.
    virtual std::int32_t CodeToCID(std::int32_t code) const = 0;
    // A code that maps to the value; -1 when none.
    virtual std::int32_t CIDToCode(std::int32_t value) const = 0;
    // Adds every mapped code to the first set and every mapped value to the
    // second, the parent's too; nothing is removed. Codes are added reduced
    // to 16 bits; values beyond U+FFFF are not added.
    virtual void GetCodeSets(Tsl::CUnicodeSet& codes, Tsl::CUnicodeSet& values) const = 0;
    // The "/CIDCount" of this CMap's text, -1 when absent (the parent's is
    // not consulted; neither is it for the three texts below).
    virtual std::int32_t GetCIDCount() const = 0;
    virtual Tsl::CString GetRegistry() const = 0;
    virtual Tsl::CString GetOrdering() const = 0;
    virtual Tsl::CString GetSupplement() const = 0;
    // Whether a codespace range of that byte count holds the code, here or in
    // the parent chain.
    virtual bool IsInCodeSpace(std::int32_t code, std::int32_t byteCount) const = 0;

    // The code at the start of the bytes, cut by the codespace ranges: the
    // shortest prefix of one to four bytes that a range of that byte count
    // holds. Returns the number of bytes the code takes (0 only for no
    // bytes). Bytes that no range holds give a code of the shortest byte
    // count of the ranges (one byte when the CMap has none), so that a text
    // always moves on; `inCodeSpace` tells which case it was.
    virtual std::size_t ReadCode(const std::uint8_t* bytes, std::size_t length, std::int32_t& code,
                                 bool& inCodeSpace) const = 0;
    // The CID of the code at the start of the bytes (ReadCode, then
    // CodeToCID); a code outside the codespace or without mapping gives -1.
    // Returns the number of bytes the code takes.
    virtual std::size_t ReadCID(const std::uint8_t* bytes, std::size_t length, std::int32_t& cid) const = 0;
    // The name the CMap was requested by.
    virtual Tsl::CString GetName() const = 0;
    // Whether the CMap writes vertically: the /WMode its program gives, and
    // for a program that gives none, a name that ends in "-V". The parent's
    // mode is not consulted.
    virtual bool IsVertical() const = 0;
};

class IPdfCMapCreator : public virtual Tsl::IObject {
public:
    // The CMap of the name, built on first request. The pointer is not
    // counted for the caller and stays valid while the creator lives. Errors
    // of building pass to the caller.
    virtual IPdfCMap* GetCMap(const Tsl::CString& name) = 0;
};

class QUILLON_API CPdfCMap final : public IPdfCMap {
public:
    // The version of the archive form written by Serialize.
    static constexpr int ArchiveVersion = 3;
    // Bounds of what a source text or an archive may hold: no predefined CMap
    // comes near them.
    static constexpr std::int64_t MaxEntries = 1 << 22;
    static constexpr std::int64_t MaxSourceBytes = 16 * 1024 * 1024;

    struct CValueRange {
        std::int32_t firstCode;
        std::int32_t lastCode;
        std::int32_t firstValue;
    };
    struct CCodeSpaceRange {
        std::int32_t byteCount;
        std::int32_t low;
        std::int32_t high;
    };

    // Empty: CID count -1, no parent, empty tables. The creator (may be null)
    // is asked for the parent CMap by name.
    CPdfCMap(const Tsl::CString& name, IPdfCMapCreator* creator);

    std::int32_t CodeToCID(std::int32_t code) const override;
    std::int32_t CIDToCode(std::int32_t value) const override;
    void GetCodeSets(Tsl::CUnicodeSet& codes, Tsl::CUnicodeSet& values) const override;
    std::int32_t GetCIDCount() const override { return m_cidCount; }
    Tsl::CString GetRegistry() const override { return m_registry; }
    Tsl::CString GetOrdering() const override { return m_ordering; }
    Tsl::CString GetSupplement() const override { return m_supplement; }
    bool IsInCodeSpace(std::int32_t code, std::int32_t byteCount) const override;
    std::size_t ReadCode(const std::uint8_t* bytes, std::size_t length, std::int32_t& code,
                         bool& inCodeSpace) const override;
    std::size_t ReadCID(const std::uint8_t* bytes, std::size_t length, std::int32_t& cid) const override;
    Tsl::CString GetName() const override { return m_name; }
    bool IsVertical() const override;

    // Fills the CMap from the source text at the path. Malformed text raises
    // ERR_QUILLON_CMAP_CORRUPTED with the file's name; file errors pass on.
    void ParseSource(const Tsl::CUnicodeString& path);
    // The same over text in memory; `sourceName` names it in errors. The
    // value ranges end up in the order of their first codes, whatever the
    // order of the lines.
    void ParseSourceText(const char* text, std::size_t length, const Tsl::CUnicodeString& sourceName);
    // Fills the CMap from a program embedded in a document, read as PDF
    // tokens (line breaks do not matter; tokens may touch). Damage ends the
    // reading where it stands, keeping what came before, and the answer is
    // false; a usecmap name of no predefined CMap is passed over.
    [[nodiscard]] bool ParseEmbeddedProgram(const std::uint8_t* bytes, std::size_t length);
    // The /WMode the program gave (the last one it gives counts), -1 when it
    // gives none.
    std::int32_t GetWritingMode() const noexcept { return m_writingMode; }
    void SetWritingMode(std::int32_t mode) noexcept { m_writingMode = mode; }

    // The archive form: version, parent name, reserved flag, CID count,
    // single mappings, the three texts, value ranges, codespace ranges, the
    // writing mode (from version 3; an older form gives none).
    // Loading empties the CMap first and resolves the parent through the
    // creator; damage is the archive error ERR_BAD_ARCHIVE.
    void Serialize(Tsl::CArchive& archive) override;

    // Back to the empty state (the name and creator stay).
    void Clear();

    // The parent CMap, null when there is none.
    const IPdfCMap* GetParent() const noexcept { return m_parent.Get(); }
    const Tsl::CString& GetParentName() const noexcept { return m_parentName; }
    const std::vector<CValueRange>& GetValueRanges() const noexcept { return m_ranges; }
    const std::vector<CCodeSpaceRange>& GetCodeSpaceRanges() const noexcept { return m_codeSpace; }
    std::size_t GetSingleMappingCount() const noexcept { return m_singles.size(); }

    // Building (the parser's and the tests' use).
    void AddSingleMapping(std::int32_t code, std::int32_t value);
    void AddValueRange(std::int32_t firstCode, std::int32_t lastCode, std::int32_t firstValue);
    void AddCodeSpaceRange(std::int32_t byteCount, std::int32_t low, std::int32_t high);
    void SetCIDCount(std::int32_t count) noexcept { m_cidCount = count; }
    void SetSystemInfo(const Tsl::CString& registry, const Tsl::CString& ordering, const Tsl::CString& supplement);
    // Asks the creator for the parent; without a creator, or when the creator
    // gives none, the text is corrupted.
    void SetParent(const Tsl::CString& parentName, const Tsl::CUnicodeString& sourceName);

private:
    ~CPdfCMap() override;
    // The lookup searches the ranges by halves, which needs them in the order
    // of their codes; some CMap files list them otherwise, and some let them
    // overlap (the one that starts later wins).
    void SortValueRanges();
    // The own lookup of a code, without the parent; false when not found.
    bool FindOwn(std::int32_t code, std::int32_t& value) const;
    // Whether no later single mapping of its code replaced the pair.
    bool IsCurrent(const std::pair<std::int32_t, std::int32_t>& single) const;

    IPdfCMapCreator* m_creator;
    bool m_reserved = false;
    Tsl::CString m_name;
    std::int32_t m_cidCount = -1;
    Tsl::CString m_parentName;
    Tsl::CPtr<IPdfCMap> m_parent;
    // In the order they were added, a code possibly more than once; the index
    // finds the last one added, which is the code's mapping.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_singles;
    std::unordered_map<std::int32_t, std::int32_t> m_singleIndex;
    Tsl::CString m_registry;
    Tsl::CString m_ordering;
    Tsl::CString m_supplement;
    std::vector<CValueRange> m_ranges;
    // For each range, the highest last code of it and the ranges before it.
    std::vector<std::int32_t> m_highestLastCode;
    std::vector<CCodeSpaceRange> m_codeSpace;
    std::int32_t m_writingMode = -1;
};

} // namespace Quillon
