/*
 * Tables of dates run through both directions between PDF date text and time values. Reading turns
 * text with an optional prefix, later parts and offset into a UTC instant, and gives the zero time
 * for text that is no date. Writing takes an instant and an offset in minutes, or that of the
 * local zone, and gives an empty text when the local date passes the year 9999. The last test
 * joins both and checks that the instant survives to the second.
 */
#include "../Support/EnvironmentTestSupport.h"
#include "../Support/ErrorTestSupport.h"
#include "../Support/StringTestSupport.h"
#include "Varnet/Dates.h"

#include <gtest/gtest.h>

namespace {

// An offset says how far the local time is ahead of UTC, so it is taken off: 12:00 with +05'30' is
// 06:30, and with -08'00' it is 20:00. Parts left out at the end start at their lowest value, so
// D:2023 is 1 January at midnight.
TEST(ConvertTimeStringToTime, ReadsDatesAsUtcInstants)
{
    using Tsl::CTime;
    struct {
        const char* text;
        CTime time;
    } cases[] = {
        {"D:20231227120000Z", CTime(2023, 12, 27, 12)},
        {"D:20231227120000+05'30'", CTime(2023, 12, 27, 6, 30)},
        {"D:20231227120000-08'00", CTime(2023, 12, 27, 20)},
        {"D:20231227120000-08'00'", CTime(2023, 12, 27, 20)},
        {"D:20231227120000+0530", CTime(2023, 12, 27, 6, 30)},
        {"D:20231227120000+05'", CTime(2023, 12, 27, 7)},
        {"D:20231227120000+05", CTime(2023, 12, 27, 7)},
        {"D:20231227120000+", CTime(2023, 12, 27, 12)},
        {"D:20231227120000Z00'00'", CTime(2023, 12, 27, 12)},
        {"D:20231227120000", CTime(2023, 12, 27, 12)}, // no zone: UTC
        {"20231227120000Z", CTime(2023, 12, 27, 12)},  // no prefix
        {"D:2023", CTime(2023, 1, 1)},
        {"D:202312", CTime(2023, 12, 1)},
        {"D:20231227", CTime(2023, 12, 27)},
        {"D:2023122712", CTime(2023, 12, 27, 12)},
        {"D:202312271230", CTime(2023, 12, 27, 12, 30)},
        {"D:202312271230-01", CTime(2023, 12, 27, 13, 30)},
        {"D:20231227123045", CTime(2023, 12, 27, 12, 30, 45)},
        {"D:20000229", CTime(2000, 2, 29)},
        {"D:20240101003000+01'00'", CTime(2023, 12, 31, 23, 30)},
        {"D:19991231233000-23'59'", CTime(2000, 1, 1, 23, 29)},
        {"D:00010101000000Z", CTime(1, 1, 1)},
        {"D:99991231235959Z", CTime(9999, 12, 31, 23, 59, 59)},
        {" D:20231227120000Z\r\n", CTime(2023, 12, 27, 12)},
        {"D:20231227120000Z\0", CTime(2023, 12, 27, 12)},
    };
    for (const auto& c : cases) {
        // A wrong row whose expected time came out as zero would match a failed read and pass, so
        // that is ruled out first.
        ASSERT_FALSE(c.time.IsZero()) << c.text;
        EXPECT_EQ(Varnet::ConvertTimeStringToTime(Tsl::CString(c.text)), c.time) << c.text;
        EXPECT_EQ(Varnet::ConvertTimeStringToTime(Tsl::CUnicodeString::FromAscii(c.text)), c.time) << c.text;
    }
}

// The zero time is the sign of failure. The range counts after the move to UTC:
// D:00010101000000+00'01' names a day in the year 1, but its instant is a minute before that year.
TEST(ConvertTimeStringToTime, TextThatIsNoDateGivesTheZeroTime)
{
    const char* cases[] = {
        "",
        "D:",
        "D",
        "d:2023",
        "garbage",
        "D:20231",     // month cut short
        "D:2023121",   // day cut short
        "D:202312271", // hour cut short
        "D:202313",    // month 13
        "D:202300",    // month 0
        "D:20231232",  // day 32
        "D:20231200",  // day 0
        "D:20230230",  // 30 February
        "D:20230229",  // not a leap year
        "D:19000229",
        "D:20231227240000",        // hour 24
        "D:20231227126000",        // minute 60
        "D:20231227120060",        // second 60
        "D:20231227120000+24'00'", // offset hour 24
        "D:20231227120000+05'60'", // offset minute 60
        "D:20231227120000+5'30'",  // offset hour of one digit
        "D:20231227120000+05'3'",
        "D:20231227120000X",
        "D:20231227120000Z garbage",
        "D:202312271200001",
        "D:2023-12-27",
        "D:0000", // before the year 1
        "D:00010101000000+00'01'",
        "D:99991231235959-00'01'",            // after the year 9999
        "D:\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA3", // other digits than ASCII
    };
    for (const char* text : cases) {
        EXPECT_TRUE(Varnet::ConvertTimeStringToTime(Tsl::CString(text)).IsZero()) << text;
        // FromUtf8 rather than FromAscii, because the last row has digits outside ASCII.
        EXPECT_TRUE(Varnet::ConvertTimeStringToTime(Tsl::CUnicodeString::FromUtf8(text)).IsZero()) << text;
    }
    // A zero byte inside the date ends nothing: the rest is garbage.
    EXPECT_TRUE(Varnet::ConvertTimeStringToTime(Tsl::CString("D:2023\0"
                                                             "1227",
                                                             11))
                    .IsZero());
    // Arabic-Indic digits in UTF-16.
    EXPECT_TRUE(Varnet::ConvertTimeStringToTime(Tsl::CUnicodeString(u"D:\u0662\u0660\u0662\u0663")).IsZero());
}

TEST(ConvertTimeToDocInfoFormat, WritesLocalTimeAndOffset)
{
    using Tsl::CTime;
    // The offset is in minutes and is added: 12:00 with 330 is written as 17:30, and with -60 half
    // past midnight on 1 January falls back into the old year. Milliseconds are dropped, not
    // rounded.
    struct {
        CTime time;
        int offset;
        const char16_t* text;
    } cases[] = {
        {CTime(2023, 12, 27, 12, 0, 0, 999), 0, u"D:20231227120000Z"},
        {CTime(2023, 12, 27, 12), 330, u"D:20231227173000+05'30'"},
        {CTime(2023, 12, 27, 12), -480, u"D:20231227040000-08'00'"},
        {CTime(2023, 12, 27, 12), -30, u"D:20231227113000-00'30'"},
        {CTime(2024, 1, 1, 0, 30), -60, u"D:20231231233000-01'00'"},
        {CTime(2023, 6, 5, 1, 2, 3), 1439, u"D:20230606010103+23'59'"},
        {CTime(9999, 12, 31, 23), 60, u""}, // past the year 9999
    };
    for (const auto& c : cases)
        EXPECT_EQ(Varnet::ConvertTimeToDocInfoFormat(c.time, c.offset), Tsl::CUnicodeString(c.text));
    // A whole day is refused on both sides; 1439, written as 23'59', is the largest offset.
    for (int offset : {-1440, 1440})
        ErrorTest::ExpectInternalError([&] { Varnet::ConvertTimeToDocInfoFormat(CTime(2023, 1, 1), offset); });
}

TEST(ConvertTimeToDocInfoFormat, UsesTheLocalZoneAtThatInstant)
{
    // POSIX zone strings count west as positive, so IST-5:30 is ahead of UTC. The last two rows
    // share a zone and differ in season: noon UTC is 07:00 in January and 08:00 in July.
    struct {
        const char* zone;
        Tsl::CTime time;
        const char16_t* text;
    } cases[] = {
        {"UTC0", Tsl::CTime(2023, 7, 15, 12), u"D:20230715120000Z"},
        {"IST-5:30", Tsl::CTime(2023, 7, 15, 12), u"D:20230715173000+05'30'"},
        {"EST5EDT,M3.2.0,M11.1.0", Tsl::CTime(2023, 1, 15, 12), u"D:20230115070000-05'00'"},
        {"EST5EDT,M3.2.0,M11.1.0", Tsl::CTime(2023, 7, 15, 12), u"D:20230715080000-04'00'"},
    };
    for (const auto& c : cases) {
        // Named, so that it lasts to the end of the round; a temporary would be gone before the
        // conversion reads the zone.
        EnvironmentTest::CVariable zone("TZ", c.zone);
        EXPECT_EQ(Varnet::ConvertTimeToDocInfoFormat(c.time), Tsl::CUnicodeString(c.text)) << c.zone;
    }
}

TEST(Dates, RoundTripToTheSecond)
{
    // The rows near both ends keep room for the offsets: noon on 2 January of the year 1 at -1439
    // is still 12:01 on 1 January of that year.
    struct {
        Tsl::CTime time;
        Tsl::CTime second;
    } cases[] = {
        {Tsl::CTime(2023, 12, 27, 12, 34, 56, 789), Tsl::CTime(2023, 12, 27, 12, 34, 56)},
        {Tsl::CTime(1, 1, 2, 12, 0, 0, 1), Tsl::CTime(1, 1, 2, 12)},
        {Tsl::CTime(1600, 2, 29, 23, 59, 59, 999), Tsl::CTime(1600, 2, 29, 23, 59, 59)},
        {Tsl::CTime(9999, 12, 30, 11), Tsl::CTime(9999, 12, 30, 11)},
    };
    for (const auto& c : cases) {
        for (int offset : {0, 330, -480, 1439, -1439}) {
            const Tsl::CUnicodeString text = Varnet::ConvertTimeToDocInfoFormat(c.time, offset);
            EXPECT_EQ(Varnet::ConvertTimeStringToTime(text), c.second) << text.ToUtf8();
        }
    }
}

} // namespace
