// Sources, readers and error checks shared by the stream tests.
#pragma once

#include "Image/ReadImageStream.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <sys/wait.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace StreamTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline std::string ToText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A source over bytes that delivers at most `maxChunk` bytes per Read, as a
// decoder below a stage may, and counts its resets.
class CBytesSource : public Image::CReadImageStream {
public:
    explicit CBytesSource(Bytes bytes, int maxChunk = INT_MAX) : m_bytes(std::move(bytes)), m_maxChunk(maxChunk) {}

    void Reset() override
    {
        m_position = 0;
        ++m_resets;
    }
    int Read(void* buffer, int count) override
    {
        if (buffer == nullptr && count > 0) {
            ADD_FAILURE() << "a stage read its source into no buffer";
            return 0;
        }
        std::size_t n = std::min(
            {static_cast<std::size_t>(count), static_cast<std::size_t>(m_maxChunk), m_bytes.size() - m_position});
        if (n > 0)
            std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return static_cast<int>(n);
    }
    int Skip(int count) override { return Image::SkipByReading(*this, count); }
    Tsl::CUnicodeString Name() const override { return u"test source"; }

    int GetResets() const { return m_resets; }

private:
    Bytes m_bytes;
    int m_maxChunk;
    std::size_t m_position = 0;
    int m_resets = 0;
};

inline Image::CReadImageStreamPtr MakeSource(Bytes bytes, int maxChunk = INT_MAX)
{
    return Image::CReadImageStreamPtr(new CBytesSource(std::move(bytes), maxChunk));
}

// Everything the stream delivers, asking `chunk` bytes at a time.
inline Bytes ReadAll(Image::CReadImageStream& stream, int chunk = 65536)
{
    Bytes result;
    Bytes buffer(static_cast<std::size_t>(chunk));
    for (;;) {
        int got = stream.Read(buffer.data(), chunk);
        if (got == 0)
            break;
        EXPECT_GT(got, 0);
        EXPECT_LE(got, chunk);
        result.insert(result.end(), buffer.begin(), buffer.begin() + got);
    }
    return result;
}

// What a stream delivered before it raised a check error, and the error's
// identifier (empty when it ended normally).
struct CReadOutcome {
    Bytes bytes;
    std::string error;
};

inline CReadOutcome ReadUntilError(Image::CReadImageStream& stream, int chunk = 65536)
{
    CReadOutcome outcome;
    Bytes buffer(static_cast<std::size_t>(chunk));
    try {
        for (;;) {
            int got = stream.Read(buffer.data(), chunk);
            if (got == 0)
                break;
            outcome.bytes.insert(outcome.bytes.end(), buffer.begin(), buffer.begin() + got);
        }
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        if (!check) {
            ADD_FAILURE() << "not a check error";
            outcome.error = "?";
        } else {
            outcome.error = check->GetError().GetId();
        }
    }
    return outcome;
}

// The identifier of the check error that `f` raises, or "internal" for an
// internal error, or empty when it raises nothing.
template <class F> std::string ErrorOf(F&& f)
{
    try {
        f();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        if (dynamic_cast<Tsl::CInternalException*>(e))
            return "internal";
        if (auto* check = dynamic_cast<Tsl::CCheckException*>(e))
            return check->GetError().GetId();
        return "other";
    }
    return {};
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string TestData(const std::string& name)
{
    return std::string(QUILLON_TEST_DATA_DIR) + "/" + name;
}

// Runs a command and returns what it writes to its standard output; a
// command that fails or is missing fails the test.
inline Bytes RunCommand(const std::string& command)
{
    Bytes output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.insert(output.end(), buffer, buffer + got);
    int status = pclose(pipe);
    // The shell's status for a program it does not find.
    constexpr int NotFound = 127;
    if (WIFEXITED(status) && WEXITSTATUS(status) == NotFound) {
        ADD_FAILURE() << command.substr(0, command.find(' '))
                      << " is not installed (scripts/packages.sh installs the programs the tests call)";
        return output;
    }
    EXPECT_EQ(status, 0) << command;
    return output;
}

} // namespace StreamTest
