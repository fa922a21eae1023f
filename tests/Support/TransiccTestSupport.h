// Little CMS's calculator, transicc (liblcms2-utils), as an outside oracle
// of colour conversions.
#pragma once

#include "ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace TransiccTest {

// Puts colours through an external program run by a shell, with a scratch file as its input, and
// parses what it prints. Its checks are non-fatal, so a failed run still returns whatever was
// parsed.
inline const char* const TransiccPath = "/usr/bin/transicc";

// transicc's answers (0..255 per channel, unrounded), one line of numbers per
// input line.
inline std::vector<std::vector<double>> RunTransicc(const std::string& input, const std::string& output,
                                             const std::vector<std::vector<double>>& colours)
{
    // The process id keeps test processes running side by side from overwriting each other's
    // input.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quillon-transicc-" + std::to_string(getpid()) + ".txt");
    {
        // The inner block closes the stream, which flushes the colours before the shell reads the
        // file.
        std::ofstream out(file);
        out.precision(10);
        for (const std::vector<double>& colour : colours) {
            for (double value : colour)
                out << value << ' ';
            out << '\n';
        }
    }
    const std::string command = std::string(TransiccPath) + " -n -t1 '-i" + input + "' '-o" + output + "' < '" +
                                file.string() + "' 2>/dev/null";
    const ProcessTest::TRun run = ProcessTest::Run({"/bin/sh", "-c", command}, 30);
    std::filesystem::remove(file);
    EXPECT_EQ(run.exitCode, 0) << command;
    std::vector<std::vector<double>> answers;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream numbers(line);
        std::vector<double> answer;
        double value = 0;
        // Slight overshoots are clamped: 255.02 becomes 255 and -0.3 becomes 0.
        while (numbers >> value)
            answer.push_back(std::min(std::max(value, 0.0), 255.0));
        // Blank lines are skipped, since they would upset the count compared below.
        if (!answer.empty())
            answers.push_back(answer);
    }
    EXPECT_EQ(answers.size(), colours.size()) << run.out;
    return answers;
}

} // namespace TransiccTest
