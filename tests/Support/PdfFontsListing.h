// The listing pdffonts prints: one row of words per font, after the line of
// dashes under its header.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace QuillonTest {

inline std::vector<std::vector<std::string>> PdfFontsRows(const std::string& out)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    std::string line;
    bool body = false;
    while (std::getline(lines, line)) {
        if (line.rfind("----", 0) == 0) {
            body = true;
            continue;
        }
        if (!body)
            continue;
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;)
            tokens.push_back(word);
        rows.push_back(tokens);
    }
    return rows;
}

} // namespace QuillonTest
