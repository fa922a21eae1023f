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

// xmllint's verdict on the bytes: empty when they are well-formed XML, else
// what it says. The test fails when xmllint is not installed.
inline std::string XmlLint(const std::string& bytes)
{
    const std::string xmllint = RoundTrip::FindProgram("xmllint");
    if (xmllint.empty())
        return "xmllint is not installed (Debian package libxml2-utils)";
    static int counter = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quillon-xml-" + std::to_string(getpid()) + "-" +
                                        std::to_string(counter++) + ".xml");
    std::ofstream(path, std::ios::binary) << bytes;
    const ProcessTest::TRun run = ProcessTest::Run({xmllint, "--noout", path.string()}, 60);
    std::error_code error;
    std::filesystem::remove(path, error);
    return run.exitCode == 0 ? std::string() : "xmllint: " + run.err + run.out;
}

} // namespace XmlTest
