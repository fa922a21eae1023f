// The common part of the library's own decoding and encoding stages: block
// input from the source, Skip through Read, an empty name, and damage that is
// reported only after the bytes decoded before it have been delivered.
#pragma once

#include "FilterInput.h"
#include "Image/ReadImageStream.h"

namespace Quillon {

class CFilterStage : public Image::CReadImageStream {
public:
    int Skip(int count) override;
    Tsl::CUnicodeString Name() const override;

protected:
    CFilterStage(Image::CReadImageStream* source, int blockSize) : m_input(source, blockSize) {}

    // For Reset: the source and the input start again, the damage is forgotten.
    void ResetInput();
    // The start of every Read: a negative count, or a null buffer for a
    // positive one, is an internal error; false for a count of 0; the file
    // error once the data has proved damaged.
    bool BeginRead(const void* buffer, int count) const;
    // The data is damaged: `produced` bytes of this Read come first, the
    // file error with the next Read; with nothing produced it comes now.
    int ReportDamage(int produced);

    CFilterInput m_input;

private:
    bool m_damaged = false;
};

} // namespace Quillon
