// Encoders of test data for the decode chain: Flate through the library's own
// encoder, ASCII hexadecimal, the PNG predictor Up, and Flate data damaged at
// a known place.
#pragma once

#include "Streams/ReadImageStreamCreator.h"
#include "StreamTestSupport.h"

#include <algorithm>
#include <string>

namespace EncodeTest {

inline std::string Flate(const std::string& data)
{
    Tsl::CPtr<Quillon::CZipEncoderCreator> creator(new Quillon::CZipEncoderCreator());
    return StreamTest::ToText(
        StreamTest::ReadAll(*creator->CreateStream(StreamTest::MakeSource(StreamTest::ToBytes(data)).Get())));
}

// The bytes as ASCIIHexDecode reads them, without the end marker.
inline std::string AsciiHex(const std::string& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : data) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Rows of `columns` bytes, each written with the PNG predictor Up.
inline std::string PngUp(const std::string& data, std::size_t columns)
{
    std::string text;
    std::string previous(columns, '\0');
    for (std::size_t at = 0; at < data.size(); at += columns) {
        text += '\x02';
        for (std::size_t i = 0; i < columns; ++i)
            text += static_cast<char>(data[at + i] - previous[i]);
        previous = data.substr(at, columns);
    }
    return text;
}

// Zlib data of stored blocks holding the bytes, followed by a block of the
// reserved type, which no decoder accepts: the damage comes right after the
// bytes.
inline std::string StoredThenDamaged(const std::string& data)
{
    constexpr std::size_t MaxStored = 65535;
    std::string text = "\x78\x01";
    for (std::size_t at = 0; at < data.size(); at += MaxStored) {
        const std::size_t length = std::min(MaxStored, data.size() - at);
        text += '\0';
        text += static_cast<char>(length & 0xFF);
        text += static_cast<char>(length >> 8);
        text += static_cast<char>(~length & 0xFF);
        text += static_cast<char>((~length >> 8) & 0xFF);
        text += data.substr(at, length);
    }
    return text + "\x07garbage";
}

// Lines of content-stream text.
inline std::string Sample(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i)
        text += "q " + std::to_string(i * 7919 % 1000) + " 0 0 1 re f Q\n";
    text.resize(length);
    return text;
}

} // namespace EncodeTest
