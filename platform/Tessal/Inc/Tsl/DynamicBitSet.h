// A bit set that grows to hold the highest bit it is given; new words are zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tsl {

class CDynamicBitSet {
public:
    // Bits the set holds now (a multiple of 64).
    std::size_t GetSize() const noexcept { return m_words.size() * WordBits; }
    void Set(std::size_t index)
    {
        if (index / WordBits >= m_words.size())
            m_words.resize(index / WordBits + 1, 0);
        m_words[index / WordBits] |= Word{1} << (index % WordBits);
    }
    void Clear(std::size_t index) noexcept
    {
        if (index / WordBits < m_words.size())
            m_words[index / WordBits] &= ~(Word{1} << (index % WordBits));
    }
    // A bit beyond the size is clear.
    bool Test(std::size_t index) const noexcept
    {
        return index / WordBits < m_words.size() && (m_words[index / WordBits] >> (index % WordBits) & 1) != 0;
    }
    std::size_t CountSet() const noexcept
    {
        std::size_t count = 0;
        for (Word word : m_words)
            count += static_cast<std::size_t>(__builtin_popcountll(word));
        return count;
    }
    void ClearAll() noexcept { m_words.clear(); }

private:
    using Word = std::uint64_t;
    static constexpr std::size_t WordBits = 64;
    std::vector<Word> m_words;
};

} // namespace Tsl
