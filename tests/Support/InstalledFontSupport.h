// An installed font program opened through the font services; null when the file is
// missing, so that a test can skip with a message. And the Python that reads font
// programs with fontTools, for what a test expects of them.
#pragma once

#include "Fonts/IFontServices.h"
#include "RoundTripSupport.h"
#include "Tsl/Registry.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace FontTest {

inline Tsl::CPtr<Fonts::IFont> OpenInstalledFont(const char* path)
{
    if (!std::filesystem::exists(path))
        return nullptr;
    Tsl::CPtr<Fonts::IFontServices> services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Tsl::CPtr<Fonts::IFont> font;
    services->GetFontLoader()->LoadFontFile(font, Tsl::CString(path), 0);
    return font;
}

// A font program held in memory (a written subset), opened by the font services; null when
// they cannot read it.
inline Tsl::CPtr<Fonts::IFont> LoadFontProgram(const std::string& program)
{
    Tsl::CPtr<Fonts::IFontServices> services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Tsl::CArray<unsigned char> bytes;
    bytes.Append(reinterpret_cast<const unsigned char*>(program.data()), program.size());
    Tsl::CPtr<Fonts::IFont> font;
    services->GetFontLoader()->LoadFont(font, bytes, Tsl::CUnicodeString(u"program"), 0);
    return font;
}

// The Python that has fontTools (python3-fonttools); empty, with a failure, when none has it.
inline std::string FontToolsPython()
{
    for (const std::string& candidate : {RoundTrip::FindProgram("python3"), std::string("/usr/bin/python3")}) {
        if (!candidate.empty() &&
            RoundTrip::RunTool({candidate, "-c", "import fontTools.fontBuilder"}, 60.0).exitCode == 0)
            return candidate;
    }
    ADD_FAILURE() << "no python3 has fontTools (python3-fonttools)";
    return {};
}

} // namespace FontTest
