#include "Tsl/Time.h"

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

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

constexpr std::int64_t kDaysFrom1601To1970 = 134774;
constexpr std::int64_t kSecondsFrom1601To1970 = kDaysFrom1601To1970 * (kMillisecondsPerDay / kMillisecondsPerSecond);

constexpr std::int64_t DaysSince1601(const chrono::year_month_day& date)
{
    return chrono::sys_days(date).time_since_epoch().count() + kDaysFrom1601To1970;
}
static_assert(DaysSince1601(chrono::year(1601) / 1 / 1) == 0);

// The milliseconds that the years 1 to 9999 cover: [kFirstMillisecond, kEndMillisecond).
constexpr std::int64_t kFirstMillisecond = DaysSince1601(chrono::year(kFirstYear) / 1 / 1) * kMillisecondsPerDay;
constexpr std::int64_t kEndMillisecond = DaysSince1601(chrono::year(kLastYear + 1) / 1 / 1) * kMillisecondsPerDay;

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

bool Split(std::int64_t milliseconds, CFields& fields)
{
    if (milliseconds < kFirstMillisecond || milliseconds >= kEndMillisecond)
        return false;
    const std::int64_t days = FloorDivide(milliseconds, kMillisecondsPerDay);
    std::int64_t rest = milliseconds - days * kMillisecondsPerDay;
    const chrono::sys_days date{chrono::days(days - kDaysFrom1601To1970)};
    const chrono::year_month_day ymd(date);
    fields.year = static_cast<int>(ymd.year());
    fields.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    fields.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.dayOfWeek = static_cast<int>(chrono::weekday(date).c_encoding());
    fields.dayOfYear = static_cast<int>((date - chrono::sys_days(ymd.year() / 1 / 1)).count()) + 1;
    fields.millisecond = static_cast<int>(rest % kMillisecondsPerSecond);
    rest /= kMillisecondsPerSecond;
    fields.second = static_cast<int>(rest % kSecondsPerMinute);
    rest /= kSecondsPerMinute;
    fields.minute = static_cast<int>(rest % kMinutesPerHour);
    fields.hour = static_cast<int>(rest / kMinutesPerHour);
    return true;
}

bool Join(int year, int month, int day, int hour, int minute, int second, int millisecond, std::int64_t& milliseconds)
{
    if (year < kFirstYear || year > kLastYear || month < 1 || month > kMonthsPerYear || day < 1 || hour < 0 ||
        hour >= kHoursPerDay || minute < 0 || minute >= kMinutesPerHour || second < 0 || second >= kSecondsPerMinute ||
        millisecond < 0 || millisecond >= kMillisecondsPerSecond)
        return false;
    const chrono::year_month_day date(chrono::year(year), chrono::month(static_cast<unsigned>(month)),
                                      chrono::day(static_cast<unsigned>(day)));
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

template <class Char> void AppendNumber(std::basic_string<Char>& text, int value, int width)
{
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        text.push_back(Char('0'));
    text.append(digits.begin(), digits.end());
}

template <class Char> void AppendName(std::basic_string<Char>& text, std::string_view name)
{
    text.append(name.begin(), name.end());
}

template <class Char> std::basic_string<Char> Format(const CFields& fields, std::basic_string_view<Char> format)
{
    std::basic_string<Char> text;
    text.reserve(format.size() * 2);
    for (std::size_t i = 0; i < format.size(); ++i) {
        const Char c = format[i];
        if (c != Char('%') || i + 1 == format.size()) {
            text.push_back(c);
            continue;
        }
        const Char code = format[++i];
        const std::string_view day = kDayNames[fields.dayOfWeek];
        const std::string_view month = kMonthNames[fields.month - 1];
        switch (code) {
        case Char('Y'):
            AppendNumber(text, fields.year, 4);
            break;
        case Char('y'):
            AppendNumber(text, fields.year % 100, 2);
            break;
        case Char('m'):
            AppendNumber(text, fields.month, 2);
            break;
        case Char('d'):
            AppendNumber(text, fields.day, 2);
            break;
        case Char('H'):
            AppendNumber(text, fields.hour, 2);
            break;
        case Char('M'):
            AppendNumber(text, fields.minute, 2);
            break;
        case Char('S'):
            AppendNumber(text, fields.second, 2);
            break;
        case Char('j'):
            AppendNumber(text, fields.dayOfYear, 3);
            break;
        case Char('a'):
            AppendName(text, day.substr(0, kShortNameLength));
            break;
        case Char('A'):
            AppendName(text, day);
            break;
        case Char('b'):
            AppendName(text, month.substr(0, kShortNameLength));
            break;
        case Char('B'):
            AppendName(text, month);
            break;
        case Char('%'):
            text.push_back(code);
            break;
        default:
            text.push_back(c);
            text.push_back(code);
            break;
        }
    }
    return text;
}

} // namespace

CTime::CTime(const SYSTEMTIME_t& utc) noexcept
{
    SetSystemTime(utc);
}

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

CTime CTime::GetTickCount() noexcept
{
    const auto now = chrono::floor<chrono::milliseconds>(chrono::steady_clock::now().time_since_epoch());
    return FromMilliseconds(now.count());
}

bool CTime::SetSystemTime(const SYSTEMTIME_t& utc) noexcept
{
    if (Join(utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds, m_milliseconds))
        return true;
    m_milliseconds = 0;
    return false;
}

bool CTime::GetAsSystemTime(SYSTEMTIME_t& utc) const noexcept
{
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
