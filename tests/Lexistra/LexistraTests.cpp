/*
 * Checks text conversion between UTF-8, UTF-16 and Windows code pages, and the choice of a
 * language and its code page. Most tests walk a table of inputs and expected results. Bad input
 * never counts as a failure of the call: it turns into U+FFFD on the way to Unicode, and into a
 * nearest character or '?' on the way to a code page, where a flag reports the loss. The language
 * tests change the process's environment variables, so they must not run beside other threads that
 * read them.
 */
#include "../Support/EnvironmentTestSupport.h"
#include "Lexistra/Lexistra.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using EnvironmentTest::CVariable;

TEST(Utf8ToUtf16, DecodesValidTextAndReplacesEachMaximalInvalidPart)
{
    struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"A\xC3\xA9\xE2\x82\xAC", u"A\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},             // four bytes become a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},             // U+10FFFF, the last code point
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong '/'
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
        {"\xE2\x82", u"\xFFFD"},                           // cut at the end
        {"\xE2\x82x", u"\xFFFDx"},                         // cut before an ASCII byte
        {"\x80\xBF", u"\xFFFD\xFFFD"},                     // lone continuation bytes
        {"\xFF", u"\xFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lexistra::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    // The explicit lengths keep the zero byte inside the text; a plain literal would end there.
    EXPECT_EQ(Lexistra::Utf8ToUtf16(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Utf16ToUtf8, EncodesPairsAndReplacesUnpairedSurrogates)
{
    // D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes in UTF-8. EF BF BD is
    // U+FFFD.
    struct {
        std::u16string utf16;
        const char* utf8;
    } cases[] = {
        {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xD83D", "\xEF\xBF\xBD"},                   // lead surrogate at the end
        {u"\xD83Dx", "\xEF\xBF\xBDx"},                 // lead surrogate before a plain unit
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // trail before lead is no pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lexistra::Utf16ToUtf8(c.utf16), c.utf8);
}

TEST(CodePages, CodePageZeroIsWindows1252WhateverTheLocale)
{
    // Both variables must stay in scope during the calls. If code page 0 followed this locale,
    // byte C0 would come back as the Cyrillic U+0410 and not as U+00C0.
    CVariable all("LC_ALL", "ru_RU.CP1251");
    CVariable lang("LANG", "ru_RU.CP1251");
    const std::string bytes = "\x80\x8A\x9F\xE9\xC0";
    const std::u16string text = u"\u20AC\u0160\u0178\u00E9\u00C0";
    EXPECT_EQ(Lexistra::CodePageToUnicode(bytes, 0), text);
    EXPECT_EQ(Lexistra::UnicodeToCodePage(text, 0), bytes);
    EXPECT_EQ(Lexistra::CodePageToUnicode(bytes, 1252), text);
}

// Every byte that a code page defines comes back unchanged from Unicode.
TEST(CodePages, DefinedBytesRoundTrip)
{
    for (int codePage : {1250, 1251, 1253}) {
        int defined = 0;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::u16string text = Lexistra::CodePageToUnicode(byte, codePage);
            ASSERT_EQ(text.size(), 1u) << codePage << " byte " << b;
            // U+FFFD marks a byte that the code page leaves undefined, and such a byte has no way
            // back.
            if (text[0] == u'\xFFFD')
                continue;
            ++defined;
            // Starts at the wrong value, so the check also fails if the call never writes the
            // flag.
            bool lossy = true;
            EXPECT_EQ(Lexistra::UnicodeToCodePage(text, codePage, &lossy), byte) << codePage << " byte " << b;
            EXPECT_FALSE(lossy);
            EXPECT_TRUE(Lexistra::CanEncode(text[0], codePage));
        }
        // Without this a code page that turned all bytes into U+FFFD would pass, every byte being
        // skipped. Up to five undefined bytes are accepted.
        EXPECT_GT(defined, 250) << codePage;
    }
    // A few letters that tell the code pages apart.
    EXPECT_EQ(Lexistra::CodePageToUnicode("\x8A\xB9", 1250), u"\u0160\u0105");
    EXPECT_EQ(Lexistra::CodePageToUnicode("\xC0\xFF", 1251), u"\u0410\u044F");
    EXPECT_EQ(Lexistra::CodePageToUnicode("\xC1\xF9", 1253), u"\u0391\u03C9");
}

// ASCII text in a code page that keeps ASCII converts without a converter: it
// must read and write as the converter reads and writes it, which a byte
// above 0x7F sends through the converter for the whole text.
TEST(CodePages, AsciiTextConvertsAsTheConverterConvertsIt)
{
    std::string ascii;
    for (int b = 0; b < 0x80; ++b)
        ascii.push_back(static_cast<char>(b));
    const std::u16string identity(ascii.begin(), ascii.end());
    for (int codePage :
         {0, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 20127, 28591, 28592, 28595, 28599, 28605, 65001}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(Lexistra::CodePageToUnicode(ascii, codePage), identity);
        // The same bytes and one more, through the converter.
        const std::u16string converted = Lexistra::CodePageToUnicode(ascii + "\xA0", codePage);
        // The extra byte must give exactly one character in each code page. In UTF-8 it is a lone
        // continuation byte and in 20127 it is undefined, so there the character is U+FFFD.
        ASSERT_EQ(converted.size(), ascii.size() + 1);
        EXPECT_EQ(converted.substr(0, ascii.size()), identity);
        bool lossy = true;
        EXPECT_EQ(Lexistra::UnicodeToCodePage(identity, codePage, &lossy), ascii);
        EXPECT_FALSE(lossy);
        // Some of these code pages hold the euro sign and others do not, so only the ASCII part is
        // compared and the flag is left unchecked.
        const std::string written = Lexistra::UnicodeToCodePage(identity + u"\u20AC", codePage, &lossy);
        EXPECT_EQ(written.substr(0, ascii.size()), ascii);
        for (char16_t character : {u'\0', u'A', u'~', u'\x7F'})
            EXPECT_TRUE(Lexistra::CanEncode(character, codePage)) << int(character);
    }
}

TEST(CodePages, UndefinedBytesBecomeTheReplacementCharacter)
{
    // The literals are split because a hex escape takes all hex digits that follow: \xD2b would be
    // one escape.
    EXPECT_EQ(Lexistra::CodePageToUnicode("a\xD2"
                                          "b",
                                          1253),
              u"a\xFFFD"
              "b");
    // 20127 is seven-bit ASCII, so everything from 0x80 up is undefined.
    EXPECT_EQ(Lexistra::CodePageToUnicode("\x80", 20127), u"\xFFFD");
}

TEST(CodePages, UnmappableCharactersBecomeTheirNearestOrAQuestionMark)
{
    // A character the code page holds is kept, otherwise its nearest form is written if the page
    // holds that, otherwise '?'. One replacement is enough to make the whole text lossy. In 1252
    // the second letter of the Polish word stays as F3, while its neighbours lose their marks. An
    // ellipsis becomes a single dot, as one character gives one.
    struct {
        std::u16string text;
        int codePage;
        const char* bytes;
        bool lossy;
    } cases[] = {
        {u"caf\u00E9", 1252, "caf\xE9", false},
        {u"caf\u00E9", 1251, "cafe", true}, // the base letter of a marked one
        {u"\u0141\u00F3d\u017A", 1252,
         "L\xF3"
         "dz",
         true}, // a stroke, then a mark dropped
        {u"\u201Cquoted\u201D \u2013 \u2026", 28591, "\"quoted\" - .", true},
        {u"\u201Cquoted\u201D", 1252, "\x93quoted\x94", false}, // 1252 holds them
        {u"non\u00A0breaking", 20127, "non breaking", true},
        {u"\u03A9", 1252, "?", true},         // no nearer form
        {u"\xD83D\xDE00!", 1252, "?!", true}, // one '?' for the whole pair
        {u"\xD83D!", 1252, "?!", true},       // unpaired lead surrogate
        {u"!\xDE00", 1252, "!?", true},       // unpaired trail surrogate
        {u"x\xD83D", 65001, "x?", true},      // UTF-8 cannot hold it either
        {u"\u20AC", 28591, "?", true},
    };
    for (const auto& c : cases) {
        // Set to the opposite of what is expected, so the call has to write the flag in both
        // cases.
        bool lossy = !c.lossy;
        EXPECT_EQ(Lexistra::UnicodeToCodePage(c.text, c.codePage, &lossy), c.bytes) << c.bytes;
        EXPECT_EQ(lossy, c.lossy) << c.bytes;
    }
}

TEST(CodePages, UnknownCodePageGivesReplacementsAndIsLossy)
{
    bool lossy = false;
    // An unknown code page still gives one replacement for each character, so the length of the
    // text survives.
    EXPECT_EQ(Lexistra::UnicodeToCodePage(u"ab", 99999, &lossy), "??");
    EXPECT_TRUE(lossy);
    EXPECT_EQ(Lexistra::CodePageToUnicode("ab", 99999), u"\xFFFD\xFFFD");
    EXPECT_FALSE(Lexistra::CanEncode(u'a', 99999));
}

TEST(CodePages, LongTextsConvertWhole)
{
    // Longer than one piece of the converter loop, with a pair across every
    // possible cut.
    std::u16string text;
    // Each round adds three units, so cuts at multiples of a piece size that 3 does not divide
    // fall in turn on every position, the middle of a pair included.
    for (int i = 0; i < 50000; ++i)
        text += u"\u00E9\xD83D\xDE00";
    const std::string utf8 = Lexistra::UnicodeToCodePage(text, 65001);
    // The accented letter takes two bytes and the pair four.
    EXPECT_EQ(utf8.size(), 50000u * 6);
    EXPECT_EQ(Lexistra::CodePageToUnicode(utf8, 65001), text);
    EXPECT_EQ(Lexistra::Utf8ToUtf16(utf8), text);
}

TEST(CanEncode, TellsWhetherTheCodePageHoldsTheCharacter)
{
    EXPECT_TRUE(Lexistra::CanEncode(u'\u20AC', 1252));
    EXPECT_FALSE(Lexistra::CanEncode(u'\u20AC', 28591));
    EXPECT_TRUE(Lexistra::CanEncode(u'\u0416', 1251));
    EXPECT_FALSE(Lexistra::CanEncode(u'\u0416', 1252));
    // CanEncode asks for the character itself: the nearest form, 'A', would fit in 1252 but does
    // not count. Half a surrogate pair fits nowhere, not even in UTF-8.
    EXPECT_FALSE(Lexistra::CanEncode(u'\u0100', 1252)); // no best-fit mappings
    EXPECT_FALSE(Lexistra::CanEncode(u'\xD83D', 65001));
    EXPECT_TRUE(Lexistra::CanEncode(u'\u4E2D', 65001));
}

TEST(NearestCharacter, GivesThePlainForm)
{
    // The answer is always one unit, so a ligature or a fraction, which would need several
    // letters, comes back unchanged, as does a character that is plain already.
    struct {
        char16_t character;
        char16_t nearest;
    } cases[] = {
        {u'\u00E9', u'e'},      {u'\u00C5', u'A'}, {u'\u1EA0', u'A'},      {u'\u0107', u'c'},
        {u'\u01FE', u'O'},      {u'\u0142', u'l'}, {u'\u0131', u'i'},      {u'\u0111', u'd'},
        {u'\uFF21', u'A'},      {u'\u00A0', u' '}, {u'\u2003', u' '},      {u'\u2018', u'\''},
        {u'\u2019', u'\''},     {u'\u201C', u'"'}, {u'\u201E', u'"'},      {u'\u00AB', u'"'},
        {u'\u2013', u'-'},      {u'\u2014', u'-'}, {u'\u2011', u'-'},      {u'\u2212', u'-'},
        {u'\u2026', u'.'},      {u'a', u'a'},      {u'\u03A9', u'\u03A9'}, {u'\uFB01', u'\uFB01'},
        {u'\u00BD', u'\u00BD'}, // "1/2" is no single character
        {u'\xD83D', u'\xD83D'},
    };
    // Compared as numbers, so that a failure prints codes in place of characters.
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(Lexistra::NearestCharacter(c.character)), static_cast<int>(c.nearest))
            << std::hex << static_cast<int>(c.character);
}

TEST(GetUserDefaultLanguage, FollowsTheLocaleEnvironment)
{
    // LC_ALL goes before LC_MESSAGES and that before LANG; an empty value is passed over like a
    // missing one. "C" does count as a value: it gives 0x0409 even though LANG names German. An id
    // holds the language in its low ten bits and the region above: 0x0C0C is language 0x0C, region
    // 3. Names that are not known also give 0x0409.
    struct {
        const char* all;
        const char* messages;
        const char* lang;
        Lexistra::LanguageId language;
    } cases[] = {
        {nullptr, nullptr, nullptr, 0x0409},
        {"C", nullptr, "de_DE.UTF-8", 0x0409},
        {"POSIX", nullptr, nullptr, 0x0409},
        {"C.UTF-8", nullptr, nullptr, 0x0409},
        {nullptr, nullptr, "de_DE.UTF-8", 0x0407},
        {nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", 0x0C0C},
        {"en_GB.UTF-8", "fr_CA.UTF-8", "de_DE.UTF-8", 0x0809},
        {"", "", "pt_BR", 0x0416},
        {nullptr, nullptr, "de", 0x0407},
        {nullptr, nullptr, "zh_TW.Big5", 0x0404},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", 0x241A},
        {nullptr, nullptr, "sr_RS.UTF-8", 0x281A},
        {nullptr, nullptr, "xx_YY", 0x0409},
        {nullptr, nullptr, "!!", 0x0409},
    };
    for (const auto& c : cases) {
        // All three are set anew for each case, so neither the machine's own locale nor the case
        // before can show through.
        CVariable all("LC_ALL", c.all);
        CVariable messages("LC_MESSAGES", c.messages);
        CVariable lang("LANG", c.lang);
        EXPECT_EQ(Lexistra::GetUserDefaultLanguage(), c.language) << (c.lang ? c.lang : "(none)");
    }
}

TEST(GetLanguageCodePage, GivesTheAnsiCodePage)
{
    // The language part alone does not decide: 0x081A and 0x0C1A share 0x1A, yet one uses 1250 and
    // the other 1251, and 0x042C and 0x082C differ in the same way. An unknown id such as 0x9999
    // falls back to 1252.
    struct {
        Lexistra::LanguageId language;
        int codePage;
    } cases[] = {
        {0x0409, 1252}, {0x0407, 1252}, {0x0415, 1250}, {0x0405, 1250}, {0x041A, 1250}, {0x081A, 1250}, {0x0C1A, 1251},
        {0x0419, 1251}, {0x0408, 1253}, {0x041F, 1254}, {0x042C, 1254}, {0x082C, 1251}, {0x040D, 1255}, {0x0401, 1256},
        {0x0425, 1257}, {0x042A, 1258}, {0x041E, 874},  {0x0411, 932},  {0x0804, 936},  {0x1004, 936},  {0x0412, 949},
        {0x0404, 950},  {0x0C04, 950},  {0x0439, 1252}, {0x9999, 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lexistra::GetLanguageCodePage(c.language), c.codePage) << std::hex << c.language;
}

} // namespace
