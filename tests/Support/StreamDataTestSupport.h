// The whole data of an object's stream, read at the level it stands at.
#pragma once

#include "Objects/PdfObjectStream.h"

#include <cstdint>
#include <string>

namespace QuillonTest {

// All the stream's bytes at its present level, read in as few calls as it
// allows; "short read" when it gives fewer than its length.
inline std::string ReadStreamData(Quillon::CPdfObjectStream& stream)
{
    std::string data(static_cast<std::size_t>(stream.GetLength()), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const std::int32_t read = stream.Read(static_cast<std::int64_t>(got), data.data() + got,
                                              static_cast<std::int32_t>(data.size() - got));
        if (read <= 0)
            return "short read";
        got += static_cast<std::size_t>(read);
    }
    return data;
}

} // namespace QuillonTest
