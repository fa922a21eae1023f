// The translator over one of the fixed 256-entry code tables.
#pragma once

#include "Fonts/CodeTables.h"
#include "Fonts/PdfUnicodeTranslator.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace PdfFonts {

class CStandardCodePageUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // A null table is an internal error.
    explicit CStandardCodePageUnicodeTranslator(const std::uint16_t* table);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    // A text of one unit gives the lowest code whose entry holds it.
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;

private:
    ~CStandardCodePageUnicodeTranslator() override = default;

    std::array<std::uint16_t, 256> m_table{};
    std::unordered_map<std::uint16_t, std::uint8_t> m_reverse;
};

} // namespace PdfFonts
