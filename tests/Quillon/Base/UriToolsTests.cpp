// URI text: the delimiters of an address stay as they are, everything else
// outside the plain characters is escaped UTF-8; decoding takes whole UTF-8
// runs only.
#include "Base/UriTools.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;

TEST(UriTools, EncodesOnlyWhatAnAddressCannotHold)
{
    struct CCase {
        std::u16string text;
        std::string bytes;
    };
    const CCase cases[] = {
        {u"http://example.com/find?q=a&n=2#top", "http://example.com/find?q=a&n=2#top"},
        {u"a/b c:d", "a/b%20c:d"},
        {u"mailto:x@y.org", "mailto:x@y.org"},
        {u"[::1]!$'()*+,;=~-_.", "[::1]!$'()*+,;=~-_."},
        {u"100%", "100%25"},
        {u"caf\u00E9", "caf%C3%A9"},
        {u"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {u"\u20AC", "%E2%82%AC"},
        // A surrogate pair is one character, encoded in four bytes.
        {u"\U0001F600", "%F0%9F%98%80"},
        // An unpaired surrogate stands for U+FFFD.
        {std::u16string(1, u'\xD800'), "%EF%BF%BD"},
        {u"", ""},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(UriTools::EncodeUri(Tsl::CUnicodeString(c.text)).Std(), c.bytes) << c.bytes;
}

TEST(UriTools, DecodingGivesTheTextBack)
{
    for (const std::u16string text :
         {u"http://example.com/find?q=a&n=2#top", u"a/b c:d", u"caf\u00E9 100%", u"\U0001F600 and \u20AC", u""}) {
        Tsl::CUnicodeString decoded;
        ASSERT_TRUE(UriTools::DecodeUri(UriTools::EncodeUri(Tsl::CUnicodeString(text)), decoded));
        EXPECT_EQ(decoded.Std(), text);
    }
}

TEST(UriTools, DecodingRefusesBrokenEscapesAndBytes)
{
    struct CCase {
        std::string bytes;
        bool valid;
        std::u16string text; // what is appended, also after a failure
    };
    const CCase cases[] = {
        {"%41%42", true, u"AB"},
        {"%c3%a9", true, u"\u00E9"},
        {"a%20b", true, u"a b"},
        {"%4", false, u""},
        {"ab%", false, u"ab"},
        {"%G1", false, u""},
        {"ok\xC3", false, u""},
        // The halves of one character split between a plain run and escapes.
        {"\xC3%A9", false, u""},
        {"x%C0%AF", false, u"x"},  // an overlong form
        {"%ED%A0%80", false, u""}, // an encoded surrogate
    };
    for (const CCase& c : cases) {
        Tsl::CUnicodeString text;
        EXPECT_EQ(UriTools::DecodeUri(Tsl::CString(c.bytes), text), c.valid) << c.bytes;
        EXPECT_EQ(text.Std(), c.text) << c.bytes;
    }
}

TEST(UriTools, AReadAndAWriteBackKeepTheAddress)
{
    struct CCase {
        std::string bytes;
        std::u16string text;
    };
    // Escaped delimiters are data: their escapes stay in the text, and so
    // does an escaped "%" whose decoded form would begin one.
    const CCase cases[] = {
        {"http://example.com/find?q=a%26b", u"http://example.com/find?q=a%26b"},
        {"a%2Fb%2fc%3Dd%23e%3F%40", u"a%2Fb%2fc%3Dd%23e%3F%40"},
        {"a%26%C3%A9%26", u"a%26\u00E9%26"},
        {"%2541", u"%41"},
        {"%2526", u"%2526"},
        {"%252526", u"%252526"},
        {"%2525AB", u"%25AB"},
        {"100%25AB", u"100%AB"},
        {"a%2520b", u"a%20b"},
        {"100%25", u"100%"},
        {"50%25 off", u"50% off"},
        {"caf%C3%A9%20100%25", u"caf\u00E9 100%"},
        {"x%20y", u"x y"},
    };
    for (const CCase& c : cases) {
        Tsl::CUnicodeString text;
        ASSERT_TRUE(UriTools::DecodeUri(Tsl::CString(c.bytes), text)) << c.bytes;
        EXPECT_EQ(text.Std(), c.text) << c.bytes;
        EXPECT_EQ(UriTools::EncodeUri(text).Std(), c.bytes == "50%25 off" ? "50%25%20off" : c.bytes) << c.bytes;
    }
    // Text that holds a delimiter's escape is written with it; any other
    // "%" is text.
    EXPECT_EQ(UriTools::EncodeUri(Tsl::CUnicodeString(u"?q=a%26b&c=%e9")).Std(), "?q=a%26b&c=%25e9");
    EXPECT_EQ(UriTools::EncodeUri(Tsl::CUnicodeString(u"%%4%G1")).Std(), "%25%254%25G1");
}

TEST(UriTools, WhatAHostSetsReadsBackAsSet)
{
    struct CCase {
        std::u16string text;
        std::string bytes;
    };
    const CCase cases[] = {
        {u"http://x/100%AB", "http://x/100%25AB"},
        {u"a%20b", "a%2520b"},
        {u"%41", "%2541"},
        {u"%e9%", "%25e9%25"},
        {u"?q=a%26b", "?q=a%26b"},
        {u"%2526", "%2526"},
        {u"%25%26", "%2525%26"},
        {u"%25AB", "%2525AB"},
        {u"%252", "%25252"},
        {u"%%26", "%25%26"},
        {u"%2\u00E9", "%252%C3%A9"},
    };
    for (const CCase& c : cases) {
        const Tsl::CString bytes = UriTools::EncodeUri(Tsl::CUnicodeString(c.text));
        EXPECT_EQ(bytes.Std(), c.bytes) << c.bytes;
        Tsl::CUnicodeString decoded;
        ASSERT_TRUE(UriTools::DecodeUri(bytes, decoded)) << c.bytes;
        EXPECT_EQ(decoded.Std(), c.text) << c.bytes;
    }
}

TEST(UriTools, CharactersAndEscapes)
{
    for (const char16_t unit : {u'a', u'Z', u'5', u'/', u':', u'?', u'#', u'&', u'=', u'~', u'@'})
        EXPECT_TRUE(UriTools::IsUriCharacter(unit)) << static_cast<int>(unit);
    for (const char16_t unit : {u' ', u'%', u'"', u'<', u'\\', u'\x7F', u'\x00E9', u'\xD83D'})
        EXPECT_FALSE(UriTools::IsUriCharacter(unit)) << static_cast<int>(unit);
    EXPECT_EQ(UriTools::Utf16ToEscapedUtf8(u' ').Std(), "%20");
    EXPECT_EQ(UriTools::Utf16ToEscapedUtf8(u'\x00E9').Std(), "%C3%A9");
}

} // namespace
