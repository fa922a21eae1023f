/*
 * Tables and short scenarios check which XML names are valid, how a name finds and shares its
 * prefix entry, and how string values behave that hold either 8-bit or UTF-16 text. The prefix
 * index works as a cache, so the order of calls in its test matters. Misuse is expected to end in
 * an internal error.
 */
#include "ErrorTestSupport.h"
#include "Xml/XmlName.h"

#include <gtest/gtest.h>

namespace {

using ExportUtils::CStringValue;
using ExportUtils::CXmlName;

TEST(CXmlName, TellsValidNames)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"dc:title", true},   {"_a.b-c", true},   {"a:b:c", true}, {":x", true}, {"1abc", false},
        {"a::b", false},      {"has space", false}, {"caf\xC3\xA9", false}, {"-x", false}, {"x<y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CXmlName::IsValidName(c.text), c.valid) << c.text;
    ErrorTest::ExpectInternalError([] { CXmlName name("1abc"); });
    EXPECT_TRUE(CXmlName("").IsValid());
}

TEST(CXmlName, SharesOnePrefixEntry)
{
    const CXmlName title("dc:title");
    const CXmlName creator("dc:creator");
    EXPECT_EQ(title.GetPrefix(), CStringValue("dc"));
    EXPECT_EQ(creator.GetPrefix(), CStringValue("dc"));
    EXPECT_EQ(title.GetPrefixIndex(), creator.GetPrefixIndex());
    const CXmlName copy(title);
    // A copy starts without the index: -1 means not looked up yet, and the GetPrefix call below
    // fills it in. A name without a prefix gets 0 instead.
    EXPECT_EQ(copy.GetPrefixIndex(), -1);
    copy.GetPrefix();
    EXPECT_EQ(copy.GetPrefixIndex(), title.GetPrefixIndex());
    const CXmlName plain("title");
    EXPECT_TRUE(plain.GetPrefix().IsEmpty());
    EXPECT_EQ(plain.GetPrefixIndex(), 0);
    EXPECT_EQ(CXmlName("a:b:c").GetPrefix(), CStringValue("a"));
}

TEST(CStringValue, AppendsAndComparesAcrossSides)
{
    CStringValue value("abc");
    CStringValue::Append(value, CStringValue(u"d\u00E9"));
    EXPECT_TRUE(value.IsUnicode());
    EXPECT_TRUE(value.GetText8().IsEmpty());
    EXPECT_EQ(value.GetUnicode(), Tsl::CUnicodeString(u"abcd\u00E9"));
    CStringValue::Append(value, CStringValue("f"));
    EXPECT_EQ(value.GetUnicode(), Tsl::CUnicodeString(u"abcd\u00E9f"));

    EXPECT_LT(CStringValue::Compare(CStringValue(), CStringValue("a")), 0);
    EXPECT_EQ(CStringValue::Compare(CStringValue(), CStringValue()), 0);
    EXPECT_EQ(CStringValue::Compare(CStringValue("same"), CStringValue(u"same")), 0);
    // Compare goes by the characters, while == also tells the 8-bit side from the UTF-16 side, so
    // the same text can compare as 0 and still not be equal.
    EXPECT_FALSE(CStringValue("same") == CStringValue(u"same"));
    ErrorTest::ExpectInternalError([] { CStringValue(u"\u00E9").ToString8(); });
}

TEST(CStringValue, FindsSignificantSpaces)
{
    const struct {
        const char16_t* text;
        bool significant;
    } cases[] = {{u" lead", true}, {u"trail ", true}, {u"one two", false}, {u"two  spaces", true},
                 {u" ", true},     {u"", false},      {u"a\u3000\u3000b", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(CStringValue(c.text).HasSignificantSpaces(), c.significant);
        const Tsl::CUnicodeString text(c.text);
        // The 8-bit side is tried with the ASCII rows alone; the row with U+3000 is left out here.
        if (CStringValue::IsAscii(text)) {
            EXPECT_EQ(CStringValue(text.ToCodePage(0)).HasSignificantSpaces(), c.significant);
        }
    }
}

} // namespace
