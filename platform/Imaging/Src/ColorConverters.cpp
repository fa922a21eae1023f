// The colour converters over Little CMS: each builds, once, a transform from
// its colour space into sRGB (relative colorimetric) and converts one colour a
// call. Where Little CMS cannot build the transform, a plain conversion stands
// in (the components taken as sRGB, gray or naive CMYK).
#include "ColorConverters.h"

#include "Image/LittleCmsLibrary.h"

#include <algorithm>
#include <cmath>
#include <lcms2.h>

namespace Image {

// Each interface's destructor is defaulted here, out of line, so that its code is emitted once, in
// this source file.
IDeviceCMYKToRGBConverter::~IDeviceCMYKToRGBConverter() = default;
ICalGrayToGrayConverter::~ICalGrayToGrayConverter() = default;
ICalRGBToRGBConverter::~ICalRGBToRGBConverter() = default;
ILabToRGBConverter::~ILabToRGBConverter() = default;
IColorConverterFromOneComponentICCBasedColorSpace::~IColorConverterFromOneComponentICCBasedColorSpace() = default;
IColorConverterFromThreeComponentsICCBasedColorSpace::~IColorConverterFromThreeComponentsICCBasedColorSpace() = default;
IColorConverterFromFourComponentsICCBasedColorSpace::~IColorConverterFromFourComponentsICCBasedColorSpace() = default;

namespace {

// The parameters of the sRGB transfer curve (IEC 61966-2-1) as a Little CMS
// parametric curve of type 4.
constexpr cmsFloat64Number SrgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};

// Clamps to 0..1. The test is written as a negation so that NaN, for which every comparison is
// false, also gives 0; positive infinity gives 1.
double Unit(double value)
{
    if (!(value > 0.0))
        return 0.0;
    return std::min(value, 1.0);
}

// Replaces NaN and both infinities by the fallback. std::clamp would let a NaN through, so values
// that need a range other than 0..1 pass here first.
double Finite(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Rounds to the nearest level instead of truncating: 0.5 becomes 127.5 and then 128. Values
// outside 0..1 are clamped first, so the cast cannot wrap.
unsigned char ToByte(double unit)
{
    return static_cast<unsigned char>(std::lround(Unit(unit) * 255.0));
}

// Owns a profile for the life of a set-up.
class CProfileHolder {
public:
    // Takes ownership of the handle. Null is accepted, so the result of a Create call can be
    // wrapped directly and tested through Get.
    explicit CProfileHolder(cmsHPROFILE profile) : m_profile(profile) {}
    ~CProfileHolder()
    {
        if (m_profile)
            LittleCms().CloseProfile(m_profile);
    }
    // A copy would close the same handle a second time.
    CProfileHolder(const CProfileHolder&) = delete;
    CProfileHolder& operator=(const CProfileHolder&) = delete;
    cmsHPROFILE Get() const { return m_profile; }

private:
    cmsHPROFILE m_profile;
};

// Usable means present, with three finite components that are all above zero. Zero is refused as
// well as negative values, because the adaptation and the chromaticity both divide by quantities
// derived from the white.
bool IsUsableWhitePoint(const double* whitePoint)
{
    if (!whitePoint)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(whitePoint[i]) || whitePoint[i] <= 0.0)
            return false;
    }
    return true;
}

// A white point as XYZ; one that is no colour is the equal-energy white.
cmsCIEXYZ WhiteXYZ(const double* whitePoint)
{
    if (!IsUsableWhitePoint(whitePoint))
        return cmsCIEXYZ{1.0, 1.0, 1.0};
    return cmsCIEXYZ{whitePoint[0], whitePoint[1], whitePoint[2]};
}

cmsCIExyY WhiteXyY(const double* whitePoint)
{
    const cmsCIEXYZ xyz = WhiteXYZ(whitePoint);
    cmsCIExyY xyY;
    LittleCms().XYZ2xyY(&xyY, &xyz);
    // Only the chromaticity of the white counts here, so its luminance is normalised to 1 whatever
    // Y was given.
    xyY.Y = 1.0;
    return xyY;
}

// An exponent that is NaN, infinite, zero or negative becomes 1, a linear curve, so a bad gamma
// does not stop the set-up.
cmsFloat64Number UsableGamma(double gamma)
{
    return std::isfinite(gamma) && gamma > 0.0 ? gamma : 1.0;
}

// A gray profile of sRGB's white and transfer curve: the output of the gray
// converters.
cmsHPROFILE CreateSrgbGrayProfile()
{
    cmsToneCurve* curve = LittleCms().BuildParametricToneCurve(nullptr, 4, SrgbCurve);
    if (!curve)
        return nullptr;
    cmsHPROFILE profile = LittleCms().CreateGrayProfile(LittleCms().D50xyY(), curve);
    // The profile keeps its own copy of the curve, so the curve is freed here whether or not the
    // profile was made. The caller owns the returned profile, which may be null.
    LittleCms().FreeToneCurve(curve);
    return profile;
}

// Owns at most one Little CMS transform. A null handle is the normal "not ready" state: it is what
// a new object holds and what a failed Create leaves, and the converters test it with IsReady on
// each call to choose between Run and their plain conversion.
class CTransform {
public:
    CTransform() = default;
    ~CTransform() { Reset(); }
    CTransform(const CTransform&) = delete;
    CTransform& operator=(const CTransform&) = delete;

    // Deletes the transform held so far and takes ownership of the one given; without an argument
    // it just empties the object, which is how the destructor uses it.
    void Reset(cmsHTRANSFORM transform = nullptr)
    {
        if (m_transform)
            LittleCms().DeleteTransform(m_transform);
        m_transform = transform;
    }
    // A transform from the input profile to the output one (sRGB as blue,
    // green, red bytes when null); false when Little CMS cannot make it.
    bool Create(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output = nullptr,
                cmsUInt32Number outputFormat = TYPE_BGR_8)
    {
        // The old transform goes first, so that a failure below leaves the object not ready rather
        // than holding a transform of an earlier profile.
        Reset();
        if (!input)
            return false;
        if (output) {
            m_transform = LittleCms().CreateTransform(input, inputFormat, output, outputFormat,
                                                      INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        } else {
            // The sRGB profile is needed only while the transform is being made. Little CMS
            // transforms do not depend on their profiles afterwards, so the holder may close it at
            // the end of this block, and callers may close the input profile as well.
            const CProfileHolder srgb(LittleCms().CreateSrgbProfile());
            if (srgb.Get())
                m_transform = LittleCms().CreateTransform(input, inputFormat, srgb.Get(), outputFormat,
                                                          INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
        }
        return m_transform != nullptr;
    }
    bool IsReady() const { return m_transform != nullptr; }
    // Converts exactly one pixel. Call it only when IsReady is true; the buffers must match the
    // formats given to Create, which for the default output means three writable bytes.
    void Run(const void* input, void* output) const { LittleCms().DoTransform(m_transform, input, output, 1); }

private:
    cmsHTRANSFORM m_transform = nullptr;
};

// Writes three bytes in the order blue, green, red, the same layout as TYPE_BGR_8, so callers get
// one byte order whether the transform or the plain conversion ran.
void WriteBgr(unsigned char* out, double red, double green, double blue)
{
    out[0] = ToByte(blue);
    out[1] = ToByte(green);
    out[2] = ToByte(red);
}

// Each ink removes its complementary primary, and black scales all three. Cyan 1, magenta 0,
// yellow 0, black 0.5 gives white 0.5, so red is 0 and green and blue are 0.5: the bytes 128, 128,
// 0.
void NaiveCmyk(unsigned char* out, double cyan, double magenta, double yellow, double black)
{
    const double white = 1.0 - Unit(black);
    WriteBgr(out, (1.0 - Unit(cyan)) * white, (1.0 - Unit(magenta)) * white, (1.0 - Unit(yellow)) * white);
}

} // namespace

// Nothing to prepare: this converter uses the arithmetic of NaiveCmyk alone, without a Little CMS
// transform.
void CDeviceCMYKToRGBConverter::Initialize() {}

void CDeviceCMYKToRGBConverter::Convert(unsigned char* out, double cyan, double magenta, double yellow, double black)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    NaiveCmyk(out, cyan, magenta, yellow, black);
}

// Defined here and only declared in the header, which keeps the Little CMS types out of the
// header. The other converters' CState types follow the same pattern.
struct CCalGrayToGrayConverter::CState {
    CTransform Transform;
};

CCalGrayToGrayConverter::CCalGrayToGrayConverter() : m_state(new CState) {}
// Must stay in this file, after CState is complete: the unique_ptr deletes its CState here, and
// that does not compile for an incomplete type.
CCalGrayToGrayConverter::~CCalGrayToGrayConverter() = default;

// Describes the calibrated gray space as a gray profile with the given white and a pure power
// curve, then links it to the sRGB gray profile. If a step fails on a new converter, no transform
// is set and Convert uses the component as it is.
void CCalGrayToGrayConverter::Initialize(const double* whitePoint, double gamma)
{
    const cmsCIExyY white = WhiteXyY(whitePoint);
    cmsToneCurve* curve = LittleCms().BuildGamma(nullptr, UsableGamma(gamma));
    if (!curve)
        return;
    const CProfileHolder input(LittleCms().CreateGrayProfile(&white, curve));
    LittleCms().FreeToneCurve(curve);
    const CProfileHolder output(CreateSrgbGrayProfile());
    if (output.Get())
        m_state->Transform.Create(input.Get(), TYPE_GRAY_DBL, output.Get(), TYPE_GRAY_8);
}

// Writes one byte, inverted: 255 stands for component 0 and 0 for component 1. Without a
// transform, 0.25 becomes level 64 and the output is 191.
void CCalGrayToGrayConverter::Convert(unsigned char* out, double a)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    const double value = Unit(a);
    // The plain level is computed first and serves as the result unless the transform overwrites
    // it.
    unsigned char level = ToByte(value);
    if (m_state->Transform.IsReady())
        m_state->Transform.Run(&value, &level);
    out[0] = static_cast<unsigned char>(255 - level);
}

struct CCalRGBToRGBConverter::CState {
    CTransform Transform;
};

CCalRGBToRGBConverter::CCalRGBToRGBConverter() : m_state(new CState) {}
CCalRGBToRGBConverter::~CCalRGBToRGBConverter() = default;

// Builds an RGB matrix profile in memory from the three gammas and the matrix, then a transform
// from it to sRGB. Any failure on the way leaves without creating a transform, and on a new
// converter Convert then takes the components as sRGB.
void CCalRGBToRGBConverter::Initialize(double gammaA, double gammaB, double gammaC, const double* matrix,
                                       const double* whitePoint)
{
    // The colorants are the matrix's columns, relative to the space's white;
    // a profile holds them adapted to the D50 of its connection space.
    static constexpr double Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double* m = matrix ? matrix : Identity;
    // One entry that is not finite discards the whole matrix, not just that entry: a partly
    // replaced matrix would describe an unrelated space.
    for (int i = 0; i < 9; ++i) {
        if (!std::isfinite(m[i]))
            m = Identity;
    }
    const cmsCIEXYZ white = WhiteXYZ(whitePoint);
    cmsCIEXYZ colorants[3];
    for (int column = 0; column < 3; ++column) {
        // The nine values are stored row by row, so column 0, the red colorant, is m[0], m[3],
        // m[6].
        const cmsCIEXYZ source{m[column], m[3 + column], m[6 + column]};
        if (!LittleCms().AdaptToIlluminant(&colorants[column], &white, LittleCms().D50XYZ(), &source))
            return;
    }
    const cmsFloat64Number gammas[3] = {UsableGamma(gammaA), UsableGamma(gammaB), UsableGamma(gammaC)};
    cmsToneCurve* curves[3] = {};
    bool curvesMade = true;
    // The loop does not stop at a failure. Every slot ends up as a curve or null, and the clean-up
    // below frees exactly the curves that exist.
    for (int i = 0; i < 3; ++i) {
        curves[i] = LittleCms().BuildGamma(nullptr, gammas[i]);
        curvesMade = curvesMade && curves[i] != nullptr;
    }
    const CProfileHolder input(LittleCms().CreateProfilePlaceholder(nullptr));
    bool written = curvesMade && input.Get() != nullptr;
    if (written) {
        LittleCms().SetProfileVersion(input.Get(), 4.3);
        LittleCms().SetDeviceClass(input.Get(), cmsSigDisplayClass);
        LittleCms().SetColorSpace(input.Get(), cmsSigRgbData);
        LittleCms().SetPCS(input.Get(), cmsSigXYZData);
        // The white tag is D50 and not the space's own white, because the colorants have already
        // been adapted to D50. The chain stops at the first tag that cannot be written, and a
        // profile missing a tag is not used.
        written = LittleCms().WriteTag(input.Get(), cmsSigMediaWhitePointTag, LittleCms().D50XYZ()) &&
                  LittleCms().WriteTag(input.Get(), cmsSigRedColorantTag, &colorants[0]) &&
                  LittleCms().WriteTag(input.Get(), cmsSigGreenColorantTag, &colorants[1]) &&
                  LittleCms().WriteTag(input.Get(), cmsSigBlueColorantTag, &colorants[2]) &&
                  LittleCms().WriteTag(input.Get(), cmsSigRedTRCTag, curves[0]) &&
                  LittleCms().WriteTag(input.Get(), cmsSigGreenTRCTag, curves[1]) &&
                  LittleCms().WriteTag(input.Get(), cmsSigBlueTRCTag, curves[2]);
    }
    // WriteTag stores copies, so the curves can go before the transform is made. They are freed on
    // the failure path too.
    for (cmsToneCurve* curve : curves) {
        if (curve)
            LittleCms().FreeToneCurve(curve);
    }
    if (written)
        m_state->Transform.Create(input.Get(), TYPE_RGB_DBL);
}

void CCalRGBToRGBConverter::Convert(unsigned char* out, double a, double b, double c)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    const double input[3] = {Unit(a), Unit(b), Unit(c)};
    // The transform writes its blue, green and red bytes straight into the caller's buffer, which
    // must have room for three.
    if (m_state->Transform.IsReady())
        m_state->Transform.Run(input, out);
    else
        WriteBgr(out, input[0], input[1], input[2]);
}

// The white is kept beside the transform because it is needed for each colour: the transform
// itself takes Lab relative to D50, and Convert does the change of white.
struct CLabToRGBConverter::CState {
    CTransform Transform;
    cmsCIEXYZ White{1.0, 1.0, 1.0};
};

CLabToRGBConverter::CLabToRGBConverter() : m_state(new CState) {}
CLabToRGBConverter::~CLabToRGBConverter() = default;

// The input profile is always Lab relative to D50; the white point given affects only the stored
// White.
void CLabToRGBConverter::Initialize(const double* whitePoint)
{
    m_state->White = WhiteXYZ(whitePoint);
    const CProfileHolder input(LittleCms().CreateLab4Profile(LittleCms().D50xyY()));
    m_state->Transform.Create(input.Get(), TYPE_Lab_DBL);
}

// Goes from Lab to XYZ with the space's white, adapts that to D50, goes back to Lab and runs the
// transform. Lab 100, 0, 0 becomes the space's white, then D50, then 100, 0, 0 again, so the
// space's white comes out as sRGB white.
void CLabToRGBConverter::Convert(unsigned char* out, double l, double a, double b)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    // Relative to the space's white, adapted to the D50 of the connection
    // space.
    const cmsCIELab lab{std::clamp(Finite(l, 0.0), 0.0, 100.0), std::clamp(Finite(a, 0.0), -128.0, 128.0),
                        std::clamp(Finite(b, 0.0), -128.0, 128.0)};
    cmsCIEXYZ xyz;
    LittleCms().Lab2XYZ(&m_state->White, &xyz, &lab);
    cmsCIEXYZ adapted;
    // Starts as the unadapted colour, which is what the transform gets if the adaptation fails.
    cmsCIELab d50 = lab;
    if (LittleCms().AdaptToIlluminant(&adapted, &m_state->White, LittleCms().D50XYZ(), &xyz))
        LittleCms().XYZ2Lab(LittleCms().D50XYZ(), &d50, &adapted);
    if (m_state->Transform.IsReady()) {
        m_state->Transform.Run(&d50, out);
    } else {
        // Without a transform only the lightness is used, giving a gray: L of 50 becomes 0.5 and
        // three bytes of 128.
        const double level = d50.L / 100.0;
        WriteBgr(out, level, level, level);
    }
}

// What an ICC converter needs of its profile: the transform and how the
// components are scaled into Little CMS's floating-point ranges.
struct CIccConverterState {
    CTransform Transform;
    // The factor applied to components already clamped to 0..1. It is not used for Lab, whose
    // components have their own ranges.
    double Scale = 1.0;
    bool Lab = false;

    // Shared by the three ICC converters, which differ in the channel count they demand. The
    // profile stays the caller's: it is read here and never closed. Each early return leaves the
    // transform empty, so Convert falls back to its plain conversion.
    void Create(void* profile, cmsUInt32Number channels)
    {
        Transform.Reset();
        if (!profile)
            return;
        const cmsColorSpaceSignature space = LittleCms().GetColorSpace(profile);
        // The count must match because Convert passes a fixed array of that many doubles; a
        // profile with more channels would make the transform read beyond it.
        if (static_cast<cmsUInt32Number>(LittleCms().ChannelsOf(space)) != channels)
            return;
        // Zero bytes per sample together with the floating-point flag is how Little CMS encodes
        // the double type, matching the arrays that Prepare fills.
        const cmsUInt32Number format = LittleCms().FormatterForColorspaceOfProfile(profile, 0, TRUE);
        if (format == 0)
            return;
        Lab = space == cmsSigLabData;
        // Little CMS takes ink spaces (CMY, CMYK) as 0..100 in floating
        // point, every other space as 0..1.
        Scale = (space == cmsSigCmykData || space == cmsSigCmyData) ? 100.0 : 1.0;
        if (channels == 1) {
            const CProfileHolder output(CreateSrgbGrayProfile());
            Transform.Create(profile, format, output.Get(), TYPE_GRAY_8);
        } else {
            Transform.Create(profile, format);
        }
    }

    // Fills the transform's input. A CMYK component of 0.25 becomes 25 and an RGB one stays 0.25,
    // while Lab values are taken as they are, with L limited to 0..100 and a and b to -128..128.
    // NaN becomes 0 in each case.
    void Prepare(const double* components, double* input, int count) const
    {
        for (int i = 0; i < count; ++i) {
            if (Lab && i == 0)
                input[i] = std::clamp(Finite(components[i], 0.0), 0.0, 100.0);
            else if (Lab)
                input[i] = std::clamp(Finite(components[i], 0.0), -128.0, 128.0);
            else
                input[i] = Unit(components[i]) * Scale;
        }
    }
};

struct COneComponentICCConverter::CState : CIccConverterState {};

COneComponentICCConverter::COneComponentICCConverter() : m_state(new CState) {}
COneComponentICCConverter::~COneComponentICCConverter() = default;

void COneComponentICCConverter::Initialize(void* profile)
{
    m_state->Create(profile, 1);
}

// Writes one inverted byte, as the calibrated gray converter does: component 0 gives 255 when no
// transform is ready.
void COneComponentICCConverter::Convert(unsigned char* out, double component0)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    double input = 0.0;
    m_state->Prepare(&component0, &input, 1);
    // Dividing by Scale undoes the scaling of Prepare, so that the plain level is computed from a
    // 0..1 value.
    unsigned char level = ToByte(input / m_state->Scale);
    if (m_state->Transform.IsReady())
        m_state->Transform.Run(&input, &level);
    out[0] = static_cast<unsigned char>(255 - level);
}

struct CThreeComponentsICCConverter::CState : CIccConverterState {};

CThreeComponentsICCConverter::CThreeComponentsICCConverter() : m_state(new CState) {}
CThreeComponentsICCConverter::~CThreeComponentsICCConverter() = default;

void CThreeComponentsICCConverter::Initialize(void* profile)
{
    m_state->Create(profile, 3);
}

// Writes blue, green and red bytes. The components may be those of any three-channel space the
// profile names, and the transform takes care of the difference.
void CThreeComponentsICCConverter::Convert(unsigned char* out, double component0, double component1, double component2)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    const double components[3] = {component0, component1, component2};
    double input[3];
    m_state->Prepare(components, input, 3);
    if (m_state->Transform.IsReady())
        m_state->Transform.Run(input, out);
    else
        WriteBgr(out, Unit(component0), Unit(component1), Unit(component2));
}

struct CFourComponentsICCConverter::CState : CIccConverterState {};

CFourComponentsICCConverter::CFourComponentsICCConverter() : m_state(new CState) {}
CFourComponentsICCConverter::~CFourComponentsICCConverter() = default;

void CFourComponentsICCConverter::Initialize(void* profile)
{
    m_state->Create(profile, 4);
}

// Writes three bytes from four components.
void CFourComponentsICCConverter::Convert(unsigned char* out, double component0, double component1, double component2,
                                          double component3)
{
    if (!out)
        TSL_INTERNAL_ERROR();
    const double components[4] = {component0, component1, component2, component3};
    double input[4];
    m_state->Prepare(components, input, 4);
    // The fallback takes the original components, not the prepared input, which may already be
    // scaled to 0..100 while NaiveCmyk expects 0..1.
    if (m_state->Transform.IsReady())
        m_state->Transform.Run(input, out);
    else
        NaiveCmyk(out, component0, component1, component2, component3);
}

} // namespace Image
