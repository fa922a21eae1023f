// XML documents written into memory in a test, and the XML parser's verdict
// on what they hold.
#pragma once

#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"
#include "Xml/XmlDocument.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace XmlTest {

inline Tsl::CPtr<Tsl::CMemoryFile> NewMemoryFile()
{
    return Tsl::CPtr<Tsl::CMemoryFile>(new Tsl::CMemoryFile());
}

// Closes the document and answers the bytes it wrote.
inline std::string CloseAndRead(ExportUtils::CMarkupedTextDocument& document)
{
    Tsl::CPtr<Tsl::CBaseFile> file = document.Close();
    if (!file)
        return {};
    const auto& memory = *Tsl::CheckedCast<Tsl::CMemoryFile>(file.Get());
    return std::string(reinterpret_cast<const char*>(memory.GetData()), static_cast<std::size_t>(memory.GetLength()));
}

// xmllint run over the bytes with the options, the test failing when xmllint
// is not installed.
inline ProcessTest::TRun RunXmlLint(const std::string& bytes, const std::vector<std::string>& options)
{
    const std::string xmllint = RoundTrip::FindProgram("xmllint");
    if (xmllint.empty()) {
        ProcessTest::TRun missing;
        missing.exitCode = -1;
        missing.err = "xmllint is not installed (Debian package libxml2-utils)";
        return missing;
    }
    static int counter = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quillon-xml-" + std::to_string(getpid()) + "-" +
                                        std::to_string(counter++) + ".xml");
    std::ofstream(path, std::ios::binary) << bytes;
    std::vector<std::string> arguments{xmllint};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(path.string());
    const ProcessTest::TRun run = ProcessTest::Run(arguments, 60);
    std::error_code error;
    std::filesystem::remove(path, error);
    return run;
}

// xmllint's verdict on the bytes: empty when they are well-formed XML, else
// what it says.
inline std::string XmlLint(const std::string& bytes)
{
    const ProcessTest::TRun run = RunXmlLint(bytes, {"--noout"});
    return run.exitCode == 0 ? std::string() : "xmllint: " + run.err + run.out;
}

// The document as libxml2 reads it, written out again in UTF-8; empty, with
// a test failure, when xmllint does not read it.
inline std::string XmlLintAsUtf8(const std::string& bytes)
{
    const ProcessTest::TRun run = RunXmlLint(bytes, {"--encode", "UTF-8"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.exitCode == 0 ? run.out : std::string();
}

} // namespace XmlTest
