#include "FontServices.h"
#include "FreeTypeFont.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace Typeloom {
namespace {

// The bytes of a file, read at the size it has when opened in one call (and on to its end
// should it have grown since); false when it cannot be read or holds more than a font
// program may.
bool ReadFile(const std::string& path, Tsl::CArray<unsigned char>& data)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    struct stat status = {};
    const std::size_t expected =
        fstat(fileno(file.get()), &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    if (expected > MaxFontProgramSize)
        return false;
    data.SetSize(expected);
    std::size_t size = expected > 0 ? std::fread(data.GetData(), 1, expected, file.get()) : 0;
    unsigned char buffer[65536];
    std::size_t got = 0;
    while (size == data.GetSize() && (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (size + got > MaxFontProgramSize)
            return false;
        data.SetSize(size + got);
        std::copy(buffer, buffer + got, data.GetData() + size);
        size += got;
    }
    if (std::ferror(file.get()) != 0)
        return false;
    data.SetSize(size);
    return true;
}

} // namespace

Tsl::CPtr<Fonts::IFont> OpenFontFile(const std::string& path, const std::string& metricsPath)
{
    Tsl::CArray<unsigned char> data;
    if (!ReadFile(path, data))
        Tsl::GenerateCheck(Tsl::ERR_FILE, Tsl::CUnicodeString(std::u16string(path.begin(), path.end())));
    Tsl::CArray<unsigned char> metrics;
    if (!metricsPath.empty() && !ReadFile(metricsPath, metrics))
        metrics.SetSize(0);
    return Tsl::CPtr<Fonts::IFont>(CFreeTypeFont::Open(std::move(data), metrics, false).Get());
}

} // namespace Typeloom
