// The predictor stages that undo the prediction of Flate and LZW data: the PNG
// predictors (a tag byte before each row chooses the row's filter) and TIFF
// predictor 2 (each component adds the one of the pixel before it).
//
// Both decode as the bytes arrive, so that a source that delivers any count
// per read, however small, and a caller that asks for any count, however
// small, get the same bytes; a last row that the data cuts short is delivered
// as far as it goes, with a warning (the PNG stage) that the host may turn
// into ERR_QUILLON_BAD_STREAM. The row buffers grow with the data, never ahead of it to
// the row length a file declares.
#pragma once

#include "FilterStage.h"
#include "Quillon/PdfWarningCallback.h"

#include <cstdint>
#include <vector>

namespace Quillon {

// Predictor values of the PNG stage, and limits of the decode parameters
// that the stages accept.
constexpr int FirstPngPredictor = 10;
constexpr int LastPngPredictor = 15;
constexpr int MaxPredictorColors = 32;
constexpr std::int64_t MaxPredictorRowLength = 1 << 27;

constexpr bool IsValidPredictorBits(std::int64_t bits) noexcept
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// PNG predictors 10 to 15.
class CPdfPredictor final : public CFilterStage {
public:
    // predictor 10..15, colors 1..MaxPredictorColors, bits per component 1, 2,
    // 4, 8 or 16, columns at least 1 and rows of at most MaxPredictorRowLength
    // bytes; anything else is an internal error. A row cut short by the end
    // of the data goes to the callback (null for none).
    CPdfPredictor(Image::CReadImageStream* source, int predictor, int colors, int bitsPerComponent, int columns,
                  IPdfWarningCallback* callback = nullptr);

    void Reset() override;
    int Read(void* buffer, int count) override;
    Tsl::CUnicodeString Name() const override;

private:
    // Undoes the prediction of `count` bytes of the current row, from the
    // row position on.
    void DecodeSpan(const BYTE* in, int count);
    void GrowRows(int length);
    // The data ended inside a row after `produced` bytes of this Read.
    int EndInsideRow(int produced);

    Tsl::CPtr<IPdfWarningCallback> m_callback;
    int m_rowLength;
    int m_bytesPerPixel;
    // The row being decoded and the one before it; both grow as the data
    // arrives, the previous one filled with zeros before the first row.
    std::vector<BYTE> m_row;
    std::vector<BYTE> m_previous;
    // Position in the current row; -1 while its tag byte is still to come.
    int m_position = -1;
    int m_tag = 0;
    bool m_ended = false;
};

// TIFF predictor 2.
class CDiffPredictor final : public CFilterStage {
public:
    // The limits and the callback of CPdfPredictor.
    CDiffPredictor(Image::CReadImageStream* source, int columns, int colors, int bitsPerComponent,
                   IPdfWarningCallback* callback = nullptr);

    void Reset() override;
    int Read(void* buffer, int count) override;
    Tsl::CUnicodeString Name() const override;

private:
    // Decodes the next span of input into the decoded bytes.
    void DecodeNextSpan();
    void DecodeBytes(const BYTE* in, int count);
    void DecodeWords(const BYTE* in, int count);
    void DecodePackedBytes(const BYTE* in, int count);
    void StartRow() noexcept;

    Tsl::CPtr<IPdfWarningCallback> m_callback;
    int m_colors;
    int m_bitsPerComponent;
    int m_rowLength;
    int m_componentsPerRow;

    // Where the next input byte stands in its row, which colour its next
    // component has and how many components of the row came before it.
    int m_position = 0;
    int m_color = 0;
    int m_component = 0;
    // The last value of each colour in the row.
    std::uint16_t m_last[MaxPredictorColors] = {};
    // The first byte of a 16-bit component whose second byte is still to come.
    bool m_haveHighByte = false;
    BYTE m_highByte = 0;

    std::vector<BYTE> m_decoded;
    int m_decodedIndex = 0;
    int m_decodedCount = 0;
    bool m_ended = false;
    // The data ended after part of a row.
    bool m_endedInsideRow = false;
};

} // namespace Quillon
