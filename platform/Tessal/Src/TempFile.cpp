/*
 * Creates files with random names in the temporary folder and deletes them by name. New and Open
 * share one creation routine, which draws a name, asks the system to create it exclusively and
 * draws again on a clash. They differ in what becomes of the open descriptor: New closes it, Open
 * hands it to the caller's file object. Neither arranges for the file to be deleted later.
 */
#include "Tsl/TempFile.h"

#include "Tsl/Exception.h"
#include "Tsl/Random.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace Tsl::TempFile {
namespace {

constexpr const char* DEFAULT_FOLDER = "/tmp";
// Read and write for the owner only; the process umask can take bits away but not add them.
constexpr mode_t TEMP_FILE_MODE = 0600;
// Name clashes need 64 random bits to repeat; a few retries are plenty.
constexpr int MAX_ATTEMPTS = 64;
// Four bits a digit, so 16 digits use up the whole 64-bit value.
constexpr int RANDOM_HEX_DIGITS = 16;

std::uint64_t RandomBits()
{
    std::uint64_t value = 0;
    GetSystemRandomBytes(&value, sizeof value);
    return value;
}

// A slash would put the file into another folder, and a zero character would cut the path short at
// c_str(). An empty part passes.
bool IsPlainName(const CUnicodeString& part)
{
    for (std::size_t i = 0; i < part.GetLength(); ++i)
        if (part[i] == u'/' || part[i] == u'\0')
            return false;
    return true;
}

std::string MakeName(const std::string& folder, const std::string& prefix, const std::string& extension)
{
    static const char HEX_DIGITS[] = "0123456789abcdef";
    std::uint64_t bits = RandomBits();
    std::string name = folder;
    if (name.empty() || name.back() != '/')
        name += '/';
    name += prefix;
    // Lowest four bits first: a value of 0x1F begins "f1" and goes on with zeros.
    for (int i = 0; i < RANDOM_HEX_DIGITS; ++i, bits >>= 4)
        name += HEX_DIGITS[bits & 0xF];
    if (!extension.empty()) {
        name += '.';
        name += extension;
    }
    return name;
}

// Creates the file and returns its open descriptor and its name.
int CreateNew(const CUnicodeString& prefix, const CUnicodeString& extension, CUnicodeString& name)
{
    if (!IsPlainName(prefix) || !IsPlainName(extension))
        TSL_INTERNAL_ERROR();
    CUnicodeString folder = GetFolder();
    std::string folderPath = folder.ToUtf8();
    std::string prefixText = prefix.ToUtf8();
    std::string extensionText = extension.ToUtf8();
    int error = EEXIST;
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        std::string path = MakeName(folderPath, prefixText, extensionText);
        // O_EXCL makes the check and the creation one step: an existing name, even a symbolic
        // link, fails with EEXIST instead of being opened.
        int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, TEMP_FILE_MODE);
        if (descriptor >= 0) {
            name = CUnicodeString::FromUtf8(path);
            return descriptor;
        }
        error = errno;
        // Only a clash or an interrupted call is worth another name; a missing folder or denied
        // access would fail the same way each time. The last error is the one reported.
        if (error != EEXIST && error != EINTR)
            break;
    }
    GenerateFileError(folder, error);
}

} // namespace

CUnicodeString GetFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An unset or empty variable leads to the default folder.
    if (folder && *folder) {
        // A name that does not survive the trip through UTF-16 could not be
        // opened again by its Unicode name.
        CUnicodeString name = CUnicodeString::FromUtf8(folder);
        if (name.ToUtf8() == folder)
            return name;
    }
    return CUnicodeString::FromAscii(DEFAULT_FOLDER);
}

CUnicodeString New(const CUnicodeString& prefix, const CUnicodeString& extension)
{
    CUnicodeString name;
    int descriptor = CreateNew(prefix, extension, name);
    ::close(descriptor);
    return name;
}

CUnicodeString Open(CFile& file, const CUnicodeString& prefix, const CUnicodeString& extension)
{
    CUnicodeString name;
    int descriptor = CreateNew(prefix, extension, name);
    file.Attach(descriptor, name);
    return name;
}

bool Delete(const CUnicodeString& name) noexcept
{
    try {
        std::string path = name.ToUtf8();
        // False covers a file that is already gone as well as a failed conversion of the name,
        // which must not escape a noexcept function.
        return !path.empty() && ::unlink(path.c_str()) == 0;
    } catch (...) {
        return false;
    }
}

} // namespace Tsl::TempFile
