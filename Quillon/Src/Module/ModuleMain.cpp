// The module entry: registers the library with the base library and its
// creatable classes by name when the library is loaded, and removes them when
// it is unloaded. Also the process-wide counter of session-unique ids.
#include "Module/ModuleMain.h"

#if defined(QUILLON_FONT_LIBRARY_FILE)
#include "Module/DeferredFontLibrary.h"
#endif

#include "Colour/ColorClasses.h"
#include "Colour/ColorSpaceICCBased.h"
#include "Colour/DefaultAppearanceParserImpl.h"
#include "Colour/LittleCMSHelper.h"
#include "Content/ContentModule.h"
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Structure/MarkedContentContainer.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Security/PdfFileEncryptionParams.h"
#include "Objects/PdfObjectImpl.h"
#include "Values/PdfOutputPrecisionParams.h"
#include "Reader/PdfParsingParams.h"
#include "Documents/FieldDictHelper.h"
#include "Documents/Permutation.h"
#include "Documents/PdfSavingParams.h"
#include "Documents/PdfServicesImpl.h"
#include "Metadata/MetadataCreatorImpl.h"
#include "Documents/SignatureFieldMaker.h"
#include "Fonts/PdfCMapCache.h"
#include "Fonts/PdfEncodingUnicodeSet.h"
#include "Fonts/PFBFileParser.h"
#include "Fonts/UnicodeCMapObject.h"
#include "Highlevel/GraphicStateImpl.h"
#include "Highlevel/TextRunsModule.h"
#include "Highlevel/HighlevelContentTransformer.h"
#include "Highlevel/PdfRendererImpl.h"
#include "Highlevel/ContentItemFactory.h"
#include "Highlevel/HighlevelContentTextFactory.h"
#include "Highlevel/HighlevelItemsFactories.h"
#include "TextRenderingSupport/RenderingUniscribe.h"
#include "Fonts/DescendantFontObject.h"
#include "Writer/PdfStoredObjectImpl.h"
#include "Values/PdfValueCreator.h"
#include "Values/PdfEntities.h"
#include "Values/PdfValueImpl.h"
#include "Quillon/Types.h"
#include "Image/ExtensionsManager.h"
#include "Tsl/Registry.h"
#include "Typified/TypifiedObjectsGearsImpl.h"

#include <atomic>
#include <cstdint>

namespace Quillon {

namespace {

constexpr const char* ModuleName = "Quillon";

// All bits set, so that the first id handed out is 0.
std::atomic<std::int64_t> g_lastSessionUniqueId{-1};

struct CQuillonClasses {};

// The imaging library's extension manager is asked to load its extensions
// before any imaging object is made; a build without the imaging library
// has no manager to ask.
void LoadModule()
{
    if (!Tsl::IsClassRegistered(Image::ExtensionsManagerClassName))
        return;
    Tsl::CPtr<Image::IExtensionsManager> manager =
        Tsl::CreateObject<Image::IExtensionsManager>(Image::ExtensionsManagerClassName);
    TSL_CHECK_INTERNAL(manager != nullptr);
    manager->LoadExtensions();
}

void UnloadModule() {}

// Registration runs while the library's static objects are built, and
// removal while they are destroyed.
class CModuleEntry {
public:
    CModuleEntry()
    {
        RegisterModuleClasses(GetRegistrationType());
#if defined(QUILLON_FONT_LIBRARY_FILE)
        // The font services load with their library when first asked for.
        RegisterDeferredFontLibraryClasses();
#endif
        Tsl::RegisterModule(ModuleName, &LoadModule, &UnloadModule);
    }
    ~CModuleEntry()
    {
        Tsl::UnregisterModule(ModuleName);
#if defined(QUILLON_FONT_LIBRARY_FILE)
        UnregisterDeferredFontLibraryClasses();
#endif
        Tsl::UnregisterCreateObjectFunctions(GetRegistrationType());
    }
    CModuleEntry(const CModuleEntry&) = delete;
    CModuleEntry& operator=(const CModuleEntry&) = delete;
};

const CModuleEntry g_moduleEntry;

} // namespace

std::int64_t AllocateNewSessionUniqueId() noexcept
{
    return g_lastSessionUniqueId.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::int64_t AllocateSessionUniqueIdBlock(std::int64_t count) noexcept
{
    return g_lastSessionUniqueId.fetch_add(count, std::memory_order_relaxed) + 1;
}

Tsl::CRegistrationType GetRegistrationType()
{
    return typeid(CQuillonClasses);
}

void RegisterModuleClasses(Tsl::CRegistrationType type)
{
    RegisterPdfValueClasses(type);
    RegisterPdfObjectClasses(type);
    RegisterPublicValueClasses(type);
    RegisterStreamCreators(type);
    RegisterEncryptionClasses(type);
    AutoTypified::RegisterTypifiedObjectsClasses(type);
    RegisterMetadataClasses(type);
    RegisterParsingParamsClass(type);
    RegisterSavingParamsClass(type);
    RegisterOutputPrecisionParamsClass(type);
    RegisterStoredObjectClass(type);
    RegisterServicesClass(type);
    RegisterContentModule(type);
    HighlevelContent::RegisterContentClass(type);
    HighlevelContent::RegisterContentItemClasses(type);
    HighlevelContent::RegisterMarkedContentClasses(type);
    HighlevelContent::RegisterColorClasses(type);
    RegisterSignatureFieldMakerClass(type);
    RegisterFieldDictHelperClass(type);
    RegisterPermutationClass(type);
    RegisterCMapClasses(type);
    PdfFonts::RegisterEncodingUnicodeSetClasses(type);
    RegisterUnicodeCMapClasses(type);
    RegisterPFBFileParserClass(type);
    RegisterTextRenderingClasses(type);
    RegisterDescendantFontClasses(type);
    RegisterDefaultAppearanceParserClass(type);
    HighlevelContent::RegisterLittleCMSHelperClass(type);
    HighlevelContent::RegisterColorICCBasedClass(type);
    HighlevelContent::RegisterGraphicStateClasses(type);
    HighlevelContent::RegisterTextRunClasses(type);
    // The renderer of high-level content.
    RegisterRendererClasses(type);
    // The transformer that writes high-level content back.
    HighlevelContent::RegisterContentTransformerClass(type);
    // The factories of new text and items.
    HighlevelContent::RegisterTextFactoryClasses(type);
    HighlevelContent::RegisterContentItemFactoryClass(type);
    // The picture, vector graphics and watermark factories.
    HighlevelContent::RegisterItemsFactoriesClasses(type);
}

} // namespace Quillon
