// The XMP metadata creator ("Sendara.Quillon.MetadataCreator"): writes a
// document's properties as an XMP packet into a metadata stream's data.
//
// The packet holds, in order, the Dublin Core, PDF, XMP basic, XMP media
// management, PDF/A identification, PDF/E identification and (on request)
// the ZUGFeRD 1.0 invoice extension-schema blocks; every text the host gives
// is escaped for where it goes, so it never changes the packet's structure.
#pragma once

#include "Quillon/Metadata.h"
#include "Tsl/Registry.h"
#include "Xml/XmlName.h"

#include <cstdint>

namespace Quillon {

class QUILLON_API CMetadataCreatorImpl final : public IMetadataCreator {
public:
    CMetadataCreatorImpl();

    void GetMetadataInfo(CMetadataInfo& info) override { info = m_info; }
    void SetMetadataInfo(const CMetadataInfo& info) override { m_info = info; }
    std::int32_t GetOptions() override { return m_options; }
    void SetOptions(std::int32_t options) override { m_options = options; }
    void WriteMetadata(AutoTypified::ITypifiedItem* metadataStream) override;

    // The date text of a mode (internal error for another mode).
    static Tsl::CUnicodeString FormatXmpDate(const Tsl::CTime& time, std::int32_t mode);
    // The local form: the wall-clock time of a zone whose bias is the
    // minutes UTC is ahead of it (UTC = local time + bias), and its offset.
    static Tsl::CUnicodeString FormatXmpDateWithBias(const Tsl::CTime& time, std::int32_t biasMinutes);
    // "uuid:" and the text of a new GUID.
    static Tsl::CUnicodeString CreateDocumentId();

private:
    ~CMetadataCreatorImpl() override = default;

    CMetadataInfo m_info;
    std::int32_t m_options = XmpDateUtc;
};

void RegisterMetadataClasses(Tsl::CRegistrationType type);

} // namespace Quillon
