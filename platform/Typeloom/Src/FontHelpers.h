// The font-name helper, the OpenType recoverer and its byte readers and writers.
#pragma once

#include "Fonts/IFontServices.h"
#include "Varnet/IPdfFontNameHelper.h"

namespace Typeloom {

class CPdfFontNameHelper : public Varnet::IPdfFontNameHelper {
public:
    Tsl::CPtr<Fonts::IFontCollection> GetFontCollection() override { return m_collection; }
    void SetFontCollection(Fonts::IFontCollection* collection) override { m_collection = collection; }
    void FindFont(Varnet::CFontNameRecord& answer, const Tsl::CString& pdfFontName, int flags, int styleRequest,
                  const Tsl::CUnicodeString& text) override;
    void NormalizeName(Tsl::CUnicodeString& name, const Tsl::CString& pdfFontName) override;

protected:
    ~CPdfFontNameHelper() override = default;

private:
    Tsl::CPtr<Fonts::IFontCollection> m_collection;
};

class CStreamsFactory : public Fonts::IStreamsFactory {
public:
    void CreateReader(Tsl::CPtr<Fonts::IBinaryDataReader>& reader, const Tsl::CArray<unsigned char>& data) override;
    void CreateWriter(Tsl::CPtr<Fonts::IBinaryDataWriter>& writer, Tsl::CArray<unsigned char>& data) override;

protected:
    ~CStreamsFactory() override = default;
};

// Rebuilds the table directory of a damaged OpenType program (OpenTypeRepair.h) and passes
// on any other program FreeType reads; a check error for a program it cannot repair.
class COpenTypeRecoverer : public Fonts::IOpenTypeRecoverer {
public:
    void RecoverWithGlyphMap(Fonts::IBinaryDataReader& reader, int flags,
                             const Tsl::CArray<std::pair<int, int>>& glyphMap, Fonts::IBinaryDataWriter& writer) override;
    void Recover(Fonts::IBinaryDataReader& reader, int flags, Fonts::IBinaryDataWriter& writer) override;

protected:
    ~COpenTypeRecoverer() override = default;
};

} // namespace Typeloom
