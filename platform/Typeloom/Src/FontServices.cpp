/*
 * Opens font programs and finds installed and standard fonts by family and style. A collection is
 * the usual way in: it sends standard families to program files in a folder and other names to
 * fontconfig, and remembers each answer under its family, style, kind of search and character.
 * Below it, the free functions build a fontconfig pattern, check what fontconfig proposes and have
 * FreeType open the file. They remember nothing themselves; standard programs alone are shared by
 * the whole process. Where fontconfig is not available, the searches for installed fonts answer
 * null.
 */
#include "FontServices.h"

#include "FontconfigLibrary.h"
#include "Fonts/Utf16.h"
#include "FreeTypeFont.h"
#include "StandardFont.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace Typeloom {
namespace {

// Fontconfig takes UTF-8. ReadCharacter moves i over the second unit of a surrogate pair, so a
// pair gives one four-byte sequence; U+20AC gives E2 82 AC.
std::string Utf8(const std::u16string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = Fonts::ReadCharacter(text, i);
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

// Folds only A to Z and does not depend on the locale; bytes of non-ASCII characters have to be
// equal.
bool SameAsciiNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The standard programs, each read once in the process and shared by every collection (and
// so by every document): reading a Type 1 program costs a millisecond, and a face answers
// one call at a time. A program the build's table has (StandardFont.h) is answered from it
// without being read. A program that does not open is an error each time it is asked for,
// and is not remembered.
Tsl::CPtr<Fonts::IFont> OpenStandardFont(const std::string& path)
{
    static std::mutex lock;
    static std::map<std::string, Tsl::CPtr<Fonts::IFont>> fonts;
    // Held while the program is read, so two threads that ask for the same one do not both read
    // it; requests for other standard programs wait too.
    const std::lock_guard<std::mutex> guard(lock);
    // This adds a null entry when the path is new. The catch below removes it, so a failed open
    // leaves nothing behind.
    Tsl::CPtr<Fonts::IFont>& font = fonts[path];
    if (!font) {
        try {
            // The path has no extension: the table is searched with it as it is, and the files add
            // ".t1" and ".afm".
            if (const CStandardFontRecord* record = FindStandardFontRecord(path))
                font = Tsl::CPtr<Fonts::IFont>(new CStandardFont(*record, path));
            else
                font = OpenFontFile(path + ".t1", path + ".afm");
        } catch (...) {
            fonts.erase(path);
            throw;
        }
    }
    return font;
}

} // namespace

// Gives the program's path without extension, or an empty string when the family lacks the
// standard prefix or is not in the table. FindFont uses the empty answer to tell the cases apart.
Tsl::CString StandardFontPath(const Tsl::CUnicodeString& family, int style)
{
    const std::u16string prefix(Fonts::StandardFamilyPrefix);
    const std::u16string& name = family.Std();
    if (name.compare(0, prefix.size(), prefix) != 0)
        return {};
    const std::u16string rest = name.substr(prefix.size());
    for (const CStandardFamily& row : StandardFamilies) {
        if (rest != row.family)
            continue;
        const char* folder = std::getenv("TYPELOOM_STANDARD_FONT_DIR");
        // An environment variable that is set but empty counts as not set.
        std::string path = folder && *folder ? folder : DefaultStandardFontFolder;
        path += '/';
        // The two low style bits pick one of the four files: 0 regular, 1 bold, 2 italic, 3 both.
        path += row.files[style & 3];
        return Tsl::CString(std::move(path));
    }
    return {};
}

namespace {

using CPattern = std::unique_ptr<FcPattern, void (*)(FcPattern*)>;

// What fontconfig is asked for: the family in the style and, when given, a glyph for the
// character; with fontconfig's substitutions made.
CPattern FamilyPattern(const CFontconfig& fc, const std::string& name, int style, char32_t character)
{
    CPattern pattern(fc.PatternCreate(), fc.PatternDestroy);
    if (!pattern)
        Tsl::ThrowMemoryException();
    // An empty name adds no family, which leaves the choice to fontconfig's substitutions.
    if (!name.empty())
        fc.PatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    fc.PatternAddInteger(pattern.get(), FC_WEIGHT, (style & Fonts::FS_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc.PatternAddInteger(pattern.get(), FC_SLANT, (style & Fonts::FS_ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (character != 0) {
        // The pattern keeps its own hold on the set, so this one can be released at the end of the
        // block.
        std::unique_ptr<FcCharSet, void (*)(FcCharSet*)> set(fc.CharSetCreate(), fc.CharSetDestroy);
        if (!set || !fc.CharSetAddChar(set.get(), character) ||
            !fc.PatternAddCharSet(pattern.get(), FC_CHARSET, set.get()))
            Tsl::ThrowMemoryException();
    }
    // Fontconfig expects both substitutions, in this order, before a pattern is matched or sorted;
    // the null configuration means the current one.
    fc.ConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    fc.DefaultSubstitute(pattern.get());
    return pattern;
}

// The program of an installed file; null when it is no font FreeType reads.
Tsl::CPtr<Fonts::IFont> OpenInstalled(const char* file)
{
    // Only check errors turn into null, so a search can go on to another file; other exceptions,
    // such as lack of memory, reach the caller.
    try {
        return OpenFontFile(file, {});
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
}

// How many of the files fontconfig says have a character are read to find one that does:
// its tables are rarely wrong, and each file read costs the whole program.
constexpr int MostFilesTriedForACharacter = 4;

} // namespace

namespace {

// The installed program fontconfig matches to the family in the style, of the format when
// one is given (a format outweighs the family in fontconfig's match, so the family is
// checked afterwards unless any family serves).
Tsl::CPtr<Fonts::IFont> MatchInstalled(const std::string& name, int style, bool anyFamily, const char* format)
{
    const CFontconfig* fc = Fontconfig();
    if (!fc)
        return nullptr;
    const CPattern pattern = FamilyPattern(*fc, name, style, 0);
    if (format)
        fc->PatternAddString(pattern.get(), FC_FONTFORMAT, reinterpret_cast<const FcChar8*>(format));
    FcResult result = FcResultNoMatch;
    // The match is a new pattern that has to be destroyed here. The file name read from it below
    // belongs to it, so the file is opened while the match still lives.
    const CPattern match(fc->FontMatch(nullptr, pattern.get(), &result), fc->PatternDestroy);
    if (!match || result != FcResultMatch)
        return nullptr;
    FcChar8* file = nullptr;
    if (fc->PatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return nullptr;
    // Fontconfig answers with its nearest font even when the family is not installed, so the name
    // has to be compared. A font can list several family names, and any one of them is enough.
    if (!anyFamily) {
        bool same = false;
        FcChar8* found = nullptr;
        for (int i = 0; fc->PatternGetString(match.get(), FC_FAMILY, i, &found) == FcResultMatch; ++i)
            same = same || SameAsciiNoCase(reinterpret_cast<const char*>(found), name);
        if (!same)
            return nullptr;
    }
    // The format is a preference to fontconfig too, not a filter, so it is checked as well.
    if (format) {
        FcChar8* got = nullptr;
        if (fc->PatternGetString(match.get(), FC_FONTFORMAT, 0, &got) != FcResultMatch || !got ||
            std::string(reinterpret_cast<const char*>(got)) != format)
            return nullptr;
    }
    return OpenInstalled(reinterpret_cast<const char*>(file));
}

} // namespace

// Asks fontconfig and reads the file again on each call; CFontCollection::FindInstalled is the way
// that remembers.
Tsl::CPtr<Fonts::IFont> FindInstalledFont(const Tsl::CUnicodeString& family, int style, bool anyFamily)
{
    return MatchInstalled(Utf8(family.Std()), style, anyFamily, nullptr);
}

Tsl::CPtr<Fonts::IFont> FindInstalledOutlineFont(const Tsl::CUnicodeString& family, int style)
{
    const std::string name = Utf8(family.Std());
    // CFF is tried before TrueType. The opened font's own type is checked as well, and a Type 1
    // font moves the search on to the next format.
    for (const char* format : {"CFF", "TrueType"}) {
        Tsl::CPtr<Fonts::IFont> font = MatchInstalled(name, style, false, format);
        if (font && font->GetFontType() != Fonts::FT_TYPE1)
            return font;
    }
    return nullptr;
}

Tsl::CPtr<Fonts::IFont> FindInstalledFontFor(const Tsl::CUnicodeString& family, int style, char32_t character)
{
    if (character == 0)
        return nullptr;
    const CFontconfig* fc = Fontconfig();
    if (!fc)
        return nullptr;
    const CPattern pattern = FamilyPattern(*fc, Utf8(family.Std()), style, character);
    // In fontconfig's order the fonts with the character come before those without it, and
    // among them the nearest to the family and style first.
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so fonts that add no new characters to those before them stay in
    // the list. The set owns the candidates and their strings.
    const std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> sorted(
        fc->FontSort(nullptr, pattern.get(), FcFalse, nullptr, &result), fc->FontSetDestroy);
    if (!sorted)
        return nullptr;
    int tried = 0;
    for (int i = 0; i < sorted->nfont && tried < MostFilesTriedForACharacter; ++i) {
        FcPattern* candidate = sorted->fonts[i];
        FcCharSet* set = nullptr;
        FcChar8* file = nullptr;
        // Candidates passed over here cost no file read and do not count towards the limit.
        if (fc->PatternGetCharSet(candidate, FC_CHARSET, 0, &set) != FcResultMatch || !set ||
            !fc->CharSetHasChar(set, character) ||
            fc->PatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        ++tried;
        Tsl::CPtr<Fonts::IFont> font = OpenInstalled(reinterpret_cast<const char*>(file));
        // The opened program has the last word: a font whose own map lacks the character is
        // dropped and the next candidate tried.
        if (font && font->GetGlyphIndexForCodePoint(character) > 0)
            return font;
    }
    return nullptr;
}

void CFontLoader::LoadFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CArray<unsigned char>& data,
                           const Tsl::CUnicodeString&, int)
{
    font = Tsl::CPtr<Fonts::IFont>(CFreeTypeFont::Open(data, {}, false).Get());
}

void CFontLoader::LoadFontFile(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CString& path, int)
{
    font = OpenFontFile(path.Std(), {});
}

// Opens with the same arguments as LoadFontTolerant, so a true answer does not promise that
// LoadFont takes the program.
bool CFontLoader::IsFontProgram(const Tsl::CArray<unsigned char>& data)
{
    try {
        CFreeTypeFont::Open(data, {}, true);
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

void CFontLoader::LoadFontTolerant(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CArray<unsigned char>& data,
                                   const Tsl::CUnicodeString&, int)
{
    font = Tsl::CPtr<Fonts::IFont>(CFreeTypeFont::Open(data, {}, true).Get());
}

// Leaves font null when nothing is found. A request for an outline program gets null for a
// standard family, without a search among the installed fonts.
void CFontCollection::FindFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CUnicodeString& family, int style, int flags)
{
    font = nullptr;
    const bool outline = (flags & Fonts::FLF_OUTLINE_PROGRAM) != 0;
    if (!StandardFontPath(family, style).Std().empty()) {
        if (!outline) // a standard program is a Type 1 program
            font = Remember(family, style & 3, 2);
        return;
    }
    // An unknown name with the standard prefix ends here; passed on, it would be looked up in
    // fontconfig as a family name.
    if (family.Std().compare(0, std::u16string(Fonts::StandardFamilyPrefix).size(), Fonts::StandardFamilyPrefix) == 0)
        return; // no other standard family
    font = Remember(family, style, outline ? 4 : 0);
}

Tsl::CPtr<Fonts::IFont> CFontCollection::FindInstalled(const Tsl::CUnicodeString& family, int style, bool anyFamily)
{
    return Remember(family, style, anyFamily ? 1 : 0);
}

Tsl::CPtr<Fonts::IFont> CFontCollection::FindInstalledFor(const Tsl::CUnicodeString& family, int style,
                                                          char32_t character)
{
    return Remember(family, style, 3, character);
}

// Kinds: 0 the family itself, 1 any family if need be, 2 a standard program, 3 a font with the
// character, 4 an outline program. A null answer is remembered too, so a font installed later is
// not seen by a collection that has already looked for it in vain. A search that throws is not
// remembered.
Tsl::CPtr<Fonts::IFont> CFontCollection::Remember(const Tsl::CUnicodeString& family, int style, int kind,
                                                  char32_t character)
{
    const TKey key{family.Std(), style, kind, character};
    {
        // The lock covers the map but not the search, so a slow search does not hold up other
        // requests.
        std::lock_guard<std::mutex> guard(m_lock);
        if (auto found = m_found.find(key); found != m_found.end())
            return found->second;
    }
    Tsl::CPtr<Fonts::IFont> font;
    if (kind == 2) {
        font = OpenStandardFont(StandardFontPath(family, style).Std());
    } else if (kind == 3) {
        font = FindInstalledFontFor(family, style, character);
    } else if (kind == 4) {
        font = FindInstalledOutlineFont(family, style);
    } else {
        font = FindInstalledFont(family, style, kind == 1);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Two threads may have searched for the same key at once. The first entry stays and both get
    // that font, the later one being let go.
    return m_found.emplace(key, font).first->second;
}

void CDefaultFontProvider::GetDefaultFont(Tsl::CPtr<Fonts::IFont>& font, int, int style)
{
    // The first search insists on the family. The second has to accept any, since "sans-serif" is
    // a generic name that the font fontconfig picks does not normally bear.
    font = FindInstalledFont(u"DejaVu Sans", style, false);
    if (!font)
        font = FindInstalledFont(u"sans-serif", style, true);
    if (!font)
        Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"no installed font");
}

CFontServices::CFontServices() : m_defaultFonts(new CDefaultFontProvider()), m_loader(new CFontLoader()) {}

// Each call makes a new collection with an empty memory, so a caller that wants remembered answers
// has to keep the one it got.
Tsl::CPtr<Fonts::IFontCollection> CFontServices::GetFontCollection(int)
{
    return Tsl::CPtr<Fonts::IFontCollection>(new CFontCollection());
}

// The pointer is lent: the services hold the provider, as they do the loader below.
Fonts::IDefaultFontProvider* CFontServices::GetDefaultFontProvider() { return m_defaultFonts.Get(); }

std::size_t CFontServices::GetMaxFontProgramSize() { return MaxFontProgramSize; }

Fonts::IFontLoader* CFontServices::GetFontLoader() { return m_loader.Get(); }

} // namespace Typeloom
