// The common part of the library's own decoding and encoding stages: block
// input from the source, Skip through Read, an empty name, and damage that is
// reported only after the bytes decoded before it have been delivered.
#pragma once

#include "Base/QuillonMessages.h"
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
    // error with the next Read; with nothing produced it comes now. The
    // file error carries the text of MSG_QUILLON_GENERAL_ERROR, any other
    // error no parameters.
    int ReportDamage(int produced, const Tsl::CError& error = ERR_QUILLON_INVALID_FILE);

    CFilterInput m_input;

private:
    [[noreturn]] static void RaiseDamage(const Tsl::CError& error);

    // The error of damaged data; null while the data is sound.
    const Tsl::CError* m_damage = nullptr;
};

} // namespace Quillon
