// Windows language identifiers: the user's default language and the 8-bit
// code page of a language, from ICU's locale data.
#include "IcuLibrary.h"
#include "Lexistra/Lexistra.h"

#include <cstdlib>
#include <string>
#include <unicode/uloc.h>

namespace Lexistra {

namespace {

constexpr LanguageId kEnglishUs = 0x0409;
constexpr int kWesternCodePage = 1252;

constexpr unsigned kSublanguageShift = 10;
constexpr unsigned kNeutralSublanguage = 0x00;
constexpr unsigned kCustomNeutralSublanguage = 0x1F; // ICU's language-only identifiers (0x7Cxx)
constexpr std::uint32_t kLanguageIdMask = 0xFFFF;    // an LCID holds a sort order above its LANGID

// The locale environment in the order that decides the messages' language.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

struct CScriptCodePage {
    const char* script;
    int codePage;
};
constexpr CScriptCodePage kScriptCodePages[] = {
    {"Cyrl", 1251}, {"Grek", 1253}, {"Hebr", 1255}, {"Arab", 1256}, {"Thai", 874},
    {"Jpan", 932},  {"Hans", 936},  {"Kore", 949},  {"Hant", 950},
};

struct CLanguageCodePage {
    const char* language;
    int codePage;
};
// Languages written in Latin letters whose code page is not the western one.
constexpr CLanguageCodePage kLatinCodePages[] = {
    {"bs", 1250}, {"cs", 1250}, {"hr", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250},
    {"sk", 1250}, {"sl", 1250}, {"sq", 1250}, {"sr", 1250}, {"tk", 1250}, {"az", 1254},
    {"tr", 1254}, {"uz", 1254}, {"et", 1257}, {"lt", 1257}, {"lv", 1257}, {"vi", 1258},
};

using CLocaleText = char[ULOC_FULLNAME_CAPACITY];

std::string LikelyLocale(const std::string& locale)
{
    CLocaleText likely{};
    UErrorCode status = U_ZERO_ERROR;
    Icu().uloc_addLikelySubtags(locale.c_str(), likely, sizeof likely, &status);
    return U_SUCCESS(status) ? std::string(likely) : locale;
}

std::string LocalePart(int32_t (*part)(const char*, char*, int32_t, UErrorCode*), const std::string& locale)
{
    CLocaleText text{};
    UErrorCode status = U_ZERO_ERROR;
    part(locale.c_str(), text, sizeof text, &status);
    return U_SUCCESS(status) ? std::string(text) : std::string();
}

// The identifier when it names a language of a country, 0 otherwise.
LanguageId SpecificLanguage(const std::string& locale)
{
    const std::uint32_t lcid = Icu().uloc_getLCID(locale.c_str()) & kLanguageIdMask;
    const unsigned sublanguage = lcid >> kSublanguageShift;
    if (sublanguage == kNeutralSublanguage || sublanguage == kCustomNeutralSublanguage)
        return 0;
    return static_cast<LanguageId>(lcid);
}

// A POSIX locale name ("sr_RS.UTF-8@latin") as an ICU locale ("sr_Latn_RS").
std::string IcuLocale(std::string name)
{
    std::string modifier;
    if (auto at = name.find('@'); at != std::string::npos) {
        modifier = name.substr(at + 1);
        name.resize(at);
    }
    if (auto dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    CLocaleText canonical{};
    UErrorCode status = U_ZERO_ERROR;
    Icu().uloc_canonicalize(name.c_str(), canonical, sizeof canonical, &status);
    if (U_FAILURE(status))
        return std::string();
    std::string locale(canonical);
    const char* script = modifier == "latin" ? "Latn" : modifier == "cyrillic" ? "Cyrl" : nullptr;
    if (script) {
        std::string country = LocalePart(Icu().uloc_getCountry, locale);
        locale = LocalePart(Icu().uloc_getLanguage, locale) + "_" + script + (country.empty() ? "" : "_" + country);
    }
    return locale;
}

} // namespace

LanguageId GetUserDefaultLanguage()
{
    std::string name;
    for (const char* variable : kLocaleVariables) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C."))
        return kEnglishUs;
    const std::string locale = IcuLocale(name);
    if (locale.empty())
        return kEnglishUs;
    // A bare language or one that ICU only knows without a country takes the
    // country where it is mostly spoken ("de" is German of Germany).
    const std::string likely = LikelyLocale(locale);
    const std::string candidates[] = {
        locale,
        likely,
        LocalePart(Icu().uloc_getLanguage, likely) + "_" + LocalePart(Icu().uloc_getCountry, likely),
    };
    for (const std::string& candidate : candidates) {
        if (LanguageId language = SpecificLanguage(candidate))
            return language;
    }
    return kEnglishUs;
}

int GetLanguageCodePage(LanguageId language)
{
    CLocaleText locale{};
    UErrorCode status = U_ZERO_ERROR;
    Icu().uloc_getLocaleForLCID(language, locale, sizeof locale, &status);
    if (U_FAILURE(status))
        return kWesternCodePage;
    const std::string likely = LikelyLocale(locale);
    const std::string script = LocalePart(Icu().uloc_getScript, likely);
    for (const CScriptCodePage& entry : kScriptCodePages) {
        if (script == entry.script)
            return entry.codePage;
    }
    if (script != "Latn")
        return kWesternCodePage;
    const std::string code = LocalePart(Icu().uloc_getLanguage, likely);
    for (const CLanguageCodePage& entry : kLatinCodePages) {
        if (code == entry.language)
            return entry.codePage;
    }
    return kWesternCodePage;
}

} // namespace Lexistra
