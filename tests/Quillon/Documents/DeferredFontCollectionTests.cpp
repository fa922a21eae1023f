// The font collection of a document made without font services: it makes the
// services' collection at its first lookup and answers as that collection.
#include "Documents/DeferredFontCollection.h"
#include "Documents/PdfServicesImpl.h"
#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

Tsl::CPtr<Fonts::IFontCollection> ServicesCollection()
{
    return Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)->GetFontCollection(0);
}

// The family of the font a collection finds, "-" when it finds none.
std::u16string Found(Fonts::IFontCollection& collection, const char16_t* family, int style)
{
    Tsl::CPtr<Fonts::IFont> font;
    collection.FindFont(font, Tsl::CUnicodeString(family), style, 0);
    return font ? font->GetFamilyName().Std() : u"-";
}

TEST(CDeferredFontCollection, FindsWhatTheServicesCollectionFinds)
{
    // What a document opened without font services holds.
    Tsl::CPtr<Tsl::IObject> made = Quillon::CPdfServicesImpl::CreateFontServices();
    auto* deferred = dynamic_cast<Fonts::IFontCollection*>(made.Get());
    ASSERT_NE(deferred, nullptr);
    Tsl::CPtr<Fonts::IFontCollection> services = ServicesCollection();
    // The first lookup, a standard font in each style, one of a family no system has.
    const struct {
        const char16_t* family;
        int style;
    } lookups[] = {{u"AdobeStd#Helvetica", 0}, {u"AdobeStd#Helvetica", 1}, {u"AdobeStd#Times", 2},
                   {u"AdobeStd#Courier", 3},   {u"AdobeStd#Symbol", 0},    {u"AdobeStd#ZapfDingbats", 0},
                   {u"No Such Family Anywhere", 0}, {u"AdobeStd#Helvetica", 0}};
    for (const auto& lookup : lookups) {
        SCOPED_TRACE(std::string(lookup.family, lookup.family + std::char_traits<char16_t>::length(lookup.family)));
        EXPECT_EQ(Found(*deferred, lookup.family, lookup.style), Found(*services, lookup.family, lookup.style));
    }
}

TEST(CDeferredFontCollection, FirstLookupsFromSeveralThreadsMakeOneCollection)
{
    Tsl::CPtr<Tsl::IObject> made = Quillon::CPdfServicesImpl::CreateFontServices();
    auto* deferred = dynamic_cast<Fonts::IFontCollection*>(made.Get());
    ASSERT_NE(deferred, nullptr);
    const std::u16string expected = Found(*ServicesCollection(), u"AdobeStd#Times", 0);
    std::vector<std::u16string> found(4);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < found.size(); ++index)
        threads.emplace_back([&, index] { found[index] = Found(*deferred, u"AdobeStd#Times", 0); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::u16string& family : found)
        EXPECT_EQ(family, expected);
}

} // namespace
