#include "Varnet/Dates.h"

#include "Tsl/Object.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Varnet {

namespace {

constexpr std::size_t kYearDigits = 4;
constexpr std::size_t kFieldDigits = 2;
constexpr int kMinutesPerHour = 60;
constexpr int kHoursPerDay = 24;
constexpr int kLargestOffset = kHoursPerDay * kMinutesPerHour - 1;
constexpr int kDecimal = 10;

// Month, day, hour, minute and second, with the values of a field left out.
constexpr int kOptionalFields = 5;
constexpr int kFieldDefaults[kOptionalFields] = {1, 1, 0, 0, 0};

template <class Char> class CDateReader {
public:
    explicit CDateReader(std::basic_string_view<Char> text) : m_text(text) {}

    Tsl::CTime Read()
    {
        SkipPadding();
        if (Next(Char('D')) && !Next(Char(':')))
            return Tsl::ZeroTime;
        int year = 0;
        if (!Number(kYearDigits, year))
            return Tsl::ZeroTime;
        int fields[kOptionalFields];
        std::copy(std::begin(kFieldDefaults), std::end(kFieldDefaults), fields);
        for (int& field : fields) {
            if (!AtDigit())
                break;
            if (!Number(kFieldDigits, field))
                return Tsl::ZeroTime;
        }
        int offset = 0;
        if (!Offset(offset))
            return Tsl::ZeroTime;
        SkipPadding();
        if (m_position != m_text.size())
            return Tsl::ZeroTime;
        const Tsl::CTime local(year, fields[0], fields[1], fields[2], fields[3], fields[4]);
        if (local.IsZero())
            return Tsl::ZeroTime;
        const Tsl::CTime utc = local - Tsl::CTimeSpan(0, 0, offset, 0);
        Tsl::SYSTEMTIME_t inRange;
        return utc.GetAsSystemTime(inRange) ? utc : Tsl::ZeroTime;
    }

private:
    // "Z", "+HH'mm'" or "-HH'mm'", each part after the sign optional; minutes east.
    bool Offset(int& offset)
    {
        if (m_position == m_text.size())
            return true;
        const Char sign = m_text[m_position];
        if (sign != Char('Z') && sign != Char('+') && sign != Char('-'))
            return true; // left for the end check
        ++m_position;
        int hours = 0;
        int minutes = 0;
        if (AtDigit()) {
            if (!Number(kFieldDigits, hours))
                return false;
            Next(Char('\''));
            if (AtDigit() && !Number(kFieldDigits, minutes))
                return false;
            Next(Char('\''));
        }
        if (hours >= kHoursPerDay || minutes >= kMinutesPerHour)
            return false;
        if (sign != Char('Z'))
            offset = (sign == Char('-') ? -1 : 1) * (hours * kMinutesPerHour + minutes);
        return true;
    }

    bool AtDigit() const { return m_position < m_text.size() && IsDigit(m_text[m_position]); }
    static bool IsDigit(Char c) { return c >= Char('0') && c <= Char('9'); }

    // Exactly `count` digits.
    bool Number(std::size_t count, int& value)
    {
        if (m_text.size() - m_position < count)
            return false;
        int number = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Char c = m_text[m_position + i];
            if (!IsDigit(c))
                return false;
            number = number * kDecimal + static_cast<int>(c - Char('0'));
        }
        m_position += count;
        value = number;
        return true;
    }

    bool Next(Char c)
    {
        if (m_position < m_text.size() && m_text[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    void SkipPadding()
    {
        while (m_position < m_text.size() && IsPadding(m_text[m_position]))
            ++m_position;
    }
    static bool IsPadding(Char c)
    {
        return c == Char(' ') || c == Char('\t') || c == Char('\r') || c == Char('\n') || c == Char('\0');
    }

    std::basic_string_view<Char> m_text;
    std::size_t m_position = 0;
};

} // namespace

Tsl::CTime ConvertTimeStringToTime(const Tsl::CUnicodeString& text)
{
    return CDateReader<char16_t>(text.Std()).Read();
}

Tsl::CTime ConvertTimeStringToTime(const Tsl::CString& text)
{
    return CDateReader<char>(text.Std()).Read();
}

Tsl::CUnicodeString ConvertTimeToDocInfoFormat(const Tsl::CTime& time)
{
    return ConvertTimeToDocInfoFormat(time, time.GetLocalOffset());
}

Tsl::CUnicodeString ConvertTimeToDocInfoFormat(const Tsl::CTime& time, int offsetMinutes)
{
    if (offsetMinutes < -kLargestOffset || offsetMinutes > kLargestOffset)
        TSL_INTERNAL_ERROR();
    Tsl::CString text = (time + Tsl::CTimeSpan(0, 0, offsetMinutes, 0)).FormatGmt("D:%Y%m%d%H%M%S");
    if (text.IsEmpty())
        return Tsl::CUnicodeString();
    if (offsetMinutes == 0) {
        text += 'Z';
    } else {
        const int minutes = std::abs(offsetMinutes);
        text += Tsl::CString::Format("%c%02d'%02d'", offsetMinutes < 0 ? '-' : '+', minutes / kMinutesPerHour,
                                     minutes % kMinutesPerHour);
    }
    return Tsl::CUnicodeString::FromAscii(text.c_str());
}

} // namespace Varnet
