// The converter classes behind the "Image.*Converter" names.
#pragma once

#include "Image/ColorConverters.h"

#include <memory>

namespace Image {

// Holds no state: the result of Convert depends on its arguments alone, and Initialize has no
// effect on it.
class CDeviceCMYKToRGBConverter final : public IDeviceCMYKToRGBConverter {
public:
    void Initialize() override;
    void Convert(unsigned char* out, double cyan, double magenta, double yellow, double black) override;
};

// Initialize sets up the transform that Convert uses. Convert also works before that, or after a
// failed set-up, with the plain conversion. The output is a single inverted byte.
class CCalGrayToGrayConverter final : public ICalGrayToGrayConverter {
public:
    CCalGrayToGrayConverter();
    void Initialize(const double* whitePoint, double gamma) override;
    void Convert(unsigned char* out, double a) override;

private:
    // The private destructor rules out local variables and direct deletes by users of the class.
    ~CCalGrayToGrayConverter() override;
    struct CState;
    // Owned through a pointer to a type declared only here, so code that includes this header
    // needs no Little CMS. The constructor allocates it, so it exists before Initialize is called.
    std::unique_ptr<CState> m_state;
};

// Convert writes three bytes in the order blue, green, red. The matrix and the white point may be
// null; identity and equal-energy white then stand in.
class CCalRGBToRGBConverter final : public ICalRGBToRGBConverter {
public:
    CCalRGBToRGBConverter();
    void Initialize(double gammaA, double gammaB, double gammaC, const double* matrix,
                    const double* whitePoint) override;
    void Convert(unsigned char* out, double a, double b, double c) override;

private:
    ~CCalRGBToRGBConverter() override;
    struct CState;
    std::unique_ptr<CState> m_state;
};

// The white point passed to Initialize is stored and applied in each Convert, before the transform
// runs.
class CLabToRGBConverter final : public ILabToRGBConverter {
public:
    CLabToRGBConverter();
    void Initialize(const double* whitePoint) override;
    void Convert(unsigned char* out, double l, double a, double b) override;

private:
    ~CLabToRGBConverter() override;
    struct CState;
    std::unique_ptr<CState> m_state;
};

// Initialize takes a Little CMS profile handle, which the caller keeps and closes. A null handle
// or one whose colour space does not have one channel leaves the plain conversion in use.
class COneComponentICCConverter final : public IColorConverterFromOneComponentICCBasedColorSpace {
public:
    COneComponentICCConverter();
    void Initialize(void* profile) override;
    void Convert(unsigned char* out, double component0) override;

private:
    ~COneComponentICCConverter() override;
    struct CState;
    std::unique_ptr<CState> m_state;
};

// Accepts only a profile of a three-channel space; Convert writes three bytes, blue first.
class CThreeComponentsICCConverter final : public IColorConverterFromThreeComponentsICCBasedColorSpace {
public:
    CThreeComponentsICCConverter();
    void Initialize(void* profile) override;
    void Convert(unsigned char* out, double component0, double component1, double component2) override;

private:
    ~CThreeComponentsICCConverter() override;
    struct CState;
    std::unique_ptr<CState> m_state;
};

// Accepts only a profile of a four-channel space. Convert still writes three bytes, blue first.
class CFourComponentsICCConverter final : public IColorConverterFromFourComponentsICCBasedColorSpace {
public:
    CFourComponentsICCConverter();
    void Initialize(void* profile) override;
    void Convert(unsigned char* out, double component0, double component1, double component2,
                 double component3) override;

private:
    ~CFourComponentsICCConverter() override;
    struct CState;
    std::unique_ptr<CState> m_state;
};

} // namespace Image
