// Damaged copies of a good text for robustness tests: a few bytes replaced by
// characters that matter to the syntax, and every fifth copy cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QuillonTest {

inline std::vector<std::string> DamagedCopies(const std::string& good, const std::string& replacements,
                                              std::uint32_t seed, int count)
{
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<std::string> copies;
    for (int round = 0; round < count; ++round) {
        std::string text = good;
        for (int change = 0; change < 1 + round % 4; ++change)
            text[next() % text.size()] = replacements[next() % replacements.size()];
        if (round % 5 == 0)
            text.resize(next() % text.size());
        copies.push_back(text);
    }
    return copies;
}

} // namespace QuillonTest
