/*
 * Undoes row prediction in a pull chain: a caller's Read takes raw bytes from the source through
 * m_input, adds back the predicted values and hands out the result. CPdfPredictor decodes straight
 * into its current row and copies from there, keeping the row before it as reference.
 * CDiffPredictor decodes a whole input span into m_decoded and serves Reads from that until it is
 * used up. Both keep their place within a row in members, so a row may be spread over many spans
 * and Reads, and Reset must clear that place before the source is read again from its start.
 */
#include "PredictorReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Quillon {
namespace {

constexpr int InputBlockSize = 65536;

// Row tags of the PNG predictors; a tag of 128 or more ends the data.
constexpr int PngNone = 0;
constexpr int PngSub = 1;
constexpr int PngUp = 2;
constexpr int PngAverage = 3;
constexpr int PngPaeth = 4;
constexpr int FirstEndTag = 128;

// Bytes per row; the parameters must be valid.
int RowLength(int colors, int bitsPerComponent, int columns)
{
    // The checks come before the arithmetic, which is done in 64 bits because the product can
    // exceed an int. The length rounds up to whole bytes: 3 colors of 4 bits in 5 columns are 60
    // bits, so 8 bytes.
    TSL_CHECK_INTERNAL(colors >= 1 && colors <= MaxPredictorColors);
    TSL_CHECK_INTERNAL(IsValidPredictorBits(bitsPerComponent));
    TSL_CHECK_INTERNAL(columns >= 1);
    std::int64_t bits = std::int64_t{colors} * bitsPerComponent * columns;
    std::int64_t length = (bits + 7) / 8;
    TSL_CHECK_INTERNAL(length <= MaxPredictorRowLength);
    return static_cast<int>(length);
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c, with ties
// going to a, then b. For a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0,
// and c is returned. The estimate can be negative or above 255, hence the int arithmetic.
BYTE Paeth(int a, int b, int c) noexcept
{
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return static_cast<BYTE>(a);
    return static_cast<BYTE>(pb <= pc ? b : c);
}

// Data that ends inside a row is only short, as when a writer leaves out the
// zeros at the end of an image: what came is delivered, with a warning. False
// when the host takes the warning for an error.
bool AcceptShortRow(IPdfWarningCallback* callback)
{
    try {
        ReportWarning(callback, MSG_QUILLON_SHORT_PREDICTOR_ROW, ERR_QUILLON_BAD_STREAM);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
    return true;
}

} // namespace

// ---- PNG predictors

CPdfPredictor::CPdfPredictor(Image::CReadImageStream* source, int predictor, int colors, int bitsPerComponent,
                             int columns, IPdfWarningCallback* callback)
    : CFilterStage(source, InputBlockSize), m_callback(callback),
      m_rowLength(RowLength(colors, bitsPerComponent, columns)),
      m_bytesPerPixel((colors * bitsPerComponent + 7) / 8)
{
    // The value is only checked, not kept: 10 to 15 all decode alike, since each row's tag selects
    // the filter.
    TSL_CHECK_INTERNAL(predictor >= FirstPngPredictor && predictor <= LastPngPredictor);
}

void CPdfPredictor::Reset()
{
    ResetInput();
    // Emptying the rows, rather than keeping their bytes, makes GrowRows fill them with zeros
    // again, which the first row needs as its previous row.
    m_row.clear();
    m_previous.clear();
    m_position = -1;
    m_ended = false;
}

Tsl::CUnicodeString CPdfPredictor::Name() const
{
    return m_input.GetSource().Name();
}

// Makes both rows at least `length` bytes long, at least doubling them to keep the number of
// reallocations low, but not beyond the row length. Once a full row has been decoded both have
// their final size, so later rows return at once. Growth can move the buffers, so pointers into
// them must be taken afterwards.
void CPdfPredictor::GrowRows(int length)
{
    if (static_cast<int>(m_row.size()) >= length && static_cast<int>(m_previous.size()) >= length)
        return;
    std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(m_rowLength),
                                             std::max<std::size_t>(static_cast<std::size_t>(length), 2 * m_row.size()));
    if (m_row.size() < size)
        m_row.resize(size, 0);
    if (m_previous.size() < size)
        m_previous.resize(size, 0);
}

void CPdfPredictor::DecodeSpan(const BYTE* in, int count)
{
    BYTE* row = m_row.data() + m_position;
    const BYTE* previous = m_previous.data() + m_position;
    const int bpp = m_bytesPerPixel;
    // Bytes of the row's first pixel have no left neighbours.
    const int first = std::clamp(bpp - m_position, 0, count);
    switch (m_tag) {
    case PngNone:
        std::memcpy(row, in, static_cast<std::size_t>(count));
        break;
    case PngSub:
        for (int i = 0; i < first; ++i)
            row[i] = in[i];
        for (int i = first; i < count; ++i)
            row[i] = static_cast<BYTE>(in[i] + row[i - bpp]);
        break;
    case PngUp:
        for (int i = 0; i < count; ++i)
            row[i] = static_cast<BYTE>(in[i] + previous[i]);
        break;
    case PngAverage:
        for (int i = 0; i < first; ++i)
            row[i] = static_cast<BYTE>(in[i] + previous[i] / 2);
        // The sum is formed as an int before halving, so it keeps its ninth bit: 200 and 100 give
        // 150.
        for (int i = first; i < count; ++i)
            row[i] = static_cast<BYTE>(in[i] + (row[i - bpp] + previous[i]) / 2);
        break;
    case PngPaeth:
        // With left and upper left both zero, Paeth yields the byte above, so adding that directly
        // is enough.
        for (int i = 0; i < first; ++i)
            row[i] = static_cast<BYTE>(in[i] + previous[i]);
        for (int i = first; i < count; ++i)
            row[i] = static_cast<BYTE>(in[i] + Paeth(row[i - bpp], previous[i], previous[i - bpp]));
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
}

int CPdfPredictor::Read(void* buffer, int count)
{
    if (!BeginRead(buffer, count))
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    int produced = 0;
    while (produced < count && !m_ended) {
        if (m_position < 0) {
            // Data that ends between rows is a normal end without a warning. Data that ends right
            // after a tag byte is already inside a row and goes to EndInsideRow.
            if (!m_input.HasByte()) {
                m_ended = true;
                break;
            }
            int tag = m_input.TakeByte();
            if (tag >= FirstEndTag) {
                m_ended = true;
                break;
            }
            // Tags 5 to 127 select no filter, so the row cannot be decoded; the bytes produced so
            // far are passed along with the report.
            if (tag > PngPaeth)
                return ReportDamage(produced);
            m_tag = tag;
            m_position = 0;
        }
        int available = 0;
        const BYTE* in = m_input.GetSpan(available);
        if (available == 0)
            return EndInsideRow(produced);
        // The span stops at the end of the input at hand, of the row or of the caller's buffer,
        // whichever is nearest. All three are above zero here, so each pass makes progress.
        int n = std::min({available, m_rowLength - m_position, count - produced});
        GrowRows(m_position + n);
        DecodeSpan(in, n);
        std::memcpy(out + produced, m_row.data() + m_position, static_cast<std::size_t>(n));
        m_input.Advance(n);
        produced += n;
        m_position += n;
        if (m_position == m_rowLength) {
            // The finished row becomes the reference for the next one without copying. The old
            // bytes now in m_row do no harm, as each position is written before it is read as a
            // left neighbour.
            std::swap(m_row, m_previous);
            m_position = -1;
        }
    }
    return produced;
}

int CPdfPredictor::EndInsideRow(int produced)
{
    // The row was delivered as far as it went.
    m_ended = true;
    return AcceptShortRow(m_callback.Get()) ? produced : ReportDamage(produced, ERR_QUILLON_BAD_STREAM);
}

// ---- TIFF predictor 2

CDiffPredictor::CDiffPredictor(Image::CReadImageStream* source, int columns, int colors, int bitsPerComponent,
                               IPdfWarningCallback* callback)
    : CFilterStage(source, InputBlockSize), m_callback(callback), m_colors(colors),
      m_bitsPerComponent(bitsPerComponent), m_rowLength(RowLength(colors, bitsPerComponent, columns)),
      m_componentsPerRow(colors * columns), m_decoded(static_cast<std::size_t>(InputBlockSize) + 1)
{
}

// m_last needs no clearing: the first m_colors components of a row are stored there without adding
// to it. A pending high byte needs none either, since 16-bit rows have an even length.
void CDiffPredictor::StartRow() noexcept
{
    m_position = 0;
    m_color = 0;
    m_component = 0;
}

void CDiffPredictor::Reset()
{
    ResetInput();
    StartRow();
    m_haveHighByte = false;
    m_decodedIndex = m_decodedCount = 0;
    m_ended = false;
    m_endedInsideRow = false;
}

Tsl::CUnicodeString CDiffPredictor::Name() const
{
    return m_input.GetSource().Name();
}

void CDiffPredictor::DecodeBytes(const BYTE* in, int count)
{
    BYTE* out = m_decoded.data() + m_decodedCount;
    for (int i = 0; i < count; ++i) {
        BYTE value = in[i];
        // The first pixel is stored as it stands. After that the sum wraps at 8 bits: a last value
        // of 250 and an input of 10 give 4.
        if (m_component >= m_colors)
            value = static_cast<BYTE>(value + m_last[m_color]);
        m_last[m_color] = value;
        out[i] = value;
        if (++m_color == m_colors)
            m_color = 0;
        ++m_component;
    }
    m_decodedCount += count;
}

// Components are high byte first and are added as whole words, so that a carry reaches the high
// byte: 0x00FF plus 0x0001 gives 0x0100. A high byte at the end of the input waits in m_highByte
// for the next call, so the output may be one byte shorter or longer than the input.
void CDiffPredictor::DecodeWords(const BYTE* in, int count)
{
    BYTE* out = m_decoded.data() + m_decodedCount;
    int produced = 0;
    for (int i = 0; i < count; ++i) {
        if (!m_haveHighByte) {
            m_highByte = in[i];
            m_haveHighByte = true;
            continue;
        }
        m_haveHighByte = false;
        auto value = static_cast<std::uint16_t>(m_highByte << 8 | in[i]);
        if (m_component >= m_colors)
            value = static_cast<std::uint16_t>(value + m_last[m_color]);
        m_last[m_color] = value;
        out[produced++] = static_cast<BYTE>(value >> 8);
        out[produced++] = static_cast<BYTE>(value);
        if (++m_color == m_colors)
            m_color = 0;
        ++m_component;
    }
    m_decodedCount += produced;
}

void CDiffPredictor::DecodePackedBytes(const BYTE* in, int count)
{
    const int bits = m_bitsPerComponent;
    const int mask = (1 << bits) - 1;
    BYTE* out = m_decoded.data() + m_decodedCount;
    for (int i = 0; i < count; ++i) {
        int result = 0;
        // Components are taken from the high bits down and wrap at their own width: with 4 bits, 9
        // plus 8 gives 1. Rows start on a byte boundary, so no bit position is carried between
        // calls.
        for (int shift = 8 - bits; shift >= 0; shift -= bits) {
            int value = in[i] >> shift & mask;
            // The bits after the row's last component stay as they are.
            if (m_component < m_componentsPerRow) {
                if (m_component >= m_colors)
                    value = (value + m_last[m_color]) & mask;
                m_last[m_color] = static_cast<std::uint16_t>(value);
                if (++m_color == m_colors)
                    m_color = 0;
                ++m_component;
            }
            result |= value << shift;
        }
        out[i] = static_cast<BYTE>(result);
    }
    m_decodedCount += count;
}

// Refills m_decoded from its start, so it may be called only when the earlier bytes have been
// handed out. It can leave nothing decoded without being at the end, when a lone high byte
// arrives; Read then simply calls it again.
void CDiffPredictor::DecodeNextSpan()
{
    m_decodedIndex = m_decodedCount = 0;
    int available = 0;
    const BYTE* in = m_input.GetSpan(available);
    if (available == 0) {
        m_endedInsideRow = m_position != 0;
        // The data ends inside a 16-bit component: its first byte stays as it is.
        if (m_haveHighByte) {
            m_decoded[0] = m_highByte;
            m_decodedCount = 1;
            m_haveHighByte = false;
        }
        m_ended = true;
        return;
    }
    int consumed = 0;
    while (consumed < available) {
        // Cutting at the row's end lets the three decoders work without checking for a new row.
        int n = std::min(available - consumed, m_rowLength - m_position);
        if (m_bitsPerComponent == 8)
            DecodeBytes(in + consumed, n);
        else if (m_bitsPerComponent == 16)
            DecodeWords(in + consumed, n);
        else
            DecodePackedBytes(in + consumed, n);
        consumed += n;
        m_position += n;
        if (m_position == m_rowLength)
            StartRow();
    }
    m_input.Advance(available);
}

int CDiffPredictor::Read(void* buffer, int count)
{
    if (!BeginRead(buffer, count))
        return 0;
    auto* out = static_cast<BYTE*>(buffer);
    int produced = 0;
    bool refused = false;
    while (produced < count) {
        if (m_decodedIndex < m_decodedCount) {
            int n = std::min(count - produced, m_decodedCount - m_decodedIndex);
            std::memcpy(out + produced, m_decoded.data() + m_decodedIndex, static_cast<std::size_t>(n));
            m_decodedIndex += n;
            produced += n;
            continue;
        }
        if (m_ended)
            break;
        DecodeNextSpan();
        // The bytes of the row are delivered as far as they went, also when
        // the host refuses the short row.
        if (m_endedInsideRow && !AcceptShortRow(m_callback.Get()))
            refused = true;
    }
    return refused ? ReportDamage(produced, ERR_QUILLON_BAD_STREAM) : produced;
}

} // namespace Quillon
