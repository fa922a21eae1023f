// The final check of the library's registered names: every class that a
// host or another component creates by name is registered and made by name.
// The tables list the names of the library's public components, the
// operator items of the low-level content, and the typed dictionaries whose
// names follow a rule (the font and action dictionaries; the other typed
// dictionaries are listed in TypifiedMeasurementTests). A second set lists
// the outside components the library creates by name, which the platform
// stand-ins register.
#include "RoundTripSupport.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Each string goes to the registry exactly as it stands here, so its spelling has to follow the
// registration and not the dictionary: the first two entries begin with HighlevelConent, the next
// with HighlevelContent. The names are kept in code unit order, which makes an entry easy to find;
// the test does not depend on that order.
const char16_t* const LibraryNames[] = {
    u"HighlevelConent.CColorCalRGB",
    u"HighlevelConent.CCoplorDeviceCMYK",
    u"HighlevelContent.CColorCalGray",
    u"HighlevelContent.CColorDeviceGray",
    u"HighlevelContent.CColorDeviceRGB",
    u"HighlevelContent.CColorICCBased",
    u"HighlevelContent.CColorIndexed",
    u"HighlevelContent.CColorLab",
    u"HighlevelContent.CColorPattern",
    u"HighlevelContent.CColorUnsupported",
    u"HighlevelContent.CGroupItem",
    u"HighlevelContent.CInlinePicture",
    u"HighlevelContent.CLittleCMSLibraryHelper",
    u"HighlevelContent.CPictureItem",
    u"HighlevelContent.CPlaceholderItem",
    u"HighlevelContent.CRenderedGlyph",
    u"HighlevelContent.CShadingItem",
    u"HighlevelContent.CVectorGraphicsItem",
    u"HighlevelContent.CWatermarkItem",
    u"HighlevelContent.IContentItemFactory",
    u"HighlevelContent.IMarkedContentItem",
    u"HighlevelContent.IMarkedContentItems",
    u"HighlevelContent.ITextRun",
    u"PdfFonts.CPdfEncodingUnicodeSetStorage",
    u"PdfService.IContent",
    u"PdfService.IGraphicState",
    u"Quillon.AsciiHexImageStreamCreator",
    u"Quillon.AutoTypified.CInlineImage",
    u"Quillon.CPdfArray",
    u"Quillon.CPdfArrayImpl",
    u"Quillon.CPdfBool",
    u"Quillon.CPdfBoolImpl",
    u"Quillon.CPdfDictImpl",
    u"Quillon.CPdfDictionary",
    u"Quillon.CPdfFloat",
    u"Quillon.CPdfFloatImpl",
    u"Quillon.CPdfInt",
    u"Quillon.CPdfIntImpl",
    u"Quillon.CPdfName",
    u"Quillon.CPdfNameImpl",
    u"Quillon.CPdfNull",
    u"Quillon.CPdfNullImpl",
    u"Quillon.CPdfObjRef",
    u"Quillon.CPdfObjectImpl",
    u"Quillon.CPdfObjectStream",
    u"Quillon.CPdfObjectStreamBody",
    u"Quillon.CPdfRefImpl",
    u"Quillon.CPdfStoredObjectImpl",
    u"Quillon.CPdfString",
    u"Quillon.CPdfStringImpl",
    u"Quillon.ColourSpaceImplClass",
    u"Quillon.GraphicsClipPath",
    u"Quillon.IClipRegion",
    u"Quillon.IContentTransformer",
    u"Quillon.IDefaultAppearanceParser",
    u"Quillon.IFieldDictHelper",
    u"Quillon.IInlineImageContentItem",
    u"Quillon.IPFBFileParser",
    u"Quillon.IPageObjectHelper",
    u"Quillon.IPathConstruction",
    u"Quillon.IPdfCMapCreator",
    u"Quillon.IPdfRenderer",
    u"Quillon.IPdfRenderingUniscribe",
    u"Quillon.IPdfResourceNameCreator",
    u"Quillon.IPicturesFactory",
    u"Quillon.ITextFactory",
    u"Quillon.IVectorGraphicsFactory",
    u"Quillon.IWatermarkFactory",
    u"Quillon.LzwPdfStreamCreator",
    u"Quillon.PdfFileEncryptionParams",
    u"Quillon.PdfOutputPrecisionParamsClass",
    u"Quillon.PdfParsingParams",
    u"Quillon.PdfSavingParams",
    u"Quillon.PdfServices",
    u"Quillon.Permutation",
    u"Quillon.RunLengthImageStreamCreator",
    u"Quillon.TextClipPath",
    u"Quillon.TextRunsContainerClass",
    u"Quillon.ZipPdfStreamCreator",
    u"Sendara.Quillon.CIDSetProcessor",
    u"Sendara.Quillon.Content",
    u"Sendara.Quillon.ContentCreator",
    u"Sendara.Quillon.ICCProfileCreator",
    u"Sendara.Quillon.MetadataCreator",
    u"Sendara.Quillon.TextContentClass",
    u"Varnet.IDescendantFontObject",
    u"Varnet.IUnicodeCMapObject",
};

// The operator items of the low-level content, "Quillon.I" and the item
// interface's name.
const char16_t* const ContentItemNames[] = {
    u"Quillon.IChangeTextMatrix",
    u"Quillon.IChangeTextMatrixByLeading",
    u"Quillon.ICharSpacing",
    u"Quillon.ICloseMarkedCommand",
    u"Quillon.IColorSpaceItem",
    u"Quillon.IConcatenateMatrixes",
    u"Quillon.IContentStreamBreak",
    u"Quillon.IDrawExternalObject",
    u"Quillon.IExtGStateCommand",
    u"Quillon.IFlatness",
    u"Quillon.IFont",
    u"Quillon.IHorzScaling",
    u"Quillon.ILeading",
    u"Quillon.ILineCap",
    u"Quillon.ILineDashPattern",
    u"Quillon.ILineJoin",
    u"Quillon.ILineWidth",
    u"Quillon.IMarkedContentPoint",
    u"Quillon.IMiterLimit",
    u"Quillon.IOpenMarkedArtefact",
    u"Quillon.IOpenMarkedCommand",
    u"Quillon.IOpenMarkedContentSequence",
    u"Quillon.IPathClipEvenOddRule",
    u"Quillon.IPathClipNonZeroWindingRule",
    u"Quillon.IPathCloseSubpath",
    u"Quillon.IPathCubicBezierC",
    u"Quillon.IPathCubicBezierV",
    u"Quillon.IPathCubicBezierY",
    u"Quillon.IPathCurrentPoint",
    u"Quillon.IPathLineTo",
    u"Quillon.IPopGraphicsState",
    u"Quillon.IPushGraphicsState",
    u"Quillon.IRectanglePath",
    u"Quillon.IRenderMode",
    u"Quillon.ISetTextMatrix",
    u"Quillon.ITextContentString",
    u"Quillon.ITextRise",
    u"Quillon.IWordSpacing",
};

// The font dictionaries and the actions and additional actions.
const char16_t* const RuleTypifiedNames[] = {
    u"Typified.CIDFontDict",
    u"Typified.CIDFontsDict",
    u"Typified.CIDSystemInfoDict",
    u"Typified.CMapStreamDict",
    u"Typified.EmbeddedFontStreamDict",
    u"Typified.EncodingDict",
    u"Typified.FontDescriptorDict",
    u"Typified.FontDict",
    u"Typified.FontFile1Object",
    u"Typified.FontFile2Object",
    u"Typified.FontFile3Object",
    u"Typified.SimpleFontDict",
    u"Typified.StyleDict",
    u"Typified.TrueTypeFontDict",
    u"Typified.Type0FontDict",
    u"Typified.Type1FontDict",
    u"Typified.Type3FontDict",
    u"Typified.ActionsDict",
    u"Typified.AdditionalActionsDict",
    u"Typified.AnnotAdditionalActionsDict",
    u"Typified.CatalogAdditionalActionsDict",
    u"Typified.EmbeddedGoToActionDict",
    u"Typified.FormFieldAdditionalActionsDict",
    u"Typified.GetOCGStateActionDict",
    u"Typified.GoTo3DViewDict",
    u"Typified.GoToActionDict",
    u"Typified.GoToDPartActionDict",
    u"Typified.HideActionDict",
    u"Typified.ImportDataActionDict",
    u"Typified.JavaScriptActionDict",
    u"Typified.LaunchActionDict",
    u"Typified.MovieActionDict",
    u"Typified.NamedActionsDict",
    u"Typified.PageObjAdditionalActionsDict",
    u"Typified.RemoteGoToActionDict",
    u"Typified.RenditionActionDict",
    u"Typified.ResetFormActionDict",
    u"Typified.RichMediaExecuteActionDict",
};

// The outside components the library creates by name.
const char16_t* const PlatformNames[] = {
    u"Export.ExportUtils.AesEncryption",
    u"Export.ExportUtils.Crc4Encryption",
    u"Export.Glyphmere.PostscriptNamesClass",
    u"Fonts.IBinaryDataReaderFactory",
    u"Fonts.IOpenTypeRecoverer",
    u"Image.CalGrayToGrayConverter",
    u"Image.CalRGBToRGBConverter",
    u"Image.ColorConverterFromFourComponentsICCBasedColorSpace",
    u"Image.ColorConverterFromOneComponentICCBasedColorSpace",
    u"Image.ColorConverterFromThreeComponentsICCBasedColorSpace",
    u"Image.DeviceCMYKToRGBConverter",
    u"Image.ExtensionsManager",
    u"Image.LabToRGBConverter",
    u"Image.LzwParams",
    u"Image.StreamsToolkit",
    u"TextLayout.BidiOrderHelpper",
    u"Typeloom.FontServices",
    u"Typeloom.GlyphsCreator",
    u"Varnet.Crypto.IAlgorithmFactory",
    u"Varnet.IPdfFontNameHelper",
    u"Varnet.ITextTools",
};

// Whether the name is registered and makes an object.
bool Creates(const char16_t* name)
{
    // Asked first, so that an unregistered name gives false without an attempt to create it.
    if (!Tsl::IsClassRegistered(Tsl::CUnicodeString(name)))
        return false;
    // A constructor that raises a library exception gives the same false as a missing
    // registration, so the loop in the test can go on to the next name. An exception of another
    // type is not caught here and ends the test at that name.
    try {
        // The result is only compared with null. Which class was made is not looked at, so a name
        // registered for the wrong class would still pass.
        return Tsl::CreateObject(Tsl::CUnicodeString(name)) != nullptr;
    } catch (Tsl::CException* e) {
        // The exception is caught as a pointer and handed to the holder, which lives until the
        // handler returns.
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

// Gives the four tables, which are arrays of different lengths and so of different types, one
// shape that a single loop can walk. It owns nothing: the pointers lead to the constant arrays
// above.
struct TTable {
    // Used only in the failure message, to tell which table the name came from.
    const char* what;
    const char16_t* const* names;
    // Kept beside the pointer because an array passed as a pointer no longer carries its length.
    std::size_t count;
};

// The checks inside the loops are EXPECTs, not ASSERTs, so one run reports each name that fails
// instead of stopping at the first. A name that is added to one of the four tables is covered
// without further changes, except for the fixed count of the content items.
TEST(RegisteredNames, EveryListedNameIsRegisteredAndCreatesItsObject)
{
    // Has to come before the first lookup, since Creates only asks the registry and loads nothing
    // itself.
    RoundTrip::Services(); // the library and the platform stand-ins are loaded
    // The counts are taken from the arrays with std::size, so they follow when a list grows or
    // shrinks. A new table needs its own row here, or its names are not tested.
    const TTable tables[] = {
        {"library", LibraryNames, std::size(LibraryNames)},
        {"content item", ContentItemNames, std::size(ContentItemNames)},
        {"typed dictionary", RuleTypifiedNames, std::size(RuleTypifiedNames)},
        {"platform", PlatformNames, std::size(PlatformNames)},
    };
    // Pins the length of this one list, so an item dropped from it is noticed even though the
    // remaining names would still pass. Together with the check for repeats below it means 38
    // different names; whoever adds an item has to raise the number.
    EXPECT_EQ(std::size(ContentItemNames), 38u);
    // Shared by all four tables, so a name is also caught when it stands in two different tables.
    // The key is a string and not the pointer, which makes the comparison one of characters and
    // not of addresses.
    std::set<std::u16string> seen;
    for (const TTable& table : tables) {
        for (std::size_t i = 0; i < table.count; ++i) {
            const char16_t* name = table.names[i];
            // The narrow form is for the messages only; the lookup and the set use the UTF-16
            // name.
            const std::string text = Tsl::CUnicodeString(name).ToUtf8();
            // The second member of the insert result is false when the name was there before. The
            // first occurrence passes and the later one is reported, after which the name is still
            // checked for creation.
            EXPECT_TRUE(seen.insert(name).second) << text << " listed twice";
            EXPECT_TRUE(Creates(name)) << table.what << " name " << text << " is not registered or not created";
        }
    }
}

} // namespace
