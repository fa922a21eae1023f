// The colour spaces and colours of the high-level content: the device, CIE,
// Indexed, Pattern and unsupported families, their conversions to RGB, their
// initial colours, their fall-backs for damaged parameters and the archive
// form of colours.
#include "ColourTestSupport.h"
#include "Colour/ColorClasses.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "Typified.ResourceDictImpl.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace ColourTest;
using ErrorTest::ExpectInternalError;

// Fixture for the cases that need a document behind them: `CColourDocument` supplies `Value`,
// `AddObject`, `storage` and `holder`. The device space and archive cases use plain TEST because
// their spaces are made without a parsed value.
class Colours : public ::testing::Test, public CColourDocument {};

// The colour classes are reached through the registry by name, and an archive record carries the
// same name, so a lost or renamed registration would also stop stored colours from loading.
TEST(ColourNames, EveryColourIsMadeByItsName)
{
    // The names are matched letter by letter, so spellings such as
    // "HighlevelConent.CCoplorDeviceCMYK" have to stay exactly as they stand here. The lambdas
    // capture nothing, which lets them convert to the plain function pointer `isA`.
    const struct {
        const char16_t* name;
        bool (*isA)(Tsl::IObject*);
    } rows[] = {
        {u"HighlevelContent.CColorDeviceGray", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorDeviceGray*>(o); }},
        {u"HighlevelContent.CColorDeviceRGB", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorDeviceRGB*>(o); }},
        {u"HighlevelConent.CCoplorDeviceCMYK", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorDeviceCMYK*>(o); }},
        {u"HighlevelContent.CColorCalGray", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorCalGray*>(o); }},
        {u"HighlevelConent.CColorCalRGB", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorCalRGB*>(o); }},
        {u"HighlevelContent.CColorLab", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorLab*>(o); }},
        {u"HighlevelContent.CColorIndexed", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorIndexed*>(o); }},
        {u"HighlevelContent.CColorPattern", [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorPattern*>(o); }},
        {u"HighlevelContent.CColorUnsupported",
         [](Tsl::IObject* o) { return !!dynamic_cast<HC::CColorUnsupported*>(o); }},
    };
    for (const auto& row : rows) {
        const Tsl::CUnicodeString name(row.name);
        Tsl::CPtr<HC::IColor> color = Tsl::CreateObject<HC::IColor>(name);
        ASSERT_TRUE(color);
        EXPECT_TRUE(row.isA(color.Get()));
        // A colour made by name has no space yet. Loading from an archive is what gives it one, so
        // code that gets a colour this way must be ready for a null space.
        EXPECT_EQ(color->GetColorSpace(), nullptr);
        // The way back must give the same name, since that is what ties the stored form to the
        // class that reads it.
        EXPECT_TRUE(Tsl::GetRegisteredName(*color) == name);
    }
}

// Limiting happens on conversion, not on creation: 1.2 converts as 1.0 but is still reported as
// 1.2. A level becomes a byte by rounding, so 0.25 * 255 = 63.75 gives 64, which is 0x40 in each
// of the three channels.
TEST(DeviceSpaces, GrayLevelsAreLimitedToBlackAndWhite)
{
    HC::CColorSpaceDeviceGray gray;
    const struct {
        double level;
        std::uint32_t rgb;
    } rows[] = {{0.5, 0x808080}, {1.0, 0xFFFFFF}, {0.25, 0x404040}, {0.0, 0}, {1.2, 0xFFFFFF}, {-0.2, 0}, {300.0, 0xFFFFFF}};
    for (const auto& row : rows)
        EXPECT_EQ(Convert(gray, {row.level}), row.rgb) << row.level;
    // A byte level is stored as a fraction of 255, not of 256, so that 255 becomes exactly 1.0.
    EXPECT_EQ(Std(gray.CreateGrayColor(128)->GetColorValue().Components), std::vector<double>{128 / 255.0});
    EXPECT_EQ(Std(gray.CreateDefaultColor()->GetColorValue().Components), std::vector<double>{0.0});
    // Components are kept as given.
    EXPECT_EQ(Std(gray.CreateColorFromComponents(Components({1.2}))->GetColorValue().Components),
              std::vector<double>{1.2});
}

// The packed value holds red in the low byte, green in the middle and blue in the high byte. So
// {0.2, 0.4, 0.6} gives the bytes 0x33, 0x66 and 0x99, packed as 0x996633.
TEST(DeviceSpaces, RgbChannelsAreLimitedFirst)
{
    HC::CColorSpaceDeviceRGB rgb;
    EXPECT_EQ(Convert(rgb, {1, 0, 0}), 0x0000FFu);
    EXPECT_EQ(Convert(rgb, {0, 0, 1}), 0xFF0000u);
    EXPECT_EQ(Convert(rgb, {0.2, 0.4, 0.6}), 0x996633u);
    // Each channel is limited to 0..1 before it is scaled and packed. Without that, the 2 in red
    // would spill into the green byte; here it gives 0xFF, -1 gives 0 and 0.5 gives 0x80.
    EXPECT_EQ(Convert(rgb, {2, -1, 0.5}), 0x8000FFu);
    EXPECT_EQ(Std(rgb.CreateRgbColor(0x00FF00)->GetColorValue().Components), (std::vector<double>{0, 1.0, 0}));
    // The number of components must be exactly three. Too few or too many gives a null colour
    // rather than an error, so callers have to test the result.
    EXPECT_FALSE(rgb.CreateColorFromComponents(Components({1, 0})));
    EXPECT_FALSE(rgb.CreateColorFromComponents(Components({1, 0, 0, 0})));
    EXPECT_EQ(Std(rgb.CreateDefaultColor()->GetColorValue().Components), (std::vector<double>{0, 0, 0}));
}

// The initial colour is full black ink and no other ink, not four zeros: four zeros mean no ink
// and convert to white. A default taken from the gray or RGB pattern of all zeros would therefore
// turn black into white.
TEST(DeviceSpaces, CmykStartsBlackAndConverts)
{
    HC::CColorSpaceDeviceCMYK cmyk;
    Tsl::CPtr<HC::IColor> initial = cmyk.CreateDefaultColor();
    const HC::CColorValue value = initial->GetColorValue();
    EXPECT_EQ(Std(value.Components), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_TRUE(value.PatternName.IsEmpty());
    EXPECT_EQ(cmyk.ConvertToRGB(initial.Get()), 0u);
    EXPECT_EQ(Convert(cmyk, {0, 0, 0, 0}), 0xFFFFFFu);
    EXPECT_EQ(Convert(cmyk, {1, 0, 0, 0}), 0xFFFF00u); // cyan: no red
    EXPECT_EQ(Convert(cmyk, {0, 1, 1, 0}), 0x0000FFu); // red
    EXPECT_FALSE(cmyk.CreateColorFromComponents(Components({0, 0, 0})));
}

// Equality needs the same space object and the same packed RGB value. Red 0.999 gives 254.745,
// which rounds to 255 and equals 1.0, while 0.9 lands near 230 and differs. An equal colour from
// another space object of the same class is still unequal.
TEST(DeviceSpaces, ColoursOfOneSpaceAreEqualByTheirRgbValue)
{
    HC::CColorSpaceDeviceRGB rgb;
    Tsl::CPtr<HC::CColorSpaceDeviceRGB> other = Tsl::MakeObject<HC::CColorSpaceDeviceRGB>();
    Tsl::CPtr<HC::IColor> red = rgb.CreateColorFromComponents(Components({1, 0, 0}));
    EXPECT_TRUE(red->IsEqual(rgb.CreateColorFromComponents(Components({0.999, 0, 0})).Get()));
    EXPECT_FALSE(red->IsEqual(rgb.CreateColorFromComponents(Components({0.9, 0, 0})).Get()));
    EXPECT_FALSE(red->IsEqual(other->CreateColorFromComponents(Components({1, 0, 0})).Get()));
    EXPECT_TRUE(red->IsEqual(red->Clone().Get()));
    // A clone refers to the very same space object. A copy of the space would make the clone
    // unequal to its source.
    EXPECT_EQ(red->Clone()->GetColorSpace(), &rgb);
    // Null is a caller's mistake here and raises an internal error instead of comparing as
    // unequal.
    ExpectInternalError([&] { red->IsEqual(nullptr); });
    HC::CColorSpaceDeviceGray gray;
    // A space converts its own colours; one made by another space raises an internal error, as
    // does null. `CColorSpaceUnsupported` differs and answers null with `NoRgbValue`.
    ExpectInternalError([&] { gray.ConvertToRGB(red.Get()); });
    ExpectInternalError([&] { rgb.ConvertToRGB(nullptr); });
}

// The archive form of a colour, written as an object and read back.
std::string Store(HC::IColor* color)
{
    Tsl::CMemoryFile file(u"colour");
    {
        // The inner block ends the archive's life before the bytes are taken out of the file, so
        // nothing can still be pending in the archive when `DetachData` empties it.
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        archive.WriteObject(color);
        archive.Close();
    }
    const std::vector<unsigned char> data = file.DetachData();
    return std::string(data.begin(), data.end());
}

// Reads one object record back. Damaged input leaves this function as an archive error, which the
// callers below expect. A successful load also needs the colour's space to be alive still, because
// the record refers to the space and does not contain it.
Tsl::CPtr<HC::IColor> Load(const std::string& bytes)
{
    Tsl::CMemoryFile file(std::vector<unsigned char>(bytes.begin(), bytes.end()), u"colour");
    Tsl::CArchive archive(file, Tsl::TArchiveMode::Load);
    return archive.ReadObjectOf<HC::IColor>();
}

// The bytes of the object record that names a class.
std::size_t RecordSize(const Tsl::CUnicodeString& name)
{
    // One leading byte, then two bytes for each character of the name.
    // "HighlevelContent.CColorDeviceRGB" has 32 characters, so its record takes 65 bytes.
    return 1 + 2 * name.GetLength();
}

// The space is kept in the stored form as an 8-byte reference, followed by the components as
// doubles. An RGB colour therefore takes 65 + 8 + 24 = 97 bytes. No component count is stored,
// since the class fixes it.
TEST(ColourArchive, ColoursComeBackWithTheirSpace)
{
    Tsl::CPtr<HC::CColorSpaceDeviceRGB> rgb = Tsl::MakeObject<HC::CColorSpaceDeviceRGB>();
    Tsl::CPtr<HC::IColor> color = rgb->CreateColorFromComponents(Components({0.2, 0.4, 0.6}));
    const std::string bytes = Store(color.Get());
    EXPECT_EQ(bytes.size(), RecordSize(u"HighlevelContent.CColorDeviceRGB") + 8 + 24);
    Tsl::CPtr<HC::IColor> loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    // The loaded colour points at the existing space object, not at a new one of the same kind;
    // `IsEqual` below depends on that identity.
    EXPECT_EQ(loaded->GetColorSpace(), rgb.Get());
    EXPECT_EQ(Std(loaded->GetColorValue().Components), (std::vector<double>{0.2, 0.4, 0.6}));
    EXPECT_TRUE(loaded->IsEqual(color.Get()));

    Tsl::CPtr<HC::CColorSpaceDeviceCMYK> cmyk = Tsl::MakeObject<HC::CColorSpaceDeviceCMYK>();
    Tsl::CPtr<HC::IColor> black = cmyk->CreateDefaultColor();
    // The size is reckoned from the registered spelling of the name: 33 characters give 67 bytes,
    // plus 8 for the space and 32 for four doubles, 107 in all.
    EXPECT_EQ(Store(black.Get()).size(), RecordSize(u"HighlevelConent.CCoplorDeviceCMYK") + 8 + 32);
    EXPECT_EQ(Std(Load(Store(black.Get()))->GetColorValue().Components), (std::vector<double>{0, 0, 0, 1}));
}

// Corrupt counts and dead references must end as `ERR_BAD_ARCHIVE`, before a count is used to size
// an array or a reference is followed.
TEST(ColourArchive, DamagedFormsAreArchiveErrors)
{
    Tsl::CPtr<HC::CColorSpaceDeviceRGB> rgb = Tsl::MakeObject<HC::CColorSpaceDeviceRGB>();
    // `CColorUnsupported` is used because its number of components varies, so its stored form has
    // a count that can be damaged.
    Tsl::CPtr<HC::CColorUnsupported> tint(new HC::CColorUnsupported(rgb.Get(), Components({0.5, 0.25})));
    std::string bytes = Store(tint.Get());
    // The 4-byte count follows the name record and the space reference. With a name of 34
    // characters that is 69 + 8 = 77, and two doubles after the count bring the whole to 97 bytes.
    const std::size_t countAt = RecordSize(u"HighlevelContent.CColorUnsupported") + 8;
    ASSERT_EQ(bytes.size(), countAt + 4 + 16);
    EXPECT_EQ(Std(Load(bytes)->GetColorValue().Components), (std::vector<double>{0.5, 0.25}));
    std::string negative = bytes;
    // The low byte of the count comes first, so offset 3 holds the sign bit: 2 becomes 0x80000002,
    // a negative number.
    negative[countAt + 3] = '\x80';
    ValueTest::ExpectCheckError([&] { Load(negative); }, Tsl::ERR_BAD_ARCHIVE);
    std::string large = bytes;
    // Offset 2 turns the count into 0x007F0002, which is 8323074 components. It is positive, yet
    // far beyond the 16 bytes that follow, so a check of the sign alone would let it through.
    large[countAt + 2] = '\x7F';
    ValueTest::ExpectCheckError([&] { Load(large); }, Tsl::ERR_BAD_ARCHIVE);
    // A space that is gone names nothing.
    std::string stale = Store(rgb->CreateDefaultColor().Get());
    // Dropping this pointer ends the space although `tint` is still alive, so a colour does not
    // keep its space alive. Whoever holds colours has to hold their space as well.
    rgb = nullptr;
    ValueTest::ExpectCheckError([&] { Load(stale); }, Tsl::ERR_BAD_ARCHIVE);
}

// Each parameter falls back on its own and as a whole: a short array, an element that is no number
// or a value that is no array gives gammas of 1, the identity matrix or a white point of 1, 1, 1,
// while sound neighbours are kept. The second row loses its gammas and matrix but keeps its white
// point.
TEST_F(Colours, CalRgbParametersAndTheirFallbacks)
{
    const struct {
        const char* text;
        std::vector<double> gammas;
        std::vector<double> matrix;
        std::vector<double> white;
    } rows[] = {
        {"[/CalRGB <<>>]", {1, 1, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 1, 1}},
        {"[/CalRGB << /Gamma [2 2] /Matrix [1 2 3 4 5 6 7 8] /WhitePoint [0.9505 1 1.089] >>]",
         {1, 1, 1},
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {0.9505, 1, 1.089}},
        {"[/CalRGB << /Gamma 2.2 /Matrix [1 2 3 4 5 6 7 8 /X] /WhitePoint [1 2] >>]",
         {1, 1, 1},
         {1, 0, 0, 0, 1, 0, 0, 0, 1},
         {1, 1, 1}},
        {"[/CalRGB << /Gamma [1.8 2 2.2] /Matrix [1 2 3 4 5 6 7 8 9] /WhitePoint [0.9505 1 /Z] >>]",
         {1.8, 2, 2.2},
         {1, 4, 7, 2, 5, 8, 3, 6, 9},
         {1, 1, 1}},
    };
    // `GetMatrix` returns the nine numbers transposed against the array in the file: 1 to 9 come
    // back as 1 4 7 2 5 8 3 6 9. Code that uses them must index them in that order.
    for (const auto& row : rows) {
        Tsl::CPtr<HC::CColorSpaceCalRGB> space = Tsl::MakeObject<HC::CColorSpaceCalRGB>(Value(row.text).Get());
        EXPECT_EQ(std::vector<double>(space->GetGammas(), space->GetGammas() + 3), row.gammas) << row.text;
        EXPECT_EQ(std::vector<double>(space->GetMatrix(), space->GetMatrix() + 9), row.matrix) << row.text;
        EXPECT_EQ(std::vector<double>(space->GetWhitePoint(), space->GetWhitePoint() + 3), row.white) << row.text;
        EXPECT_EQ(space->GetFamily(), 4);
        EXPECT_EQ(Std(space->CreateDefaultColor()->GetColorValue().Components), (std::vector<double>{0, 0, 0}));
        EXPECT_FALSE(space->CreateColorFromComponents(Components({1})));
        // Damaged parameters still leave a space that converts, so a colour in it gets a real RGB
        // value.
        EXPECT_NE(Convert(*space, {0.5, 0.5, 0.5}), HC::NoRgbValue);
    }
}

// Besides short, missing and mistyped white points, one whose middle value is 0 is replaced by 1,
// 1, 1 too. In each case the ends of the scale still come out as exact black and white.
TEST_F(Colours, CalGrayAndLabWhitePointsThatAreNoColourFallBack)
{
    for (const char* text : {"[/CalGray << /WhitePoint [0.9505 1] >>]", "[/CalGray << /WhitePoint /D65 >>]",
                             "[/CalGray << /WhitePoint [0.9505 0 1.089] >>]", "[/CalGray <<>>]"}) {
        Tsl::CPtr<HC::CColorSpaceCalGray> space = Tsl::MakeObject<HC::CColorSpaceCalGray>(Value(text).Get());
        EXPECT_EQ(std::vector<double>(space->GetWhitePoint(), space->GetWhitePoint() + 3), (std::vector<double>{1, 1, 1}))
            << text;
        EXPECT_EQ(space->GetGamma(), 1.0);
        EXPECT_EQ(Convert(*space, {1.0}), 0xFFFFFFu) << text;
        EXPECT_EQ(Convert(*space, {0.0}), 0u) << text;
    }
    for (const char* text : {"[/Lab << /WhitePoint [1 2] >>]", "[/Lab << >>]", "[/Lab]"}) {
        Tsl::CPtr<HC::CColorSpaceLab> space = Tsl::MakeObject<HC::CColorSpaceLab>(Value(text).Get());
        EXPECT_EQ(std::vector<double>(space->GetWhitePoint(), space->GetWhitePoint() + 3), (std::vector<double>{1, 1, 1}))
            << text;
        // Lightness runs from 0 to 100 here rather than from 0 to 1, so 100 with no a* or b* is
        // white.
        EXPECT_EQ(Convert(*space, {100, 0, 0}), 0xFFFFFFu) << text;
        EXPECT_EQ(Convert(*space, {0, 0, 0}), 0u) << text;
    }
    Tsl::CPtr<HC::CColorSpaceCalGray> gamma =
        Tsl::MakeObject<HC::CColorSpaceCalGray>(Value("[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]").Get());
    EXPECT_EQ(gamma->GetGamma(), 2.2);
    // Components beyond the range are kept and converted as the nearest.
    Tsl::CPtr<HC::IColor> bright = gamma->CreateColorFromComponents(Components({1.5}));
    EXPECT_EQ(Std(bright->GetColorValue().Components), std::vector<double>{1.5});
    EXPECT_EQ(gamma->ConvertToRGB(bright.Get()), 0xFFFFFFu);
}

// An index picks a group of bytes from the table, one byte for each base component, and the base
// space converts them. With three components, index 1 reads bytes 3 to 5, 00 FF 00, which is
// green.
TEST_F(Colours, IndexedEntriesConvertThroughTheirBase)
{
    Tsl::CPtr<HC::CColorSpaceIndexed> space =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceRGB 1 <FF000000FF00>]").Get(), storage.Get());
    ASSERT_TRUE(space->IsValid());
    EXPECT_EQ(space->GetBaseSpace(), storage->GetDeviceRGB());
    EXPECT_EQ(space->GetFamily(), 7);
    // The table has entries 0 and 1, so 1.5 ends at 1 whether it is rounded or cut, and -3 ends at
    // 0. An index out of range takes the nearest entry and is no error.
    const struct {
        double index;
        std::uint32_t rgb;
    } rows[] = {{0, 0x0000FF}, {1, 0x00FF00}, {1.4, 0x00FF00}, {1.5, 0x00FF00}, {-3, 0x0000FF}, {0.49, 0x0000FF}};
    for (const auto& row : rows)
        EXPECT_EQ(Convert(*space, {row.index}), row.rgb) << row.index;
    EXPECT_EQ(Std(space->CreateDefaultColor()->GetColorValue().Components), std::vector<double>{0});
    EXPECT_FALSE(space->CreateColorFromComponents(Components({0, 1})));

    Tsl::CPtr<HC::CColorSpaceIndexed> gray =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceGray 0 <80>]").Get(), storage.Get());
    EXPECT_EQ(Convert(*gray, {0}), 0x808080u);
    Tsl::CPtr<HC::CColorSpaceIndexed> rgb =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceRGB 0 (\\200@\\000)]").Get(), storage.Get());
    // The table may be a literal string as well as a hex string. \200 is 0x80, "@" is 0x40 and
    // \000 is 0, giving red 0x80 and green 0x40, packed as 0x004080.
    EXPECT_EQ(Convert(*rgb, {0}), 0x004080u);
    Tsl::CPtr<HC::CColorSpaceIndexed> below =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceRGB -4 <FF000000FF00>]").Get(), storage.Get());
    // A negative highest index counts as 0, so index 1 is brought back to entry 0, red, although
    // the table has bytes for a second entry.
    EXPECT_EQ(Convert(*below, {1}), 0x0000FFu);
}

TEST_F(Colours, IndexedLookupsThatAreShortOrOddAreMended)
{
    // A short table reads as padded with zeros.
    Tsl::CPtr<HC::CColorSpaceIndexed> shortTable =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceRGB 2 <FF000000FF>]").Get(), storage.Get());
    // Five bytes are given where three RGB entries need nine. Entry 1 has 00 FF and gets a zero
    // for blue, so it is still green; entry 2 is all padding and so black.
    EXPECT_EQ(Convert(*shortTable, {0}), 0x0000FFu);
    EXPECT_EQ(Convert(*shortTable, {1}), 0x00FF00u);
    EXPECT_EQ(Convert(*shortTable, {2}), 0u);
    Tsl::CPtr<HC::CColorSpaceIndexed> empty =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceGray 255 <>]").Get(), storage.Get());
    EXPECT_EQ(Convert(*empty, {200}), 0u);
    // A highest index that is no number is taken from the table.
    for (const char* text : {"[/Indexed /DeviceRGB /Two <FF000000FF000000FF>]", "[/Indexed /DeviceRGB (2) <FF000000FF000000FF>]"}) {
        Tsl::CPtr<HC::CColorSpaceIndexed> odd = Tsl::MakeObject<HC::CColorSpaceIndexed>(Value(text).Get(), storage.Get());
        // Nine bytes at three for each entry make three entries, so the highest index becomes 2,
        // and index 7 is limited to that.
        EXPECT_EQ(odd->GetHighestIndex(), 2) << text;
        EXPECT_EQ(Convert(*odd, {2}), 0xFF0000u) << text;
        EXPECT_EQ(Convert(*odd, {7}), 0xFF0000u) << text;
    }
    // The highest index is the largest 32-bit integer, so the table size it implies, four bytes
    // for each entry, does not fit in 32 bits. The lookup must cope without computing or reserving
    // that size in 32 bits, and 1e12 must be limited before it becomes an integer.
    Tsl::CPtr<HC::CColorSpaceIndexed> huge = Tsl::MakeObject<HC::CColorSpaceIndexed>(
        Value("[/Indexed /DeviceCMYK 2147483647 <000000FF>]").Get(), storage.Get());
    EXPECT_EQ(Convert(*huge, {0}), 0u);
    EXPECT_EQ(Convert(*huge, {1e12}), 0xFFFFFFu); // zero ink
}

// An Indexed space needs a base whose number of components is known, and -1 says it is not.
// Special, Pattern, Indexed and unknown bases give -1; such a space is still constructed, but
// reports itself invalid and converts to `NoRgbValue`.
TEST_F(Colours, IndexedBasesWithoutComponentsAreNotValid)
{
    AddObject(7, Parse("<< /N 4 >>"));
    const struct {
        const char* text;
        std::int32_t count;
    } rows[] = {
        {"[/Indexed [/Separation /Spot /DeviceCMYK 1 0 R] 0 <00>]", -1},
        {"[/Indexed [/DeviceN [/A /B] /DeviceCMYK 1 0 R] 0 <00>]", -1},
        {"[/Indexed /Pattern 0 <00>]", -1},
        {"[/Indexed [/Indexed /DeviceRGB 0 <000000>] 0 <00>]", -1},
        {"[/Indexed /Nothing 0 <00>]", -1},
        {"[/Indexed /DeviceCMYK 0 <00000000>]", 4},
        {"[/Indexed [/Lab << /WhitePoint [1 1 1] >>] 0 <000000>]", 3},
        {"[/Indexed [/CalGray << /WhitePoint [1 1 1] >>] 0 <00>]", 1},
    };
    for (const auto& row : rows) {
        Tsl::CPtr<AT::IColourSpace> value = Value(row.text);
        Tsl::CPtr<AT::IColourSpace> base;
        std::int32_t highest = 0;
        Tsl::CArray<unsigned char> lookup;
        // Reading the parameters succeeds even for a base that cannot be used. The base is judged
        // afterwards by `GetComponentCount`, so a successful `GetIndexed` does not mean a valid
        // space.
        ASSERT_TRUE(value->GetIndexed(base, highest, lookup)) << row.text;
        EXPECT_EQ(HC::CColorSpaceIndexed::GetComponentCount(base.Get()), row.count) << row.text;
        Tsl::CPtr<HC::CColorSpaceIndexed> space = Tsl::MakeObject<HC::CColorSpaceIndexed>(value.Get(), storage.Get());
        EXPECT_EQ(space->IsValid(), row.count > 0) << row.text;
        EXPECT_EQ(Convert(*space, {0}) == HC::NoRgbValue, row.count <= 0) << row.text;
    }
    // Parameters that cannot be read make no valid space.
    Tsl::CPtr<HC::CColorSpaceIndexed> broken =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceRGB]").Get(), storage.Get());
    // The highest index and the table are absent. The constructor does not throw on this, which is
    // why `IsValid` has to be asked afterwards.
    EXPECT_FALSE(broken->IsValid());
    EXPECT_EQ(Convert(*broken, {0}), HC::NoRgbValue);
}

TEST_F(Colours, IndexedLabEntriesSpanTheLabRange)
{
    Tsl::CPtr<HC::CColorSpaceIndexed> space = Tsl::MakeObject<HC::CColorSpaceIndexed>(
        Value("[/Indexed [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>] 1 <FF8080 008080>]")
            .Get(),
        storage.Get());
    ASSERT_TRUE(space->IsValid());
    // L* spans 0..100 and a*, b* the Range: 0x80 is a* = b* = 0.5, a neutral.
    const std::uint32_t white = Convert(*space, {0});
    const std::uint32_t black = Convert(*space, {1});
    // One shift for each channel. A small tolerance is allowed at both ends, as the conversion
    // from this white point need not hit 255 and 0 exactly.
    for (int shift : {0, 8, 16}) {
        EXPECT_GE((white >> shift) & 0xFF, 0xFDu);
        EXPECT_LE((black >> shift) & 0xFF, 2u);
    }
}

// Two guards against endless recursion are tried: a base that leads back to its own array, and a
// storage that goes on answering with another Indexed space.
TEST_F(Colours, AnIndexedBaseThatRefersToItsOwnSpaceIsRefused)
{
    AddObject(5, Parse("[/Indexed 5 0 R 0 <00>]"));
    Tsl::CPtr<AT::IColourSpace> value = Value("[/Indexed 5 0 R 0 <00>]");
    Tsl::CPtr<HC::CColorSpaceIndexed> space = Tsl::MakeObject<HC::CColorSpaceIndexed>(value.Get(), storage.Get());
    EXPECT_FALSE(space->IsValid());
    // The space is refused before the storage is asked for a base, so the cycle is not entered
    // even once.
    EXPECT_EQ(storage->requests, 0);

    // A storage that makes the same Indexed space again for every base it is
    // asked for stops at the nesting limit.
    class CLoopingStorage final : public HC::IColorSpaceStorage {
    public:
        explicit CLoopingStorage(AT::IColourSpace* value) : m_value(value) {}
        HC::IColorSpaceDeviceRGB* GetDeviceRGB() override { return nullptr; }
        HC::IColorSpaceDeviceGray* GetDeviceGray() override { return nullptr; }
        HC::IColorSpace* GetDeviceCMYK() override { return nullptr; }
        HC::IColorSpace* GetColorSpace(AT::IColourSpace*) override
        {
            ++requests;
            // Making the space asks this storage for a base again, from within the constructor.
            // The inner calls finish first, so after `push_back` the last element is the one made
            // by this call. The vector owns the spaces, because the interface returns a plain
            // pointer.
            m_made.push_back(Tsl::MakeObject<HC::CColorSpaceIndexed>(m_value.Get(), this));
            return m_made.back().Get();
        }
        HC::IColorSpace* GetColorSpaceByName(AT::IResourceDict*, const Tsl::CString&) override { return nullptr; }
        int requests = 0;

    private:
        Tsl::CPtr<AT::IColourSpace> m_value;
        std::vector<Tsl::CPtr<HC::CColorSpaceIndexed>> m_made;
    };
    // The base in the text is /DeviceRGB, whose component count is sound, so the check of the base
    // passes at each level and the nesting limit is what ends the recursion.
    Tsl::CPtr<CLoopingStorage> looping = Tsl::MakeObject<CLoopingStorage>(Value("[/Indexed /DeviceRGB 0 <000000>]").Get());
    Tsl::CPtr<HC::CColorSpaceIndexed> outer =
        Tsl::MakeObject<HC::CColorSpaceIndexed>(Value("[/Indexed /DeviceRGB 0 <000000>]").Get(), looping.Get());
    EXPECT_EQ(looping->requests, HC::CColorSpaceIndexed::MaxNesting);
}

// These spaces carry tints without converting them. The initial colour has 1.0 for each colorant
// name, three for /Cyan /Spot /Black; a list with an element that is no name, or no list, falls
// back to one tint.
TEST_F(Colours, UnsupportedSpacesKeepTintsAndStartAtFullTint)
{
    const struct {
        const char* text;
        std::int32_t family;
        std::vector<double> initial;
    } rows[] = {
        {"[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>]", 9, {1.0}},
        {"[/DeviceN [/Cyan /Spot /Black] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>]", 10, {1.0, 1.0, 1.0}},
        {"[/DeviceN [/Cyan 7 /Black] /DeviceCMYK << >>]", 10, {1.0}},
        {"[/DeviceN]", 10, {1.0}},
    };
    for (const auto& row : rows) {
        Tsl::CPtr<HC::CColorSpaceUnsupported> space = Tsl::MakeObject<HC::CColorSpaceUnsupported>(Value(row.text).Get());
        EXPECT_EQ(space->GetFamily(), row.family) << row.text;
        Tsl::CPtr<HC::IColor> initial = space->CreateDefaultColor();
        EXPECT_EQ(Std(initial->GetColorValue().Components), row.initial) << row.text;
        EXPECT_EQ(space->ConvertToRGB(initial.Get()), HC::NoRgbValue);
        EXPECT_EQ(space->ConvertToRGB(nullptr), HC::NoRgbValue);
    }
    Tsl::CPtr<HC::CColorSpaceUnsupported> space =
        Tsl::MakeObject<HC::CColorSpaceUnsupported>(Value("[/Separation /Spot /DeviceGray 1 0 R]").Get());
    // Unlike the device spaces, this one accepts any number of components given here: none, one,
    // or three for a /Separation with a single colorant.
    EXPECT_TRUE(Std(space->CreateColorFromComponents(Components({}))->GetColorValue().Components).empty());
    Tsl::CPtr<HC::IColor> light = space->CreateColorFromComponents(Components({0.2}));
    // Tints 0.2 and 0.9 count as equal, since both have `NoRgbValue` and there is no RGB
    // difference to tell them apart. Compare the components where the tint matters.
    EXPECT_TRUE(light->IsEqual(space->CreateColorFromComponents(Components({0.9})).Get()));
    EXPECT_EQ(Std(light->Clone()->GetColorValue().Components), std::vector<double>{0.2});
    HC::CColorValue value;
    value.Components = Components({0.1, 0.2, 0.3});
    EXPECT_EQ(Std(space->CreateColor(value)->GetColorValue().Components), (std::vector<double>{0.1, 0.2, 0.3}));
    EXPECT_EQ(space->GetColourSpaceValue()->GetFamily(), 9);
}

// Adds resources with three patterns: a shading pattern, a tiling pattern with its own colours,
// and "Stencil", a tiling pattern of /PaintType 2 that has to be given the colour it paints in.
class PatternColours : public Colours {
protected:
    PatternColours()
    {
        resources = Wrap<AT::CResourceDictImpl>(
            Parse("<< /Pattern << /Shade << /PatternType 2 /Shading << /ShadingType 2 >> >> "
                  "/Coloured << /PatternType 1 /PaintType 1 >> /Stencil << /PatternType 1 /PaintType 2 >> >> >>")
                .Get()
                ->AsDictionary());
    }
    // Leaves the components empty on purpose, which is enough for "Shade" and "Coloured" but not
    // for "Stencil".
    Tsl::CPtr<HC::IColor> Named(HC::IColorSpace& space, const char* name)
    {
        HC::CColorValue value;
        value.PatternName = Tsl::CString(name);
        return space.CreateColor(value);
    }
    Tsl::CPtr<AT::CResourceDictImpl> resources;
};

TEST_F(PatternColours, NamesBecomePatternColoursWithoutRgbValues)
{
    Tsl::CPtr<HC::CColorSpacePattern> space = Tsl::MakeObject<HC::CColorSpacePattern>(resources.Get());
    EXPECT_EQ(space->GetFamily(), 8);
    EXPECT_FALSE(Named(*space, "Missing"));
    // "Stencil" is in the resources, but without components it has no colour to paint in, so the
    // result is null just as for a missing name.
    EXPECT_FALSE(Named(*space, "Stencil"));
    // A pattern space has no initial colour, so code that handles any space must test
    // `CreateDefaultColor` for null before converting.
    EXPECT_FALSE(space->CreateDefaultColor());
    EXPECT_FALSE(space->CreateColorFromComponents(Components({1})));
    EXPECT_EQ(space->GetColourSpaceValue(), nullptr);
    for (const char* name : {"Shade", "Coloured"}) {
        Tsl::CPtr<HC::IColor> color = Named(*space, name);
        ASSERT_TRUE(color) << name;
        EXPECT_EQ(space->ConvertToRGB(color.Get()), HC::NoRgbValue);
        EXPECT_TRUE(color->IsEqual(Named(*space, name).Get()));
        EXPECT_TRUE(color->IsEqual(color->Clone().Get()));
        // A pattern colour has no components, and asking is no error.
        const HC::CColorValue value = color->GetColorValue();
        EXPECT_TRUE(value.Components.IsEmpty());
        EXPECT_TRUE(value.PatternName.IsEmpty());
        ExpectInternalError([&] { color->IsEqual(nullptr); });
    }
    EXPECT_FALSE(Named(*space, "Shade")->IsEqual(Named(*space, "Coloured").Get()));
    Tsl::CPtr<HC::CColorSpacePattern> other = Tsl::MakeObject<HC::CColorSpacePattern>(resources.Get());
    // Both spaces share one resource dictionary and the name is the same, yet the colours differ
    // because equality goes by the space object.
    EXPECT_FALSE(Named(*space, "Shade")->IsEqual(Named(*other, "Shade").Get()));
    Tsl::CPtr<HC::IColorPattern> pattern = Tsl::CheckedCast<HC::IColorPattern>(Named(*space, "Shade"));
    EXPECT_EQ(pattern->GetPattern()->GetPatternType(), 2);
    ExpectInternalError([] { Tsl::MakeObject<HC::CColorSpacePattern>(nullptr); });
}

// With components the same pattern does make a colour, and they become part of its identity: they
// survive cloning and the archive, and changing 0.6 to 0.9 makes it unequal. Since pattern colours
// have no RGB value, leaving components out of the comparison would make the two equal.
TEST_F(PatternColours, UncolouredTilingPatternsKeepTheComponentsTheyPaintIn)
{
    Tsl::CPtr<HC::CColorSpacePattern> space = Tsl::MakeObject<HC::CColorSpacePattern>(resources.Get());
    HC::CColorValue value;
    value.PatternName = Tsl::CString("Stencil");
    value.Components = Components({0.2, 0.4, 0.6});
    Tsl::CPtr<HC::IColor> color = space->CreateColor(value);
    ASSERT_TRUE(color);
    EXPECT_EQ(Tsl::CheckedCast<HC::IColorPattern>(color.Get())->GetPattern()->GetPatternType(), 1);
    const HC::CColorValue kept = color->GetColorValue();
    EXPECT_EQ(std::vector<double>(kept.Components.begin(), kept.Components.end()),
              (std::vector<double>{0.2, 0.4, 0.6}));
    EXPECT_TRUE(color->IsEqual(color->Clone().Get()));
    Tsl::CPtr<HC::IColor> loaded = Load(Store(color.Get()));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->IsEqual(color.Get()));
    value.Components = Components({0.2, 0.4, 0.9});
    EXPECT_FALSE(space->CreateColor(value)->IsEqual(color.Get()));
}

TEST_F(PatternColours, PatternColoursComeBackFromTheirArchive)
{
    Tsl::CPtr<HC::CColorSpacePattern> space = Tsl::MakeObject<HC::CColorSpacePattern>(resources.Get());
    Tsl::CPtr<HC::IColor> color = Named(*space, "Coloured");
    Tsl::CPtr<HC::IColor> loaded = Load(Store(color.Get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetColorSpace(), space.Get());
    EXPECT_TRUE(loaded->IsEqual(color.Get()));
    // A pattern colour made by name has neither space nor pattern. It can still be stored and
    // loaded, so a null space is valid in an archive, unlike a reference to a space that is gone.
    Tsl::CPtr<HC::IColor> empty = Tsl::CreateObject<HC::IColor>(u"HighlevelContent.CColorPattern");
    EXPECT_FALSE(Tsl::CheckedCast<HC::IColorPattern>(Load(Store(empty.Get())))->GetPattern());
}

// Making spaces and converting their colours reads the document and writes
// nothing into it.
TEST_F(Colours, SpacesLeaveTheirValuesAsTheyWere)
{
    // This dictionary stands where an ICC profile is expected, and its text is compared too, so a
    // change written into a referenced object is noticed as well as one in the value itself.
    Quillon::CPdfObject* profile = AddObject(7, Parse("<< /N 3 >>"));
    // Most of these are damaged or incomplete, because that is where a fallback could be written
    // back into the document. Defaults have to stay inside the space object.
    const char* const texts[] = {
        "[/CalGray << /WhitePoint [1 2] >>]",
        "[/CalRGB << /Gamma 2 >>]",
        "[/Lab]",
        "[/Indexed /DeviceRGB /Two <FF00>]",
        "[/Indexed [/ICCBased 7 0 R] 0 <000000>]",
        "[/DeviceN [/A /B] /DeviceCMYK << >>]",
    };
    for (const char* text : texts) {
        Tsl::CPtr<AT::IColourSpace> value = Value(text);
        // Taken after the value exists and before a space is made from it, so a difference can
        // come only from making the space, its default colour or the conversion.
        const std::string before = Text(holder->GetDictionary()) + Text(profile->GetValue().Get());
        Tsl::CPtr<HC::IColorSpace> space;
        switch (static_cast<std::int32_t>(value->GetFamily())) {
        case HC::ColorFamily_Indexed:
            // `space` takes its own reference while the temporary pointer still lives, so the
            // object outlasts this statement.
            space = Tsl::MakeObject<HC::CColorSpaceIndexed>(value.Get(), storage.Get()).Get();
            break;
        case HC::ColorFamily_DeviceN:
            space = Tsl::MakeObject<HC::CColorSpaceUnsupported>(value.Get()).Get();
            break;
        default:
            space = storage->GetColorSpace(value.Get());
        }
        ASSERT_TRUE(space) << text;
        space->ConvertToRGB(space->CreateDefaultColor().Get());
        EXPECT_EQ(Text(holder->GetDictionary()) + Text(profile->GetValue().Get()), before) << text;
    }
}

} // namespace
