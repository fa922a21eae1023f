// The colour converters ("Image.*ConverterName" objects): one colour of a
// PDF colour space into bytes of sRGB, over Little CMS.
//
// Each converter is set up once by Initialize and then converts one colour per
// Convert call. Components arrive as the content gave them; a converter maps
// what lies outside its range (or is not a number) onto the nearest value it
// can convert, and parameters that describe no colour space (a white point
// that is no colour, a gamma that is not positive, a profile that Little CMS
// cannot use) fall back to a plain conversion: a converter never fails.
//
// Three-byte answers are written blue, green, red in this order; one-byte
// answers are 255 minus the gray level.
#pragma once

#include "Image/Export.h"
#include "Tsl/Object.h"

namespace Image {

inline constexpr const char16_t* DeviceCMYKToRGBConverterName = u"Image.DeviceCMYKToRGBConverter";
inline constexpr const char16_t* CalGrayToGrayConverterName = u"Image.CalGrayToGrayConverter";
inline constexpr const char16_t* CalRGBToRGBConverterName = u"Image.CalRGBToRGBConverter";
inline constexpr const char16_t* LabToRGBConverterName = u"Image.LabToRGBConverter";
inline constexpr const char16_t* OneComponentICCConverterName =
    u"Image.ColorConverterFromOneComponentICCBasedColorSpace";
inline constexpr const char16_t* ThreeComponentsICCConverterName =
    u"Image.ColorConverterFromThreeComponentsICCBasedColorSpace";
inline constexpr const char16_t* FourComponentsICCConverterName =
    u"Image.ColorConverterFromFourComponentsICCBasedColorSpace";

// Cyan, magenta, yellow and black (0 to 1) to blue, green, red.
class IMAGE_API IDeviceCMYKToRGBConverter : public virtual Tsl::IObject {
public:
    virtual void Initialize() = 0;
    virtual void Convert(unsigned char* out, double cyan, double magenta, double yellow, double black) = 0;

protected:
    ~IDeviceCMYKToRGBConverter() override;
};

// A CalGray value A (0 to 1) to 255 minus its sRGB gray level. The white
// point is three numbers X, Y, Z.
class IMAGE_API ICalGrayToGrayConverter : public virtual Tsl::IObject {
public:
    virtual void Initialize(const double* whitePoint, double gamma) = 0;
    virtual void Convert(unsigned char* out, double a) = 0;

protected:
    ~ICalGrayToGrayConverter() override;
};

// CalRGB A, B, C (0 to 1) to blue, green, red. The matrix is nine numbers in
// the order XA, XB, XC, YA, YB, YC, ZA, ZB, ZC.
class IMAGE_API ICalRGBToRGBConverter : public virtual Tsl::IObject {
public:
    virtual void Initialize(double gammaA, double gammaB, double gammaC, const double* matrix,
                            const double* whitePoint) = 0;
    virtual void Convert(unsigned char* out, double a, double b, double c) = 0;

protected:
    ~ICalRGBToRGBConverter() override;
};

// L* (0 to 100), a*, b* relative to the white point to blue, green, red.
class IMAGE_API ILabToRGBConverter : public virtual Tsl::IObject {
public:
    virtual void Initialize(const double* whitePoint) = 0;
    virtual void Convert(unsigned char* out, double l, double a, double b) = 0;

protected:
    ~ILabToRGBConverter() override;
};

// The ICC converters are set up with a profile that Little CMS opened (a
// cmsHPROFILE), which the caller keeps and closes; the converter does not
// hold it after Initialize. Components are those of the profile's data colour
// space as PDF gives them (0 to 1 for gray, RGB and CMYK; L* 0 to 100 and
// a*, b* as they are for Lab).
class IMAGE_API IColorConverterFromOneComponentICCBasedColorSpace : public virtual Tsl::IObject {
public:
    virtual void Initialize(void* profile) = 0;
    // Writes 255 minus the gray level.
    virtual void Convert(unsigned char* out, double component0) = 0;

protected:
    ~IColorConverterFromOneComponentICCBasedColorSpace() override;
};

class IMAGE_API IColorConverterFromThreeComponentsICCBasedColorSpace : public virtual Tsl::IObject {
public:
    virtual void Initialize(void* profile) = 0;
    virtual void Convert(unsigned char* out, double component0, double component1, double component2) = 0;

protected:
    ~IColorConverterFromThreeComponentsICCBasedColorSpace() override;
};

class IMAGE_API IColorConverterFromFourComponentsICCBasedColorSpace : public virtual Tsl::IObject {
public:
    virtual void Initialize(void* profile) = 0;
    virtual void Convert(unsigned char* out, double component0, double component1, double component2,
                         double component3) = 0;

protected:
    ~IColorConverterFromFourComponentsICCBasedColorSpace() override;
};

} // namespace Image
