// The font services: installed and standard fonts, loading of font programs, repair of
// damaged OpenType data.
#pragma once

#include "Fonts/IFont.h"
#include "Fonts/IFontSubsetter.h"

namespace Fonts {

inline constexpr char16_t FontServicesClassName[] = u"Typeloom.FontServices";
inline constexpr char16_t OpenTypeRecovererClassName[] = u"Fonts.IOpenTypeRecoverer";
inline constexpr char16_t BinaryDataReaderFactoryClassName[] = u"Fonts.IBinaryDataReaderFactory";

// The prefix of the family names of the 14 standard fonts ("AdobeStd#Helvetica").
inline constexpr char16_t StandardFamilyPrefix[] = u"AdobeStd#";

// Style bits of FindFont and GetDefaultFont (further bits are ignored).
enum TFontStyle : int {
    FS_BOLD = 1,
    FS_ITALIC = 2,
};

// Flags of IFontCollection::FindFont (further bits are ignored).
enum TFontLookupFlags : int {
    // A program whose glyphs can be coded by glyph index, so written vertically: TrueType
    // or CFF outlines, never a Type 1 program of the family.
    FLF_OUTLINE_PROGRAM = 0x100,
};

class IFontCollection : public virtual Tsl::IObject {
public:
    // The font of a family in a style, null when the collection has none. The families
    // "AdobeStd#Courier", "AdobeStd#Helvetica", "AdobeStd#Times", "AdobeStd#Symbol" and
    // "AdobeStd#ZapfDingbats" are the standard fonts, with advances in units of 1/1000 em.
    // With FLF_OUTLINE_PROGRAM in the flags, only a program of the family with outlines.
    virtual void FindFont(Tsl::CPtr<IFont>& font, const Tsl::CUnicodeString& family, int style, int flags) = 0;

protected:
    ~IFontCollection() override = default;
};

class IDefaultFontProvider : public virtual Tsl::IObject {
public:
    // A font for text that asks for no font; a check error when no font is installed.
    virtual void GetDefaultFont(Tsl::CPtr<IFont>& font, int flags, int style) = 0;

protected:
    ~IDefaultFontProvider() override = default;
};

class IFontLoader : public virtual Tsl::IObject {
public:
    // Opens a whole font program; a check error when the bytes are no usable program.
    virtual void LoadFont(Tsl::CPtr<IFont>& font, const Tsl::CArray<unsigned char>& data,
                          const Tsl::CUnicodeString& name, int flags) = 0;
    // Opens a font file; a check error when it cannot be read or is no font.
    virtual void LoadFontFile(Tsl::CPtr<IFont>& font, const Tsl::CString& path, int flags) = 0;
    // Whether the bytes look like a font program at all.
    virtual bool IsFontProgram(const Tsl::CArray<unsigned char>& data) = 0;
    // As LoadFont, but accepts a program whose tables are damaged as long as its glyphs
    // can be read.
    virtual void LoadFontTolerant(Tsl::CPtr<IFont>& font, const Tsl::CArray<unsigned char>& data,
                                  const Tsl::CUnicodeString& name, int flags) = 0;

protected:
    ~IFontLoader() override = default;
};

class IFontServices : public virtual Tsl::IObject {
public:
    virtual Tsl::CPtr<IFontCollection> GetFontCollection(int flags) = 0;
    // Never null; valid while the services object lives.
    virtual IDefaultFontProvider* GetDefaultFontProvider() = 0;
    // The largest font program the loader accepts, in bytes.
    virtual std::size_t GetMaxFontProgramSize() = 0;
    // Valid while the services object lives.
    virtual IFontLoader* GetFontLoader() = 0;
    // A subsetter over a TrueType or OpenType program; a check error for other data.
    virtual void CreateTrueTypeSubsetter(Tsl::CPtr<ITrueTypeSubsetter>& subsetter, IFontData& data) = 0;

protected:
    ~IFontServices() override = default;
};

// Byte readers and writers of the OpenType recoverer.
class IBinaryDataReader : public virtual Tsl::IObject {
public:
    virtual std::size_t GetSize() const = 0;
    virtual const unsigned char* GetBytes() const = 0;

protected:
    ~IBinaryDataReader() override = default;
};

class IBinaryDataWriter : public virtual Tsl::IObject {
public:
    virtual void Write(const unsigned char* bytes, std::size_t length) = 0;

protected:
    ~IBinaryDataWriter() override = default;
};

class IStreamsFactory : public virtual Tsl::IObject {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    // A reader over a copy of the bytes.
    virtual void CreateReader(Tsl::CPtr<IBinaryDataReader>& reader, const Tsl::CArray<unsigned char>& data) = 0;
    // A writer that appends to the array, which must outlive the writer's use.
    virtual void CreateWriter(Tsl::CPtr<IBinaryDataWriter>& writer, Tsl::CArray<unsigned char>& data) = 0;

protected:
    ~IStreamsFactory() override = default;
};

class IOpenTypeRecoverer : public virtual Tsl::IObject {
public:
    // Reads a damaged program and writes a usable one, keeping the CID-to-glyph map's
    // glyphs reachable; a check error when the program cannot be repaired.
    virtual void RecoverWithGlyphMap(IBinaryDataReader& reader, int flags, const Tsl::CArray<std::pair<int, int>>& glyphMap,
                                     IBinaryDataWriter& writer) = 0;
    virtual void Recover(IBinaryDataReader& reader, int flags, IBinaryDataWriter& writer) = 0;

protected:
    ~IOpenTypeRecoverer() override = default;
};

} // namespace Fonts
