/*
 * Opens ICC profiles with Little CMS from plain bytes or from a PDF stream object, and wraps each
 * handle in a counted object that closes it on destruction. The stream overload only fetches the
 * decoded bytes and passes them to the byte overload, which checks the size and makes the library
 * call. One helper instance serves the whole process, whether it is asked for directly or created
 * through the class registry.
 */
#include "Colour/LittleCMSHelper.h"

#include "Image/LittleCmsLibrary.h"
#include "Objects/PdfObject.h"
#include "Syntax/PdfReadLimits.h"
#include "Typified.ICCProfileStreamDict.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "Values/PdfEntities.h"

#include <lcms2.h>
#include <limits>
#include <mutex>

namespace HighlevelContent {

CICCProfile::CICCProfile(void* handle) : m_handle(handle)
{
    // A null handle counts as an internal error here, which is why the destructor and
    // GetComponentCount use the handle without testing it.
    if (!handle)
        TSL_INTERNAL_ERROR();
}

CICCProfile::~CICCProfile()
{
    Image::LittleCms().CloseProfile(static_cast<cmsHPROFILE>(m_handle));
}

std::int32_t CICCProfile::GetComponentCount() const
{
    return static_cast<std::int32_t>(
        Image::LittleCms().ChannelsOf(Image::LittleCms().GetColorSpace(static_cast<cmsHPROFILE>(m_handle))));
}

Tsl::CPtr<CLittleCMSLibraryHelper> CLittleCMSLibraryHelper::GetInstance()
{
    static std::mutex lock;
    static Tsl::CPtr<CLittleCMSLibraryHelper> instance;
    // The lock covers both the test and the creation, so two threads making the first call at once
    // cannot each create a helper.
    std::lock_guard<std::mutex> guard(lock);
    if (!instance)
        instance = new CLittleCMSLibraryHelper();
    return instance;
}

Tsl::CPtr<CICCProfile> CLittleCMSLibraryHelper::OpenProfile(const void* bytes, std::int64_t size)
{
    // The upper bound keeps the cast below from cutting the size: 4294967297 would otherwise turn
    // into 1.
    if (!bytes || size <= 0 || size > std::numeric_limits<cmsUInt32Number>::max())
        return nullptr;
    cmsHPROFILE handle = Image::LittleCms().OpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size));
    if (!handle)
        return nullptr;
    return Tsl::CPtr<CICCProfile>(new CICCProfile(handle));
}

Tsl::CPtr<CICCProfile> CLittleCMSLibraryHelper::OpenProfile(Quillon::AutoTypified::IICCProfileStreamDict* profileStream)
{
    if (!profileStream)
        return nullptr;
    Tsl::CPtr<Quillon::IPdfObject> object = profileStream->GetObject();
    auto* pdfObject = dynamic_cast<Quillon::CPdfObject*>(object.Get());
    if (!pdfObject)
        return nullptr;
    // The bytes are read into a buffer of their own, which Little CMS copies
    // and which is freed on return.
    Quillon::CByteArray bytes;
    if (!Quillon::AutoTypified::CTypifiedObjectsFactory::ReadDecodedStreamData(
            *pdfObject, bytes, Quillon::CPdfReadLimits::DefaultMaxStringStreamBytes))
        return nullptr;
    return OpenProfile(bytes.GetData(), static_cast<std::int64_t>(bytes.GetSize()));
}

void RegisterLittleCMSHelperClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(
        LittleCMSLibraryHelperClassName,
        []() -> Tsl::CPtr<Tsl::IObject> {
            // The registry gets the shared instance instead of a new object, so creating by name
            // and calling GetInstance give the same helper.
            return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(CLittleCMSLibraryHelper::GetInstance().Get()));
        },
        type, &typeid(CLittleCMSLibraryHelper));
}

} // namespace HighlevelContent
