// Points in time and time spans.
//
// A CTime counts milliseconds since 1601-01-01 00:00:00.000 UTC, as a Windows
// FILETIME divided by 10000, and covers the years 1 to 9999. The zero time
// (ZeroTime, also the default) stands for "no date"; it is the instant
// 1601-01-01 00:00:00 UTC, which therefore cannot be told from no date.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/String.h"

#include <compare>
#include <cstdint>

namespace Tsl {

// The fields of a Windows SYSTEMTIME record, in its order.
struct SYSTEMTIME_t {
    std::uint16_t wYear;         // 1..9999
    std::uint16_t wMonth;        // 1..12
    std::uint16_t wDayOfWeek;    // 0 Sunday .. 6 Saturday
    std::uint16_t wDay;          // 1..31
    std::uint16_t wHour;         // 0..23
    std::uint16_t wMinute;       // 0..59
    std::uint16_t wSecond;       // 0..59
    std::uint16_t wMilliseconds; // 0..999
};

// A signed length of time in milliseconds.
class CTimeSpan {
public:
    static constexpr std::int64_t MillisecondsPerSecond = 1000;
    static constexpr std::int64_t MillisecondsPerMinute = 60 * MillisecondsPerSecond;
    static constexpr std::int64_t MillisecondsPerHour = 60 * MillisecondsPerMinute;
    static constexpr std::int64_t MillisecondsPerDay = 24 * MillisecondsPerHour;

    constexpr CTimeSpan() noexcept = default;
    constexpr explicit CTimeSpan(std::int64_t milliseconds) noexcept : m_milliseconds(milliseconds) {}
    constexpr CTimeSpan(std::int64_t days, int hours, int minutes, int seconds, int milliseconds = 0) noexcept
        : m_milliseconds(days * MillisecondsPerDay + hours * MillisecondsPerHour + minutes * MillisecondsPerMinute +
                         seconds * MillisecondsPerSecond + milliseconds)
    {
    }

    // Whole units, cut toward zero.
    constexpr std::int64_t GetTotalMilliseconds() const noexcept { return m_milliseconds; }
    constexpr std::int64_t GetTotalSeconds() const noexcept { return m_milliseconds / MillisecondsPerSecond; }
    constexpr std::int64_t GetTotalMinutes() const noexcept { return m_milliseconds / MillisecondsPerMinute; }
    constexpr std::int64_t GetTotalHours() const noexcept { return m_milliseconds / MillisecondsPerHour; }
    constexpr std::int64_t GetDays() const noexcept { return m_milliseconds / MillisecondsPerDay; }

    constexpr CTimeSpan operator-() const noexcept { return CTimeSpan(-m_milliseconds); }
    constexpr CTimeSpan& operator+=(CTimeSpan other) noexcept
    {
        m_milliseconds += other.m_milliseconds;
        return *this;
    }
    constexpr CTimeSpan& operator-=(CTimeSpan other) noexcept
    {
        m_milliseconds -= other.m_milliseconds;
        return *this;
    }
    friend constexpr CTimeSpan operator+(CTimeSpan a, CTimeSpan b) noexcept { return a += b; }
    friend constexpr CTimeSpan operator-(CTimeSpan a, CTimeSpan b) noexcept { return a -= b; }
    friend constexpr auto operator<=>(CTimeSpan, CTimeSpan) noexcept = default;

private:
    std::int64_t m_milliseconds = 0;
};

class TSL_API CTime {
public:
    // The text form of FormatGmt when no format is given: "2026-12-27 12:00:00".
    static constexpr const char* DefaultGmtFormat = "%Y-%m-%d %H:%M:%S";

    // The zero time.
    constexpr CTime() noexcept = default;
    // A UTC date and time; fields out of range give the zero time. The day of
    // the week is not read.
    explicit CTime(const SYSTEMTIME_t& utc) noexcept;
    CTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int milliseconds = 0) noexcept;
    // Milliseconds since 1601-01-01 00:00:00 UTC.
    static constexpr CTime FromMilliseconds(std::int64_t milliseconds) noexcept
    {
        CTime time;
        time.m_milliseconds = milliseconds;
        return time;
    }

    // Now, from the system's wall clock, to the millisecond.
    static CTime GetCurrentTime() noexcept;
    // The clock value as Windows' tick count: a monotonic count of
    // milliseconds (since an unspecified start, usually the system's boot),
    // given as that much time after the zero time. It never jumps when the
    // wall clock is set, so the difference of two values is the time elapsed.
    static CTime GetTickCount() noexcept;

    constexpr bool IsZero() const noexcept { return m_milliseconds == 0; }
    constexpr std::int64_t GetMilliseconds() const noexcept { return m_milliseconds; }

    // Sets the time from a UTC record; fields out of range set the zero time
    // and give false.
    bool SetSystemTime(const SYSTEMTIME_t& utc) noexcept;
    // The UTC record of the time, the day of the week filled in; false, with
    // the record zeroed, when the time lies outside the years 1 to 9999.
    bool GetAsSystemTime(SYSTEMTIME_t& utc) const noexcept;
    // Minutes east of UTC of the process's local time zone at this instant
    // (daylight saving time included when it is in force then).
    int GetLocalOffset() const noexcept;

    // The UTC time as text. The format takes strftime's codes %Y %y %m %d %H
    // %M %S %j %a %A %b %B (English names) and %%; any other character, and
    // any other code, stands as it is. Empty when the time lies outside the
    // years 1 to 9999.
    CString FormatGmt(const char* format = DefaultGmtFormat) const;
    CUnicodeString UnicodeFormatGmt() const;
    CUnicodeString UnicodeFormatGmt(const CUnicodeString& format) const;

    CTime& operator+=(CTimeSpan span) noexcept
    {
        m_milliseconds += span.GetTotalMilliseconds();
        return *this;
    }
    CTime& operator-=(CTimeSpan span) noexcept
    {
        m_milliseconds -= span.GetTotalMilliseconds();
        return *this;
    }
    friend CTime operator+(CTime time, CTimeSpan span) noexcept { return time += span; }
    friend CTime operator-(CTime time, CTimeSpan span) noexcept { return time -= span; }
    friend CTimeSpan operator-(CTime a, CTime b) noexcept { return CTimeSpan(a.m_milliseconds - b.m_milliseconds); }
    friend constexpr auto operator<=>(CTime, CTime) noexcept = default;

private:
    std::int64_t m_milliseconds = 0;
};

// The zero time: no date.
inline constexpr CTime ZeroTime{};

} // namespace Tsl
