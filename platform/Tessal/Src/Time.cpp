/*
 * Keeps a time as one signed count of milliseconds from the start of 1601 in UTC, and turns it
 * into calendar fields, text and a zone offset. Join checks fields and packs them into the count;
 * Split undoes this, and both the system-time record and the formatted text are built from what it
 * yields. The calendar work is done in std::chrono days, which start at 1970, so a fixed day shift
 * links the two scales. Fields that Join refuses leave a count of 0, while a count that Split
 * refuses gives a zeroed record or empty text.
 */
#include "Tsl/Time.h"

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tsl {

namespace {

namespace chrono = std::chrono;

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;
constexpr int kMonthsPerYear = 12;
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerMinute = 60;
constexpr std::int64_t kMillisecondsPerSecond = CTimeSpan::MillisecondsPerSecond;
constexpr std::int64_t kMillisecondsPerDay = CTimeSpan::MillisecondsPerDay;

// 369 years of 365 days plus 89 leap days (92 fourth years less 1700, 1800 and 1900): 134685 + 89.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;
constexpr std::int64_t kSecondsFrom1601To1970 = kDaysFrom1601To1970 * (kMillisecondsPerDay / kMillisecondsPerSecond);

constexpr std::int64_t DaysSince1601(const chrono::year_month_day& date)
{
    return chrono::sys_days(date).time_since_epoch().count() + kDaysFrom1601To1970;
}
// Ties the day constant to the calendar: a wrong value stops the build instead of shifting each
// date.
static_assert(DaysSince1601(chrono::year(1601) / 1 / 1) == 0);

// The milliseconds that the years 1 to 9999 cover: [kFirstMillisecond, kEndMillisecond).
constexpr std::int64_t kFirstMillisecond = DaysSince1601(chrono::year(kFirstYear) / 1 / 1) * kMillisecondsPerDay;
constexpr std::int64_t kEndMillisecond = DaysSince1601(chrono::year(kLastYear + 1) / 1 / 1) * kMillisecondsPerDay;

// Division that rounds down, for a positive divisor. Plain division rounds towards zero, which
// would put the last millisecond of 1600 in 1601: -1 / 86400000 is 0, but the day wanted is -1.
constexpr std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor)
{
    std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The UTC fields of a time.
struct CFields {
    int year;
    int month;
    int day;
    int dayOfWeek; // 0 Sunday
    int dayOfYear; // 1..366
    int hour;
    int minute;
    int second;
    int millisecond;
};

// Leaves the fields unset when it answers false, so callers must test the result before reading
// them.
bool Split(std::int64_t milliseconds, CFields& fields)
{
    if (milliseconds < kFirstMillisecond || milliseconds >= kEndMillisecond)
        return false;
    // Rounding down keeps the rest within 0 to 86399999 for times before 1601 too. For -1 the day
    // is -1 and the rest 86399999, which the steps below peel into 999 ms, 59 s, 59 min and 23 h:
    // 31 December 1600, 23:59:59.999.
    const std::int64_t days = FloorDivide(milliseconds, kMillisecondsPerDay);
    std::int64_t rest = milliseconds - days * kMillisecondsPerDay;
    const chrono::sys_days date{chrono::days(days - kDaysFrom1601To1970)};
    const chrono::year_month_day ymd(date);
    fields.year = static_cast<int>(ymd.year());
    fields.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    fields.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.dayOfWeek = static_cast<int>(chrono::weekday(date).c_encoding());
    // Days since 1 January, counted from 1: 1 February gives 31 + 1 = 32.
    fields.dayOfYear = static_cast<int>((date - chrono::sys_days(ymd.year() / 1 / 1)).count()) + 1;
    fields.millisecond = static_cast<int>(rest % kMillisecondsPerSecond);
    rest /= kMillisecondsPerSecond;
    fields.second = static_cast<int>(rest % kSecondsPerMinute);
    rest /= kSecondsPerMinute;
    fields.minute = static_cast<int>(rest % kMinutesPerHour);
    fields.hour = static_cast<int>(rest / kMinutesPerHour);
    return true;
}

// Writes the output only on success; a caller that must not keep its old value has to clear it.
// Second 60 is refused, so a leap second cannot be stored.
bool Join(int year, int month, int day, int hour, int minute, int second, int millisecond, std::int64_t& milliseconds)
{
    if (year < kFirstYear || year > kLastYear || month < 1 || month > kMonthsPerYear || day < 1 || hour < 0 ||
        hour >= kHoursPerDay || minute < 0 || minute >= kMinutesPerHour || second < 0 || second >= kSecondsPerMinute ||
        millisecond < 0 || millisecond >= kMillisecondsPerSecond)
        return false;
    const chrono::year_month_day date(chrono::year(year), chrono::month(static_cast<unsigned>(month)),
                                      chrono::day(static_cast<unsigned>(day)));
    // Month lengths and leap years are settled here: 29 February passes for 2024 and fails for
    // 2023.
    if (!date.ok())
        return false;
    milliseconds = DaysSince1601(date) * kMillisecondsPerDay +
                   CTimeSpan(0, hour, minute, second, millisecond).GetTotalMilliseconds();
    return true;
}

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr std::size_t kShortNameLength = 3;

// The width is a minimum, so longer numbers are not cut: year 33 at width 4 gives "0033".
std::string Padded(int value, std::size_t width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

// Ties a format letter to the field it prints and its least width, so a further numeric code needs
// just a table row.
struct CNumberCode {
    char code;
    int CFields::*field;
    std::size_t width;
};
constexpr CNumberCode kNumberCodes[] = {
    {'Y', &CFields::year, 4},   {'m', &CFields::month, 2},  {'d', &CFields::day, 2},       {'H', &CFields::hour, 2},
    {'M', &CFields::minute, 2}, {'S', &CFields::second, 2}, {'j', &CFields::dayOfYear, 3},
};
constexpr int kCentury = 100;
constexpr unsigned kAsciiEnd = 0x80;

// The text of one format code; false for a code that has none.
bool Expand(char code, const CFields& fields, std::string& text)
{
    for (const CNumberCode& number : kNumberCodes) {
        if (number.code == code) {
            text = Padded(fields.*number.field, number.width);
            return true;
        }
    }
    // Both indexes rely on fields filled by Split: weekday 0 to 6, month 1 to 12.
    const std::string_view day = kDayNames[fields.dayOfWeek];
    const std::string_view month = kMonthNames[fields.month - 1];
    switch (code) {
    case 'y':
        text = Padded(fields.year % kCentury, 2);
        return true;
    case 'a':
        text = day.substr(0, kShortNameLength);
        return true;
    case 'A':
        text = day;
        return true;
    case 'b':
        text = month.substr(0, kShortNameLength);
        return true;
    case 'B':
        text = month;
        return true;
    case '%':
        text = "%";
        return true;
    default:
        return false;
    }
}

// Works for narrow and UTF-16 text alike. Unknown codes stay as written, so "%Q" comes out as
// "%Q", and a lone "%" at the end is copied.
template <class Char> std::basic_string<Char> Format(const CFields& fields, std::basic_string_view<Char> format)
{
    std::basic_string<Char> text;
    text.reserve(format.size() * 2);
    std::string piece;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const Char c = format[i];
        if (c != Char('%') || i + 1 == format.size()) {
            text.push_back(c);
            continue;
        }
        const Char code = format[++i];
        // The range test must precede the narrowing to char: U+0159 would otherwise shrink to
        // 0x59, the letter Y, and print the year. The unsigned cast keeps bytes from 0x80 up from
        // passing as negative numbers.
        if (static_cast<std::make_unsigned_t<Char>>(code) < kAsciiEnd &&
            Expand(static_cast<char>(code), fields, piece)) {
            // Expansions are pure ASCII, so each char widens to the same character in UTF-16.
            text.append(piece.begin(), piece.end());
        } else {
            text.push_back(c);
            text.push_back(code);
        }
    }
    return text;
}

} // namespace

CTime::CTime(const SYSTEMTIME_t& utc) noexcept
{
    SetSystemTime(utc);
}

// Refused fields give count 0, which reads as 1 January 1601, 00:00.
CTime::CTime(int year, int month, int day, int hour, int minute, int second, int milliseconds) noexcept
{
    if (!Join(year, month, day, hour, minute, second, milliseconds, m_milliseconds))
        m_milliseconds = 0;
}

CTime CTime::GetCurrentTime() noexcept
{
    const auto now = chrono::floor<chrono::milliseconds>(chrono::system_clock::now().time_since_epoch());
    return FromMilliseconds(now.count() + kDaysFrom1601To1970 * kMillisecondsPerDay);
}

// Counts from the steady clock's own start, without the 1601 shift, so the result serves for
// measuring intervals and its calendar fields mean nothing.
CTime CTime::GetTickCount() noexcept
{
    const auto now = chrono::floor<chrono::milliseconds>(chrono::steady_clock::now().time_since_epoch());
    return FromMilliseconds(now.count());
}

// The weekday of the record is not looked at. On failure the former time is lost, not kept.
bool CTime::SetSystemTime(const SYSTEMTIME_t& utc) noexcept
{
    if (Join(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds, m_milliseconds))
        return true;
    m_milliseconds = 0;
    return false;
}

bool CTime::GetAsSystemTime(SYSTEMTIME_t& utc) const noexcept
{
    // Cleared first, so a time outside the supported years leaves zeros and no stale fields.
    utc = SYSTEMTIME_t{};
    CFields fields;
    if (!Split(m_milliseconds, fields))
        return false;
    utc.wYear = static_cast<std::uint16_t>(fields.year);
    utc.wMonth = static_cast<std::uint16_t>(fields.month);
    utc.wDayOfWeek = static_cast<std::uint16_t>(fields.dayOfWeek);
    utc.wDay = static_cast<std::uint16_t>(fields.day);
    utc.wHour = static_cast<std::uint16_t>(fields.hour);
    utc.wMinute = static_cast<std::uint16_t>(fields.minute);
    utc.wSecond = static_cast<std::uint16_t>(fields.second);
    utc.wMilliseconds = static_cast<std::uint16_t>(fields.millisecond);
    return true;
}

// Minutes east of UTC at this very time, daylight saving included: 19800 seconds give 330. A
// failed conversion also answers 0, the same as UTC.
int CTime::GetLocalOffset() const noexcept
{
    const auto seconds =
        static_cast<std::time_t>(FloorDivide(m_milliseconds, kMillisecondsPerSecond) - kSecondsFrom1601To1970);
    // Read TZ again, so that a zone set while the process runs is seen.
    tzset();
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return 0;
    return static_cast<int>(local.tm_gmtoff / kSecondsPerMinute);
}

CString CTime::FormatGmt(const char* format) const
{
    CFields fields;
    if (!format || !Split(m_milliseconds, fields))
        return CString();
    return CString(Format<char>(fields, format));
}

CUnicodeString CTime::UnicodeFormatGmt() const
{
    // The ASCII conversion suits this text as long as FormatGmt's default format is itself ASCII,
    // since the codes add only ASCII.
    return CUnicodeString::FromAscii(FormatGmt().c_str());
}

CUnicodeString CTime::UnicodeFormatGmt(const CUnicodeString& format) const
{
    CFields fields;
    if (!Split(m_milliseconds, fields))
        return CUnicodeString();
    return CUnicodeString(Format<char16_t>(fields, format.Std()));
}

} // namespace Tsl
