// The writers of the streams the library makes for documents: XMP metadata
// packets, ICC profile streams and CIDSet streams. Hosts create them by name
// ("Sendara.Quillon.MetadataCreator", "Sendara.Quillon.ICCProfileCreator",
// "Sendara.Quillon.CIDSetProcessor") and cast them to these interfaces.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/PagedBitSet.h"
#include "Tsl/String.h"
#include "Tsl/Time.h"

#include <cstdint>
#include <vector>

namespace Quillon {

namespace AutoTypified {
class ITypifiedItem;
class ITypifiedStream;
} // namespace AutoTypified

inline constexpr const char16_t* MetadataCreatorClassName = u"Sendara.Quillon.MetadataCreator";
inline constexpr const char16_t* ICCProfileCreatorClassName = u"Sendara.Quillon.ICCProfileCreator";
inline constexpr const char16_t* CIDSetProcessorClassName = u"Sendara.Quillon.CIDSetProcessor";

// The document properties an XMP packet carries.
struct CMetadataInfo {
    Tsl::CUnicodeString Title;
    Tsl::CUnicodeString Subject;
    Tsl::CUnicodeString Author;
    Tsl::CUnicodeString CreatorTool;
    Tsl::CUnicodeString Producer;
    Tsl::CUnicodeString Keywords;
    // The zero time means no date.
    Tsl::CTime CreationDate;
    Tsl::CTime ModificationDate;
    // 0 none; 1 to 8: PDF/A-1a, 1b, 2a, 2b, 2u, 3a, 3b, 3u.
    std::int32_t PdfaLevel = 0;
    bool IsPdfE = false;
    // Kept with the record; the writer does not read it.
    bool ExtraFlag = false;
    // Only the low byte is read.
    std::int32_t HasInvoice = 0;
    Tsl::CUnicodeString InvoiceDocumentType;
    Tsl::CUnicodeString InvoiceDocumentFileName;
    Tsl::CUnicodeString InvoiceVersion;
    Tsl::CUnicodeString InvoiceConformanceLevel;
};

// Date modes of the packet's dates.
enum TXmpDateMode : std::int32_t {
    XmpDateUtc = 0,            // 2021-06-05T14:03:09Z
    XmpDateLocalStandard = 1,  // local standard time with its offset
    XmpDateLocalInForce = 2,   // local time with the offset in force when written
};

class IMetadataCreator : public virtual Tsl::IObject {
public:
    virtual void GetMetadataInfo(CMetadataInfo& info) = 0;
    virtual void SetMetadataInfo(const CMetadataInfo& info) = 0;
    virtual std::int32_t GetOptions() = 0;
    // The date mode (TXmpDateMode).
    virtual void SetOptions(std::int32_t options) = 0;
    // Replaces the data of the item's stream object by a new packet. A
    // direct item, a PDF/A level outside 0 to 8 or an unknown date mode is
    // an internal error raised before the stream is touched.
    virtual void WriteMetadata(AutoTypified::ITypifiedItem* metadataStream) = 0;
};

// Profile kinds: 0 the custom profile, 1 sRGB, 2 gray, 3 CMYK.
enum TICCProfileKind : std::int32_t {
    ICCProfileNotSet = -1,
    ICCProfileCustom = 0,
    ICCProfileSRGB = 1,
    ICCProfileGray = 2,
    ICCProfileCMYK = 3,
};

class IICCProfileCreator : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetProfileKind() = 0;
    virtual void SetProfileKind(std::int32_t kind) = 0;
    // False when no custom profile was set.
    virtual bool GetProfile(std::vector<unsigned char>& profile, std::int32_t& components) = 0;
    // A profile whose header does not read as ICC, or whose colour space has
    // another number of components, is refused (ERR_QUILLON_INVALID_FILE)
    // and the creator keeps what it held.
    virtual void SetProfile(const std::vector<unsigned char>& profile, std::int32_t components) = 0;
    // Replaces the data of the item's stream object by the profile and sets
    // its "N".
    virtual void WriteProfile(AutoTypified::ITypifiedItem* profileStream) = 0;
};

// A set of CIDs 0 to 65535 (65536 bits in pages of 256).
class ICIDSetProcessor : public virtual Tsl::IObject {
public:
    virtual void SetCIDSet(const Tsl::CPagedBitSet& set) = 0;
    virtual void GetCIDSet(Tsl::CPagedBitSet& set) = 0;
    // The set as a CIDSet stream's bytes: the high-order bit of the first
    // byte stands for CID 0.
    virtual void WriteCIDSet(AutoTypified::ITypifiedStream* stream) = 0;
};

} // namespace Quillon
