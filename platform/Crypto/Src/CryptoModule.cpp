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

__attribute__((constructor)) void OnLibraryLoad()
{
    Tsl::RegisterModuleFromLibraryLoad(ModuleName, LoadModule, UnloadModule);
}

__attribute__((destructor)) void OnLibraryUnload()
{
    Tsl::UnregisterModuleFromLibraryUnload(ModuleName);
}

} // namespace
} // namespace PdfCrypto
