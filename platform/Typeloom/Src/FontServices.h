// The font services over FreeType and fontconfig.
#pragma once

#include "Fonts/IFontServices.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace Typeloom {

// The folder of the standard fonts' programs and AFM metrics (fonts-urw-base35), unless
// the environment's TYPELOOM_STANDARD_FONT_DIR names another.
inline constexpr char DefaultStandardFontFolder[] = "/usr/share/fonts/type1/urw-base35";

struct CStandardFamily {
    const char16_t* family;
    const char* files[4]; // regular, bold, italic, bold italic
};

// The standard fonts are those of fonts-urw-base35 with the same metrics; ZapfDingbats has
// a family of its own (its metrics are the Dingbats font's, not the Symbol font's).
inline constexpr CStandardFamily StandardFamilies[] = {
    {u"Courier", {"NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic"}},
    {u"Helvetica", {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic"}},
    {u"Times", {"NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic"}},
    {u"Symbol", {"StandardSymbolsPS", "StandardSymbolsPS", "StandardSymbolsPS", "StandardSymbolsPS"}},
    {u"ZapfDingbats", {"D050000L", "D050000L", "D050000L", "D050000L"}},
};

// The program of a file, with the metrics of the AFM file when one is named (a missing
// metrics file leaves the program's own); a check error when it cannot be read.
Tsl::CPtr<Fonts::IFont> OpenFontFile(const std::string& path, const std::string& metricsPath);

// The font file of a standard family ("AdobeStd#Times") in a style (bold 1 + italic 2),
// without extension, in the standard-font folder; empty for a family that is none.
Tsl::CString StandardFontPath(const Tsl::CUnicodeString& family, int style);

// An installed font of the family, by fontconfig; null when fontconfig has no font of that
// family (a substitute of another family does not count unless `anyFamily`).
Tsl::CPtr<Fonts::IFont> FindInstalledFont(const Tsl::CUnicodeString& family, int style, bool anyFamily);
// The installed program of the family in the style that has TrueType or CFF outlines; null
// when the family has only Type 1 programs, or is not installed.
Tsl::CPtr<Fonts::IFont> FindInstalledOutlineFont(const Tsl::CUnicodeString& family, int style);

// The installed font nearest to the family and style, in fontconfig's order, that has a
// glyph for the character, of whatever family; null when no installed font has one.
Tsl::CPtr<Fonts::IFont> FindInstalledFontFor(const Tsl::CUnicodeString& family, int style, char32_t character);

class CFontLoader : public Fonts::IFontLoader {
public:
    void LoadFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CArray<unsigned char>& data,
                  const Tsl::CUnicodeString& name, int flags) override;
    void LoadFontFile(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CString& path, int flags) override;
    bool IsFontProgram(const Tsl::CArray<unsigned char>& data) override;
    void LoadFontTolerant(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CArray<unsigned char>& data,
                          const Tsl::CUnicodeString& name, int flags) override;

protected:
    ~CFontLoader() override = default;
};

// The installed fonts. A font found (or not found) once for a family and a
// style is answered again from the collection without asking fontconfig or
// reading the program again: a document of many copies of one page asks for
// the same few families thousands of times. The programs are read-only, so
// the fonts are shared by every caller; the collection may be shared by
// documents on several threads, so its answers are kept under a lock.
class CFontCollection : public Fonts::IFontCollection {
public:
    void FindFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CUnicodeString& family, int style, int flags) override;
    // FindInstalledFont, answered from the collection's earlier answers.
    Tsl::CPtr<Fonts::IFont> FindInstalled(const Tsl::CUnicodeString& family, int style, bool anyFamily);
    // FindInstalledFontFor, answered the same way.
    Tsl::CPtr<Fonts::IFont> FindInstalledFor(const Tsl::CUnicodeString& family, int style, char32_t character);

protected:
    ~CFontCollection() override = default;

private:
    using TKey = std::tuple<std::u16string, int, int, char32_t>;
    // kind: 0 a family, 1 any family, 2 a standard font, 3 a font that has the character,
    // 4 a program of the family with outlines.
    Tsl::CPtr<Fonts::IFont> Remember(const Tsl::CUnicodeString& family, int style, int kind, char32_t character = 0);

    std::mutex m_lock;
    std::map<TKey, Tsl::CPtr<Fonts::IFont>> m_found;
};

class CDefaultFontProvider : public Fonts::IDefaultFontProvider {
public:
    void GetDefaultFont(Tsl::CPtr<Fonts::IFont>& font, int flags, int style) override;

protected:
    ~CDefaultFontProvider() override = default;
};

class CFontServices : public Fonts::IFontServices {
public:
    CFontServices();

    Tsl::CPtr<Fonts::IFontCollection> GetFontCollection(int flags) override;
    Fonts::IDefaultFontProvider* GetDefaultFontProvider() override;
    std::size_t GetMaxFontProgramSize() override;
    Fonts::IFontLoader* GetFontLoader() override;
    void CreateTrueTypeSubsetter(Tsl::CPtr<Fonts::ITrueTypeSubsetter>& subsetter, Fonts::IFontData& data) override;

protected:
    ~CFontServices() override = default;

private:
    Tsl::CPtr<CDefaultFontProvider> m_defaultFonts;
    Tsl::CPtr<CFontLoader> m_loader;
};

} // namespace Typeloom
