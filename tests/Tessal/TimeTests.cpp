/*
 * Checks the Tsl time types: a CTime holds signed milliseconds counted from 1601-01-01, and a
 * CTimeSpan is the difference between two of them. Most tests run a table of cases through a
 * conversion and compare it with fixed numbers, so a failure prints the case that broke. The clock
 * tests cannot fix a number and use bounds instead. The time zone test changes the TZ environment
 * variable, which the whole process shares.
 */
#include "../Support/EnvironmentTestSupport.h"
#include "../Support/StringTestSupport.h"
#include "Tsl/Time.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>

namespace {

constexpr std::int64_t kUnixEpoch = 11644473600000; // 1970-01-01 in milliseconds since 1601

// Builds the expected record for the tables below. The day of the week is not a parameter and
// stays 0, which the byte comparison in the round-trip test relies on.
Tsl::SYSTEMTIME_t Record(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    Tsl::SYSTEMTIME_t record{};
    record.wYear = static_cast<std::uint16_t>(year);
    record.wMonth = static_cast<std::uint16_t>(month);
    record.wDay = static_cast<std::uint16_t>(day);
    record.wHour = static_cast<std::uint16_t>(hour);
    record.wMinute = static_cast<std::uint16_t>(minute);
    record.wSecond = static_cast<std::uint16_t>(second);
    record.wMilliseconds = static_cast<std::uint16_t>(ms);
    return record;
}

TEST(CTime, DefaultIsTheZeroTime)
{
    EXPECT_TRUE(Tsl::CTime().IsZero());
    EXPECT_EQ(Tsl::CTime(), Tsl::ZeroTime);
    EXPECT_EQ(Tsl::CTime(1601, 1, 1), Tsl::ZeroTime);
    // One millisecond is the smallest step, so this is the first time after zero.
    EXPECT_FALSE(Tsl::CTime(1601, 1, 1, 0, 0, 0, 1).IsZero());
}

// Days of the week count from Sunday as 0: 1970-01-01, a Thursday, gives 4. Times before 1601 are
// negative, so the last millisecond of 1600 is -1 and must still split into 23:59:59.999.
TEST(CTime, SystemTimeRoundTripsAndGivesTheDayOfWeek)
{
    struct {
        Tsl::SYSTEMTIME_t record;
        int dayOfWeek;
        std::int64_t milliseconds;
    } cases[] = {
        {Record(1601, 1, 1), 1, 0},
        {Record(1970, 1, 1), 4, kUnixEpoch},
        {Record(1600, 12, 31, 23, 59, 59, 999), 0, -1},
        {Record(2000, 2, 29, 12, 34, 56, 789), 2, kUnixEpoch + 951827696789},
        {Record(1, 1, 1), 1, -50491123200000},
        {Record(9999, 12, 31, 23, 59, 59, 999), 5, 265046774399999},
    };
    for (const auto& c : cases) {
        Tsl::CTime time(c.record);
        EXPECT_EQ(time.GetMilliseconds(), c.milliseconds) << c.record.wYear;
        Tsl::SYSTEMTIME_t back{};
        ASSERT_TRUE(time.GetAsSystemTime(back));
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.record.wYear;
        // The input records carry 0 here, so the computed day is cleared once checked; otherwise
        // the memcmp would fail for each case that is not a Sunday.
        back.wDayOfWeek = 0;
        EXPECT_EQ(std::memcmp(&back, &c.record, sizeof back), 0) << c.record.wYear;
    }
}

TEST(CTime, FieldsOutOfRangeAreRejected)
{
    const Tsl::SYSTEMTIME_t cases[] = {
        Record(0, 1, 1),
        Record(10000, 1, 1),
        Record(2023, 0, 1),
        Record(2023, 13, 1),
        Record(2023, 1, 0),
        Record(2023, 1, 32),
        Record(2023, 2, 29),
        Record(1900, 2, 29),
        Record(2023, 4, 31),
        Record(2023, 1, 1, 24),
        Record(2023, 1, 1, 0, 60),
        Record(2023, 1, 1, 0, 0, 60),
        Record(2023, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& record : cases) {
        // Starts from a nonzero time, so that IsZero below proves the failed call reset it rather
        // than left it alone.
        Tsl::CTime time = Tsl::CTime(2020, 5, 5);
        EXPECT_FALSE(time.SetSystemTime(record)) << record.wYear << "-" << record.wMonth << "-" << record.wDay;
        EXPECT_TRUE(time.IsZero());
        EXPECT_TRUE(Tsl::CTime(record).IsZero());
    }
    // Years divisible by 400 are leap years, other century years are not: 2000 has a 29 February,
    // while 1900 is in the rejected list.
    EXPECT_FALSE(Tsl::CTime(2000, 2, 29).IsZero());
    EXPECT_FALSE(Tsl::CTime(2024, 2, 29).IsZero());
    EXPECT_TRUE(Tsl::CTime(2023, 1, 1, -1).IsZero());
}

TEST(CTime, TimesOutsideTheYearsHaveNoRecordOrText)
{
    // The two middle values lie one millisecond outside the range, which runs from the start of
    // year 1 (-50491123200000) to the end of 9999 (265046774399999).
    for (std::int64_t ms : {std::numeric_limits<std::int64_t>::min(), -50491123200001, 265046774400000,
                            std::numeric_limits<std::int64_t>::max()}) {
        // Preset with a real date, so the year 0 below shows that a failing call clears the
        // caller's record.
        Tsl::SYSTEMTIME_t record = Record(2000, 1, 1);
        EXPECT_FALSE(Tsl::CTime::FromMilliseconds(ms).GetAsSystemTime(record));
        EXPECT_EQ(record.wYear, 0);
        EXPECT_TRUE(Tsl::CTime::FromMilliseconds(ms).FormatGmt().IsEmpty());
        EXPECT_TRUE(Tsl::CTime::FromMilliseconds(ms).UnicodeFormatGmt().IsEmpty());
    }
}

TEST(CTime, FormatsGmtText)
{
    // 5 June is day 156 of 2021: 151 days through May, plus 5. The table also shows that an
    // unknown code and a lone final percent sign are copied through unchanged.
    const Tsl::CTime time(2021, 6, 5, 14, 3, 9, 250);
    struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"%Y-%m-%dT%H:%M:%SZ", "2021-06-05T14:03:09Z"},
        {"%a %A %b %B %y %j", "Sat Saturday Jun June 21 156"},
        {"100%% %Q %", "100% %Q %"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(time.FormatGmt(c.format), c.text) << c.format;
        EXPECT_EQ(time.UnicodeFormatGmt(Tsl::CUnicodeString::FromAscii(c.format)),
                  Tsl::CUnicodeString::FromAscii(c.text));
    }
    EXPECT_EQ(time.FormatGmt(), "2021-06-05 14:03:09");
    EXPECT_EQ(time.UnicodeFormatGmt(), Tsl::CUnicodeString(u"2021-06-05 14:03:09"));
    EXPECT_EQ(Tsl::CTime(7, 3, 4).FormatGmt("%Y"), "0007");
    // U+0159 is no code, though its low byte is 'Y'.
    EXPECT_EQ(time.UnicodeFormatGmt(u"%\u0159%Y"), Tsl::CUnicodeString(u"%\u01592021"));
}

TEST(CTime, ArithmeticCrossesDaysMonthsAndYears)
{
    const Tsl::CTime newYearsEve(2023, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(newYearsEve + Tsl::CTimeSpan(1), Tsl::CTime(2024, 1, 1));
    // 60 days from 1 January 2024 use up January's 31 and February's 29, landing on 1 March.
    EXPECT_EQ(newYearsEve + Tsl::CTimeSpan(60, 0, 0, 0, 1), Tsl::CTime(2024, 3, 1)); // 2024 is a leap year
    EXPECT_EQ(Tsl::CTime(2024, 3, 1) - Tsl::CTime(2024, 2, 28), Tsl::CTimeSpan(2, 0, 0, 0));
    EXPECT_EQ((Tsl::CTime(2024, 1, 1) - Tsl::CTime(2024, 1, 2)).GetTotalHours(), -24);
    EXPECT_LT(Tsl::CTime(1600, 1, 1), Tsl::ZeroTime);
    EXPECT_GT(Tsl::CTime(2024, 1, 1, 0, 0, 0, 1), Tsl::CTime(2024, 1, 1));
    Tsl::CTime time = Tsl::CTime(2024, 1, 1);
    // A field may exceed its usual range: 90 minutes count as an hour and a half, so midnight goes
    // back to 22:30.
    time -= Tsl::CTimeSpan(0, 0, 90, 0);
    EXPECT_EQ(time, Tsl::CTime(2023, 12, 31, 22, 30));
}

TEST(CTimeSpan, CountsWholeUnitsTowardZero)
{
    const Tsl::CTimeSpan span(1, 2, 3, 4, 5);
    EXPECT_EQ(span.GetTotalMilliseconds(), 93784005);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetTotalMinutes(), 1563);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetDays(), 1);
    // -93784005 ms is cut toward zero to -93784 s; rounding down would give -93785.
    EXPECT_EQ((-span).GetTotalSeconds(), -93784);
    EXPECT_EQ(span - span, Tsl::CTimeSpan());
    EXPECT_LT(-span, span);
}

TEST(CTime, CurrentTimeIsTheWallClockToTheMillisecond)
{
    // The bounds come from the same fine clock: std::time reads the kernel's
    // coarse clock, which may lag a few milliseconds into the next second.
    const auto wallClock = [] {
        return Tsl::CTime::FromMilliseconds(
            kUnixEpoch + std::chrono::floor<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count());
    };
    const Tsl::CTime before = wallClock();
    const Tsl::CTime now = Tsl::CTime::GetCurrentTime();
    const Tsl::CTime after = wallClock();
    // Equality is allowed because the readings may fall in the same millisecond.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(CTime, TickCountIsMonotonicMilliseconds)
{
    const Tsl::CTime first = Tsl::CTime::GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Tsl::CTime second = Tsl::CTime::GetTickCount();
    EXPECT_GE((second - first).GetTotalMilliseconds(), 20);
    // A loose upper bound that leaves room for a slow machine, yet a count in microseconds would
    // reach 20000 and fail.
    EXPECT_LT((second - first).GetTotalMilliseconds(), 10000);
    Tsl::SYSTEMTIME_t record{};
    EXPECT_TRUE(second.GetAsSystemTime(record));
}

// Offsets are minutes to add to GMT, the reverse of the sign in a TZ string: EST5 gives -300 and
// IST-5:30 gives 330. New Zealand has its summer time in January, so 12 hours become 13, or 780.
TEST(CTime, LocalOffsetFollowsTheZoneAndDaylightSavingTime)
{
    struct {
        const char* zone;
        Tsl::CTime time;
        int offset;
    } cases[] = {
        {"UTC0", Tsl::CTime(2023, 7, 1), 0},
        {"EST5EDT,M3.2.0,M11.1.0", Tsl::CTime(2023, 1, 15), -300},
        {"EST5EDT,M3.2.0,M11.1.0", Tsl::CTime(2023, 7, 15), -240},
        {"IST-5:30", Tsl::CTime(2023, 7, 15), 330},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", Tsl::CTime(2023, 1, 15), 780},
    };
    for (const auto& c : cases) {
        EnvironmentTest::CVariable zone("TZ", c.zone);
        EXPECT_EQ(c.time.GetLocalOffset(), c.offset) << c.zone;
    }
}

} // namespace
