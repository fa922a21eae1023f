// An installed font program opened through the font services; null when the file is
// missing, so that a test can skip with a message. And what outside programs say of an
// installed font: its file (fontconfig), HarfBuzz's glyphs of a text in it (hb-shape), and
// the Python that reads font programs with fontTools, for what a test expects of them.
#pragma once

#include "Fonts/IFontServices.h"
#include "RoundTripSupport.h"
#include "Tsl/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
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

// HarfBuzz's glyphs of a text in a program by cluster, from hb-shape: each cluster's first
// character (counted in characters) and the glyphs shaped for it in the text's context;
// shaped from the top down when vertical.
inline std::map<int, std::set<int>> HarfBuzzClusters(const std::string& program, const std::u16string& text,
                                                     bool vertical = false)
{
    static const std::string hbShape = RoundTrip::FindProgram("hb-shape");
    const RoundTrip::TToolRun shaped = RoundTrip::RunTool(
        {RoundTrip::RequiredProgram(hbShape, "hb-shape"), "--output-format=json", "--no-glyph-names", "--no-positions",
         "--cluster-level=1", vertical ? "--direction=ttb" : "--direction=auto", program,
         "--text=" + Tsl::CUnicodeString(text).ToUtf8()},
        30.0);
    // Items {"g":GLYPH,"cl":CLUSTER} of its JSON output.
    std::map<int, std::set<int>> clusters;
    const std::string& out = shaped.out;
    for (std::size_t at = out.find("{\"g\":"); at != std::string::npos; at = out.find("{\"g\":", at + 1)) {
        const std::size_t cluster = out.find("\"cl\":", at);
        if (cluster == std::string::npos)
            break;
        clusters[std::atoi(out.c_str() + cluster + 5)].insert(std::atoi(out.c_str() + at + 5));
    }
    return clusters;
}

// The file of the installed font of a PostScript name, as fontconfig lists it; empty when
// none is listed.
inline std::string InstalledFontFile(const std::string& postScriptName)
{
    static const std::string fcList = RoundTrip::FindProgram("fc-list");
    const RoundTrip::TToolRun listed = RoundTrip::RunTool(
        {RoundTrip::RequiredProgram(fcList, "fc-list"), ":postscriptname=" + postScriptName, "file"}, 30.0);
    const std::size_t end = listed.out.find(':');
    return end == std::string::npos ? std::string() : listed.out.substr(0, end);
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
