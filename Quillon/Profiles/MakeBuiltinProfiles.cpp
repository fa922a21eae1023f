// Makes the library's three built-in ICC profiles with Little CMS and writes
// them as a C++ source of byte arrays: an sRGB display profile (ICC 2.1), a
// gray display profile with gamma 2.2 (ICC 2.2) and a CMYK output profile
// over Lab (ICC 2.2) whose tables come from a plain ink model.
//
// Usage: quillon-make-profiles OUTPUT.cpp
// The output is the same on every run: the header's creation date is fixed.
#include <lcms2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using CBytes = std::vector<unsigned char>;

// 2024-01-01 00:00:00, in the header's six big-endian 16-bit fields.
void FixCreationDate(CBytes& profile)
{
    // Bytes 24 to 35 of the header are overwritten, high byte first: 2024 is 0x07E8, so byte 24
    // becomes 7 and byte 25 becomes 232. The caller must pass at least a whole header; Save
    // refuses anything under 128 bytes before it calls this.
    const std::uint16_t date[6] = {2024, 1, 1, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        profile[24 + 2 * i] = static_cast<unsigned char>(date[i] >> 8);
        profile[25 + 2 * i] = static_cast<unsigned char>(date[i] & 0xFF);
    }
}

bool SetText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    // cmsWriteTag stores a copy of the text, so the text object is freed here whether or not the
    // write succeeded. cmsMLUfree accepts null, which covers a failed allocation.
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    const bool done = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
    cmsMLUfree(mlu);
    return done;
}

bool Save(cmsHPROFILE profile, CBytes& bytes)
{
    cmsUInt32Number size = 0;
    // With no buffer, the first call only reports the size needed; the second writes into a buffer
    // of that size.
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size < 128)
        return false;
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
        return false;
    // Little CMS stamps the current time into the header, so the date can be fixed only in the
    // saved bytes.
    FixCreationDate(bytes);
    return true;
}

bool Describe(cmsHPROFILE profile, const char* description, double version)
{
    // The version goes first because Little CMS picks the encoding of a tag by the version the
    // profile has when the tag is written. MakeCmyk relies on this too, for its tables.
    cmsSetProfileVersion(profile, version);
    return SetText(profile, cmsSigProfileDescriptionTag, description) &&
           SetText(profile, cmsSigCopyrightTag, "No copyright, use freely");
}

bool MakeSrgb(CBytes& bytes)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    const bool done = profile && Describe(profile, "sRGB IEC61966-2.1", 2.1) && Save(profile, bytes);
    if (profile)
        cmsCloseProfile(profile);
    return done;
}

bool MakeGray(CBytes& bytes)
{
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    // The profile keeps its own copy of the curve, so both are released separately below. A null
    // curve gives a null profile and so a false result.
    cmsHPROFILE profile = gamma ? cmsCreateGrayProfile(cmsD50_xyY(), gamma) : nullptr;
    const bool done = profile && Describe(profile, "Generic Gray Gamma 2.2", 2.2) && Save(profile, bytes);
    if (profile)
        cmsCloseProfile(profile);
    if (gamma)
        cmsFreeToneCurve(gamma);
    return done;
}

// The ink model between device CMYK and sRGB, and sRGB's Lab through Little
// CMS; the tables hold Lab in the 16-bit encoding of version 2 profiles.
struct TCargo {
    cmsHTRANSFORM rgbToLab;
    cmsHTRANSFORM labToRgb;
};

// Called once per grid node with CMYK scaled to 0..65535. Each ink dims one component and black
// dims all three: c = 0.5, k = 0.5 with no m or y gives rgb (0.25, 0.5, 0.5). Returning 0 would
// stop the sampling.
int SampleCmykToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const TCargo& transforms = *static_cast<const TCargo*>(cargo);
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab;
    cmsDoTransform(transforms.rgbToLab, rgb, &lab, 1);
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

int SampleLabToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    const TCargo& transforms = *static_cast<const TCargo*>(cargo);
    cmsCIELab lab;
    cmsLabEncoded2FloatV2(&lab, in);
    double rgb[3];
    cmsDoTransform(transforms.labToRgb, &lab, rgb, 1);
    // Many Lab nodes lie outside the colours sRGB can show and come back below 0 or above 1; the
    // ink formulas need 0..1.
    for (double& component : rgb)
        component = std::clamp(component, 0.0, 1.0);
    // Black takes all the darkness the three components share, so the lightest one gets no
    // coloured ink. From rgb (0.25, 0.5, 0.5), k is 0.5, scale is 2 and the inks are (0.5, 0, 0).
    // Pure black has k = 1, where scale 0 avoids a division by zero and leaves black ink alone.
    const double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
    const double scale = k < 1 ? 1 / (1 - k) : 0;
    const double cmyk[4] = {(1 - rgb[0] - k) * scale, (1 - rgb[1] - k) * scale, (1 - rgb[2] - k) * scale, k};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<cmsUInt16Number>(std::clamp(cmyk[i], 0.0, 1.0) * 65535.0 + 0.5);
    return 1;
}

// Samples the ink model into a one-stage pipeline and writes that as the tag. The grid is per
// input, so the node count is grid to the power of inputs.
bool AddTable(cmsHPROFILE profile, cmsTagSignature tag, cmsUInt32Number grid, cmsUInt32Number inputs,
              cmsUInt32Number outputs, cmsSAMPLER16 sampler, TCargo& cargo)
{
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, inputs, outputs);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, grid, inputs, outputs, nullptr);
    bool done = pipeline && table && cmsStageSampleCLut16bit(table, sampler, &cargo, 0) &&
                cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    // The pipeline owns the stage once it is inserted; without this reset the stage would be freed
    // twice. The tag write copies the pipeline, so that is freed in either case.
    if (done)
        table = nullptr;
    done = done && cmsWriteTag(profile, tag, pipeline);
    if (table)
        cmsStageFree(table);
    if (pipeline)
        cmsPipelineFree(pipeline);
    return done;
}

bool MakeCmyk(CBytes& bytes)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(cmsD50_xyY());
    TCargo cargo{cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0),
                 cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0)};
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    bool done = cargo.rgbToLab && cargo.labToRgb && profile;
    if (done) {
        cmsSetDeviceClass(profile, cmsSigOutputClass);
        cmsSetColorSpace(profile, cmsSigCmykData);
        cmsSetPCS(profile, cmsSigLabData);
        cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
        // The chain stops at the first failure, and Save comes last because it serializes the tags
        // written so far. The grids make 7^4 = 2401 nodes from CMYK and 11^3 = 1331 from Lab.
        done = Describe(profile, "Generic CMYK", 2.2) && cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ()) &&
               AddTable(profile, cmsSigAToB0Tag, 7, 4, 3, SampleCmykToLab, cargo) &&
               AddTable(profile, cmsSigBToA0Tag, 11, 3, 4, SampleLabToCmyk, cargo) && Save(profile, bytes);
    }
    if (profile)
        cmsCloseProfile(profile);
    if (cargo.rgbToLab)
        cmsDeleteTransform(cargo.rgbToLab);
    if (cargo.labToRgb)
        cmsDeleteTransform(cargo.labToRgb);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return done;
}

void WriteArray(std::ofstream& out, const char* name, const CBytes& bytes)
{
    out << "const unsigned char " << name << "[" << bytes.size() << "] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 24 == 0)
            out << "\n   ";
        // The cast makes the stream print a number; an unsigned char would go out as a raw
        // character.
        out << ' ' << static_cast<unsigned>(bytes[i]) << ',';
    }
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    CBytes srgb, gray, cmyk;
    // All three profiles are made before the output is opened, so a failure here leaves an
    // existing file untouched.
    if (!MakeSrgb(srgb) || !MakeGray(gray) || !MakeCmyk(cmyk)) {
        std::fprintf(stderr, "%s: Little CMS could not make the profiles\n", argv[0]);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Made by quillon-make-profiles at build time; not kept in the sources.\n"
           "#include \"Metadata/BuiltinIccProfiles.h\"\n\nnamespace Quillon {\n\nnamespace {\n\n";
    WriteArray(out, "SrgbProfile", srgb);
    WriteArray(out, "GrayProfile", gray);
    WriteArray(out, "CmykProfile", cmyk);
    out << "\n} // namespace\n\n"
           "TBuiltinIccProfile GetBuiltinIccProfile(std::int32_t kind)\n{\n"
           "    switch (kind) {\n"
           "    case 1:\n        return {SrgbProfile, sizeof SrgbProfile, 3};\n"
           "    case 2:\n        return {GrayProfile, sizeof GrayProfile, 1};\n"
           "    case 3:\n        return {CmykProfile, sizeof CmykProfile, 4};\n"
           "    default:\n        return {nullptr, 0, 0};\n    }\n}\n\n} // namespace Quillon\n";
    // Closing flushes the buffer, so the test below also catches a failed last write, as well as a
    // failed open.
    out.close();
    return out ? 0 : 1;
}
