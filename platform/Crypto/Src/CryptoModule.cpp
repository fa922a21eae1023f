// Registration of the crypto module's classes while the library is loaded.
#include "AesEncryption.h"
#include "AlgorithmFactory.h"
#include "Rc4Encryption.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <typeindex>

namespace PdfCrypto {
namespace {

constexpr char ModuleName[] = "PdfCrypto";

// Registration tag of the module's classes.
struct CCryptoModule {};

void LoadModule()
{
    const Tsl::CRegistrationType tag(typeid(CCryptoModule));
    Tsl::RegisterClass<CRc4Encryption>(Varnet::Rc4EncryptionClassName, tag);
    Tsl::RegisterClass<CAesEncryption>(Varnet::AesEncryptionClassName, tag);
    Tsl::RegisterClass<CAlgorithmFactory>(AlgorithmFactoryClassName, tag);
}

void UnloadModule()
{
    Tsl::UnregisterCreateObjectFunctions(Tsl::CRegistrationType(typeid(CCryptoModule)));
}

// An error cannot leave a load hook of the dynamic loader.
__attribute__((constructor)) void OnLibraryLoad()
{
    try {
        Tsl::RegisterModule(ModuleName, LoadModule, UnloadModule);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        Tsl::Warning(e);
    }
}

__attribute__((destructor)) void OnLibraryUnload()
{
    try {
        if (Tsl::IsModuleRegistered(ModuleName))
            Tsl::UnregisterModule(ModuleName);
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        Tsl::Warning(e);
    }
}

} // namespace
} // namespace PdfCrypto
