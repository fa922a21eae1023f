// Running the library's own stages over test input.
#pragma once

#include "../Support/StreamTestSupport.h"
#include "Image/ReadImageStream.h"
#include "Base/QuillonMessages.h"

#include <functional>
#include <string>

namespace FilterTest {

using namespace StreamTest;

using StageFactory = std::function<Image::CReadImageStreamPtr(Image::CReadImageStream* source)>;

template <class TStage> StageFactory Factory()
{
    return [](Image::CReadImageStream* source) { return Image::CReadImageStreamPtr(new TStage(source)); };
}

inline const std::string InvalidFile = Quillon::ERR_QUILLON_INVALID_FILE.GetId();

// One table row: input, the bytes delivered, and whether a file error follows
// them.
struct CStageCase {
    std::string input;
    std::string output;
    bool damaged = false;
};

// Runs every case with the source handing out 1 byte or everything per read,
// and the caller asking for 1, 3 or 4096 bytes per read.
inline void RunCases(const StageFactory& factory, const std::vector<CStageCase>& cases)
{
    for (const CStageCase& c : cases) {
        for (int sourceChunk : {1, INT_MAX}) {
            for (int chunk : {1, 3, 4096}) {
                Image::CReadImageStreamPtr stage = factory(MakeSource(ToBytes(c.input), sourceChunk).Get());
                CReadOutcome outcome = ReadUntilError(*stage, chunk);
                EXPECT_EQ(ToText(outcome.bytes), c.output)
                    << "input '" << c.input << "' " << sourceChunk << "/" << chunk;
                EXPECT_EQ(outcome.error, c.damaged ? InvalidFile : "") << "input '" << c.input << "'";
                if (!c.damaged) {
                    unsigned char byte;
                    EXPECT_EQ(stage->Read(&byte, 1), 0) << "input '" << c.input << "'";
                }
            }
        }
    }
}

// Reset in the middle, then everything: the whole output once.
inline void ExpectResetRestarts(const StageFactory& factory, const std::string& input, const std::string& output)
{
    Image::CReadImageStreamPtr source = MakeSource(ToBytes(input), 2);
    Image::CReadImageStreamPtr stage = factory(source.Get());
    Bytes half(output.size() / 2 + 1);
    EXPECT_GT(stage->Read(half.data(), static_cast<int>(half.size())), 0);
    stage->Reset();
    EXPECT_EQ(static_cast<CBytesSource*>(source.Get())->GetResets(), 1);
    EXPECT_EQ(ToText(ReadAll(*stage, 5)), output);
    stage->Reset();
    EXPECT_EQ(stage->Skip(2), 2);
    EXPECT_EQ(ToText(ReadAll(*stage, 5)), output.substr(2));
}

} // namespace FilterTest
