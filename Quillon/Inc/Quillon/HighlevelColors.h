// The colour model of the high-level content: colour spaces and their colours.
//
// A document's content uses colour spaces; for each of them the model has one
// colour-space object (IColorSpace), kept by the document's colour-space
// storage for the document's life, and every colour (IColor) names its space
// by plain pointer and carries its components. A colour is immutable: a
// changed colour is a new colour made by its space.
//
// 32-bit RGB values have red in the low byte, then green, then blue, the top
// byte zero (0x00BBGGRR); NoRgbValue (all bits set) means that a colour has
// no RGB value (Pattern, Separation and DeviceN colours).
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon::AutoTypified {
class IColourSpace;
class IPatternDict;
class IResourceDict;
}

namespace HighlevelContent {

class IColorSpace;

// The family numbers that GetFamily answers (those of TColourSpaceFamily).
enum TColorFamily : std::int32_t {
    ColorFamily_DeviceGray = 0,
    ColorFamily_DeviceRGB = 1,
    ColorFamily_DeviceCMYK = 2,
    ColorFamily_CalGray = 3,
    ColorFamily_CalRGB = 4,
    ColorFamily_Lab = 5,
    ColorFamily_ICCBased = 6,
    ColorFamily_Indexed = 7,
    ColorFamily_Pattern = 8,
    ColorFamily_Separation = 9,
    ColorFamily_DeviceN = 10,
};

inline constexpr std::uint32_t NoRgbValue = 0xFFFFFFFFu;

// The plain record through which components travel between colours, spaces
// and graphic state records: the components in the family's order, stored
// unchanged (never clamped), and the name of a Pattern resource (empty for
// every colour that GetColorValue returns).
struct CColorValue {
    Tsl::CArray<double> Components;
    Tsl::CString PatternName;
};

class QUILLON_API IColor : public virtual Tsl::IObject {
public:
    // The colour's space; no reference is added.
    virtual IColorSpace* GetColorSpace() = 0;
    // Same class, same space, same fields.
    virtual Tsl::CPtr<IColor> Clone() = 0;
    // Same space object and the same RGB value through it; a null colour is
    // an internal error.
    virtual bool IsEqual(IColor* other) = 0;
    // The components in order, with an empty pattern name.
    virtual CColorValue GetColorValue() = 0;

protected:
    ~IColor() override;
};

class QUILLON_API IColorPattern : public virtual IColor {
public:
    // The pattern dictionary the colour paints with (null for a colour made
    // by name that was never read).
    virtual Tsl::CPtr<Quillon::AutoTypified::IPatternDict> GetPattern() = 0;

protected:
    ~IColorPattern() override;
};

class QUILLON_API IColorSpace : public virtual Tsl::IObject {
public:
    // The family number (TColorFamily).
    virtual std::int32_t GetFamily() = 0;
    // The 32-bit RGB value of a colour of this space, NoRgbValue when it has
    // none.
    virtual std::uint32_t ConvertToRGB(IColor* color) = 0;
    // A colour of this space when the number of components suits the
    // family, else null; the components are stored unchanged.
    virtual Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components);
    // A colour from a travelling value; the Pattern space uses its pattern
    // name, every other space its components.
    virtual Tsl::CPtr<IColor> CreateColor(const CColorValue& value) = 0;
    // The family's initial colour; null for the Pattern space.
    virtual Tsl::CPtr<IColor> CreateDefaultColor() = 0;
    // The PDF colour-space value the space was made from, without a new
    // reference; null for the device spaces and the Pattern space.
    virtual Quillon::AutoTypified::IColourSpace* GetColourSpaceValue() = 0;

protected:
    ~IColorSpace() override;
};

class QUILLON_API IColorSpaceDeviceGray : public virtual IColorSpace {
public:
    // Gray = level / 255.
    virtual Tsl::CPtr<IColor> CreateGrayColor(std::uint8_t level) = 0;

protected:
    ~IColorSpaceDeviceGray() override;
};

class QUILLON_API IColorSpaceDeviceRGB : public virtual IColorSpace {
public:
    // From a 32-bit RGB value (0x00BBGGRR), each channel / 255.
    virtual Tsl::CPtr<IColor> CreateRgbColor(std::uint32_t rgb) = 0;

protected:
    ~IColorSpaceDeviceRGB() override;
};

// The colour spaces of one document, found or made once per PDF colour-space
// value and kept for the document's life. Every result is a plain pointer
// that stays valid as long as the storage.
class QUILLON_API IColorSpaceStorage : public virtual Tsl::IObject {
public:
    virtual IColorSpaceDeviceRGB* GetDeviceRGB() = 0;
    virtual IColorSpaceDeviceGray* GetDeviceGray() = 0;
    virtual IColorSpace* GetDeviceCMYK() = 0;
    // The space of a PDF colour-space value; null for a null value or one
    // that makes no space.
    virtual IColorSpace* GetColorSpace(Quillon::AutoTypified::IColourSpace* value) = 0;
    // The space that a content's colour-space operand names in a resource
    // dictionary (the name without its slash); null when there is none.
    virtual IColorSpace* GetColorSpaceByName(Quillon::AutoTypified::IResourceDict* resources,
                                             const Tsl::CString& name) = 0;

protected:
    ~IColorSpaceStorage() override;
};

} // namespace HighlevelContent
