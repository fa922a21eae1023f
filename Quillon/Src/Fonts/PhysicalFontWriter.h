// The font descriptor dictionary of a cluster of created fonts and its embedded program:
// a TrueType subset, a CFF subset that keeps its glyph indexes (or a bare CFF program
// whole) or a Type 1 program, written again when new text used new glyphs.
#pragma once

#include "Fonts/IFontSubsetter.h"
#include "Fonts/PhysicalFont.h"

namespace Quillon::AutoTypified {
class IFontDescriptorDict;
class ITypifiedStream;
} // namespace Quillon::AutoTypified

namespace PdfFonts {

// Whether a CFF program is CID-keyed (its top dictionary starts with ROS).
bool IsCidKeyedCff(const unsigned char* bytes, std::size_t size);

// Font program bytes into a PDF stream's data.
class CStreamWriteObject final : public Fonts::IWriteObject {
public:
    // Collects the bytes; Commit stores them as the stream's data, replacing what it held.
    // A null stream is an internal error.
    explicit CStreamWriteObject(Quillon::AutoTypified::ITypifiedStream* stream);
    int Write(const unsigned char* bytes, int count) override;
    std::size_t GetSize() const noexcept { return m_bytes.GetSize(); }
    void Commit();

private:
    ~CStreamWriteObject() override;
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> m_stream;
    Tsl::CArray<unsigned char> m_bytes;
};

class CPhysicalFontWriter : public virtual Tsl::IObject {
public:
    // Null arguments are internal errors; the physical font must outlive the writer.
    CPhysicalFontWriter(CPhysicalFont* physicalFont, Quillon::AutoTypified::IFontDescriptorDict* fontDescriptor);

    // Writes the program (when embedded) and, the first time, the metrics; true when it
    // wrote, false when no glyph was used since the last write. The counters are kept
    // only after the write succeeded.
    virtual bool WriteFontProgram();

    // The glyph remapping of the last TrueType subset; null before.
    Fonts::IGlyphRemapping* GetSubsetterResult() const noexcept { return m_subsetterResult.Get(); }
    Quillon::AutoTypified::IFontDescriptorDict* GetFontDescriptor() const noexcept { return m_fontDescriptor.Get(); }
    bool IsWritten() const noexcept { return m_written; }

protected:
    ~CPhysicalFontWriter() override;

private:
    Tsl::CString WriteTrueType(Fonts::IFontData& data);
    Tsl::CString WriteCff(Fonts::IFontData& data);
    Tsl::CString WriteCffSubset(Fonts::IFontData& data);
    Tsl::CString WriteType1(Fonts::IFontData& data);
    void WriteMetrics();

    CPhysicalFont* m_physicalFont;
    Tsl::CPtr<Quillon::AutoTypified::IFontDescriptorDict> m_fontDescriptor;
    bool m_written = false;
    Tsl::CPtr<Fonts::IGlyphRemapping> m_subsetterResult;
    std::int32_t m_writtenGlyphCount = 0;
};

} // namespace PdfFonts
