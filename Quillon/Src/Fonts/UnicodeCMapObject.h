// ToUnicode CMaps: the correspondence between a font's character codes and
// Unicode text, bound to one PDF stream ("Varnet.IUnicodeCMapObject").
//
// Reading: a font's /ToUnicode stream is attached and loaded; the CMap
// program is parsed into maps that answer code-to-text and text-to-code
// questions. Writing: a font the library makes attaches its new ToUnicode
// stream, adds one mapping per code it uses and writes a complete CMap
// program into the stream.
//
// Codes take one to four bytes, and every structure exists once per width;
// the operations that take a two-byte flag name the one- and two-byte
// widths. The Unicode side of a mapping is a single UTF-16 unit (a character
// mapping) or a text of at least two units (a text mapping: ligatures,
// decompositions, surrogate pairs); the two kinds live apart. A program may
// also say that a code has no character (<0000>, /.notdef), map codes with
// cidchar and cidrange entries (whose numbers readers take as Unicode
// values: producers write them for bf entries), and name a predefined CMap
// (usecmap) that answers the codes it does not map. Of several mappings of
// one code the last read wins. The object reads its stream only in Load and
// writes it only in Write.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/DynamicBitSet.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quillon {

class IUnicodeCMapObject : public virtual Tsl::IObject {
public:
    // Binds the stream; allowed once, with a non-null stream.
    virtual void Attach(AutoTypified::ITypifiedStream* stream) = 0;
    // A character mapping, both directions; character 0 is not held.
    virtual void AddCharMapping(std::uint32_t code, char16_t character, bool twoByte) = 0;
    // The code's character mapping; 0 when there is none.
    virtual char16_t CodeToChar(std::uint32_t code, bool twoByte) const = 0;
    // The code of a text mapping, one-byte codes first; the first argument is
    // not used (callers pass 0).
    virtual bool TextToCode(int reserved, const Tsl::CUnicodeString& text, std::uint32_t& code,
                            bool& twoByte) const = 0;
    // The code of a character mapping, one-byte codes first.
    virtual bool CharToCode(char16_t character, std::uint32_t& code, bool& twoByte) const = 0;
    // A text mapping; a text of fewer than two units is an internal error.
    virtual void AddTextMapping(std::uint32_t code, const Tsl::CUnicodeString& text, bool twoByte) = 0;
    // The code's text mapping; empty when there is none.
    virtual Tsl::CUnicodeString CodeToText(std::uint32_t code, bool twoByte) const = 0;
    virtual bool IsVertical() const = 0;
    virtual void SetVertical(bool vertical) = 0;
    // Replaces the attached stream's data by the CMap program of every
    // mapping held.
    virtual void Write() = 0;
    // Parses the attached stream's CMap program into the maps, once. Damage
    // in the program is no error: what was read before it stays, and
    // IsDamaged tells of it.
    virtual void Load() = 0;
    // Whether the program loaded was malformed part way.
    virtual bool IsDamaged() const = 0;
    // Marks the codes held: one-byte character codes, two-byte character
    // codes, one-byte text codes, two-byte text codes. Bits already set stay.
    virtual void GetCodeSets(Tsl::CDynamicBitSet& oneByteChars, Tsl::CDynamicBitSet& twoByteChars,
                             Tsl::CDynamicBitSet& oneByteTexts, Tsl::CDynamicBitSet& twoByteTexts) const = 0;

    // What the loaded program says of a code of one to four bytes. A code
    // the program does not map at its own width is looked up, as readers do,
    // by its value among the shorter source codes, then the longer ones, then
    // in the CMap usecmap named.
    enum TLookup { Lookup_NotMapped, Lookup_NoCharacter, Lookup_Text };
    // Text: `text` holds the code's text.
    virtual TLookup Lookup(std::uint32_t code, std::int32_t byteCount, Tsl::CUnicodeString& text) const = 0;
    // Whether the object maps no code at all: a program that decoded to
    // nothing, or whose blocks held no mapping.
    virtual bool MapsNothing() const = 0;
};

// Character mappings of one width, range-compressed in both directions.
// Adjacent pairs whose codes and values both continue by one share a range.
// A later mapping of a code replaces the earlier one; of several codes with
// one character the reverse direction keeps the first.
class QUILLON_API CBijectionIntegerMap {
public:
    struct CForwardRange {
        std::uint32_t firstCode;
        std::uint32_t lastCode;
        std::uint16_t firstValue;
    };
    struct CReverseRange {
        std::uint16_t firstValue;
        std::uint16_t lastValue;
        std::uint32_t firstCode;
    };

    void Add(std::uint32_t code, std::uint16_t value);
    // Forgets the code's mapping, both directions.
    void Remove(std::uint32_t code);
    bool FindValue(std::uint32_t code, std::uint16_t& value) const;
    bool FindCode(std::uint16_t value, std::uint32_t& code) const;
    // Calls f(code, value) for every code, in ascending order.
    template <class F> void ForEach(F&& f) const
    {
        for (const CForwardRange& range : m_forward)
            for (std::uint64_t code = range.firstCode; code <= range.lastCode; ++code)
                f(static_cast<std::uint32_t>(code),
                  static_cast<std::uint16_t>(range.firstValue + (code - range.firstCode)));
    }
    const std::vector<CForwardRange>& GetForwardRanges() const noexcept { return m_forward; }
    const std::vector<CReverseRange>& GetReverseRanges() const noexcept { return m_reverse; }
    std::int32_t GetForwardCount() const noexcept { return m_forwardCount; }
    std::int32_t GetReverseCount() const noexcept { return m_reverseCount; }
    bool IsEmpty() const noexcept { return m_forward.empty(); }

private:
    std::vector<CForwardRange> m_forward;
    std::vector<CReverseRange> m_reverse;
    std::int32_t m_forwardCount = 0;
    std::int32_t m_reverseCount = 0;
};

class IPdfCMap;

class QUILLON_API CUnicodeCMapObject final : public IUnicodeCMapObject {
public:
    // The widths of codes, one to four bytes.
    static constexpr int Widths = 4;

    // Decoded programs longer than this are damage: no ToUnicode CMap of a
    // real font comes near it.
    static constexpr std::int64_t MaxProgramBytes = 16 * 1024 * 1024;
    // The most codes one cidrange entry maps.
    static constexpr std::uint32_t MaxCIDRangeCodes = 0x10000;

    CUnicodeCMapObject() = default;
    // Over a stream, as Attach does.
    explicit CUnicodeCMapObject(AutoTypified::ITypifiedStream* stream);

    void Attach(AutoTypified::ITypifiedStream* stream) override;
    void AddCharMapping(std::uint32_t code, char16_t character, bool twoByte) override;
    char16_t CodeToChar(std::uint32_t code, bool twoByte) const override;
    bool TextToCode(int reserved, const Tsl::CUnicodeString& text, std::uint32_t& code,
                    bool& twoByte) const override;
    bool CharToCode(char16_t character, std::uint32_t& code, bool& twoByte) const override;
    void AddTextMapping(std::uint32_t code, const Tsl::CUnicodeString& text, bool twoByte) override;
    Tsl::CUnicodeString CodeToText(std::uint32_t code, bool twoByte) const override;
    bool IsVertical() const override { return m_vertical; }
    void SetVertical(bool vertical) override { m_vertical = vertical; }
    void Write() override;
    void Load() override;
    void GetCodeSets(Tsl::CDynamicBitSet& oneByteChars, Tsl::CDynamicBitSet& twoByteChars,
                     Tsl::CDynamicBitSet& oneByteTexts, Tsl::CDynamicBitSet& twoByteTexts) const override;
    TLookup Lookup(std::uint32_t code, std::int32_t byteCount, Tsl::CUnicodeString& text) const override;
    bool MapsNothing() const override;
    bool IsDamaged() const override { return m_damaged; }

    // The mappings of a program, of any width, the later replacing the
    // earlier: a text (an empty one: no character), the codes of a cid entry
    // (at most MaxCIDRangeCodes of them), the usecmap parent.
    void MapCode(std::uint32_t code, std::int32_t byteCount, const std::u16string& text);
    void MapCIDs(std::uint32_t low, std::uint32_t high, std::int32_t byteCount, std::uint32_t cid);
    // The predefined CMap of the name answers what the program does not; a
    // name of none is passed over.
    void SetParent(const Tsl::CString& name);

    bool IsLoaded() const noexcept { return m_loaded; }
    // Parses a CMap program in memory into the maps (Load without a stream).
    void LoadProgram(const std::uint8_t* bytes, std::size_t length);
    // The CMap program of every mapping held, as Write puts it in the stream.
    Tsl::CString BuildProgram() const;
    const CBijectionIntegerMap& GetCharMap(bool twoByte) const noexcept { return m_chars[twoByte ? 1 : 0]; }
    // Calls f(code, byteCount, character) for every code of one to four
    // bytes the program maps to a text: `character` is the text's one unit,
    // 0 for a text of more. Widths in ascending order, and in each the codes
    // of one unit, then those of longer texts, each in ascending order.
    template <class F> void ForEachTextCode(F&& f) const
    {
        for (int width = 0; width < Widths; ++width) {
            m_chars[width].ForEach(
                [&](std::uint32_t code, std::uint16_t value) { f(code, width + 1, static_cast<char16_t>(value)); });
            std::vector<std::uint32_t> codes;
            codes.reserve(m_codeToText[width].size());
            for (const auto& entry : m_codeToText[width])
                codes.push_back(entry.first);
            std::sort(codes.begin(), codes.end());
            for (std::uint32_t code : codes)
                f(code, width + 1, u'\0');
        }
    }

private:
    ~CUnicodeCMapObject() override;

    struct CTextHash {
        std::size_t operator()(const Tsl::CUnicodeString& text) const noexcept { return text.Hash(); }
    };

    // What the entries of one width (0 to 3) say of the code.
    TLookup LookupOwn(std::uint32_t code, int width, Tsl::CUnicodeString& text) const;
    void ForgetCode(std::uint32_t code, int width);

    Tsl::CPtr<AutoTypified::ITypifiedStream> m_stream;
    bool m_vertical = false;
    CBijectionIntegerMap m_chars[Widths];
    std::unordered_map<std::uint32_t, Tsl::CUnicodeString> m_codeToText[Widths];
    std::unordered_map<Tsl::CUnicodeString, std::uint32_t, CTextHash> m_textToCode[Widths];
    // Codes the program maps to no character.
    std::unordered_set<std::uint32_t> m_noCharacter[Widths];
    // The predefined CMap usecmap named; the process-wide cache keeps it.
    const IPdfCMap* m_parent = nullptr;
    bool m_loaded = false;
    bool m_damaged = false;
};

void RegisterUnicodeCMapClasses(Tsl::CRegistrationType type);

} // namespace Quillon
