#include "Fonts/FontOpener.h"

#include "Base/QuillonMessages.h"
#include "Fonts/IFontServices.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontFile1Object.h"
#include "Typified.FontFile2Object.h"
#include "Typified.FontFile3Object.h"
#include "Typified/TypifiedItem.h"

#include "Lexistra/Lexistra.h"
#include "Tsl/Registry.h"

namespace PdfFonts {
namespace {

using Quillon::AutoTypified::CTypifiedItem;
using Quillon::AutoTypified::ITypifiedItem;

// An embedded font program that does not decode, is too long to open, cannot be
// repaired or does not open as a font.
const Tsl::CMessage MSG_QUILLON_DAMAGED_FONT_PROGRAM("MSG_QUILLON_DAMAGED_FONT_PROGRAM");

Tsl::CPtr<ITypifiedItem> FontProgramStream(Quillon::AutoTypified::IFontDescriptorDict& descriptor)
{
    if (descriptor.HasFontFile())
        if (auto stream = descriptor.GetFontFile())
            return Tsl::CPtr<ITypifiedItem>(stream.Get());
    if (descriptor.HasFontFile2())
        if (auto stream = descriptor.GetFontFile2())
            return Tsl::CPtr<ITypifiedItem>(stream.Get());
    if (descriptor.HasFontFile3())
        if (auto stream = descriptor.GetFontFile3())
            return Tsl::CPtr<ITypifiedItem>(stream.Get());
    return nullptr;
}

// The decoded program, the stream left as it is; empty when it does not decode
// (then true).
bool ReadProgram(ITypifiedItem& stream, Tsl::CArray<unsigned char>& data)
{
    data.RemoveAll();
    CTypifiedItem& item = *Tsl::CheckedCast<CTypifiedItem>(&stream);
    const Tsl::CPtr<Quillon::CPdfObject> object = item.GetBoundObject();
    if (!object)
        return false; // a direct dictionary holds no stream
    auto* part = dynamic_cast<Quillon::CPdfObjectStream*>(object->GetStream());
    if (!part)
        return false;
    bool damaged = false;
    try {
        part->ReadDecodedData(data, CFontOpener::MaxFontProgramBytes);
        // Data that decodes to nothing at all did not decode.
        damaged = data.GetSize() == 0 && part->GetLength() > 0;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        data.RemoveAll();
        damaged = true;
    }
    return damaged;
}

} // namespace

CFontOpener::CFontOpener(Quillon::AutoTypified::IFontDescriptorDict* descriptor)
{
    TSL_CHECK_INTERNAL(descriptor != nullptr);
    m_document = descriptor->GetDocument();
    if (const Tsl::CPtr<ITypifiedItem> stream = FontProgramStream(*descriptor))
        if (ReadProgram(*stream, m_data))
            WarnDamaged();
    const Tsl::CString name = descriptor->GetFontName();
    m_fontName = Tsl::CUnicodeString(Lexistra::CodePageToUnicode(name.Std(), 0));
}

void CFontOpener::WarnDamaged()
{
    if (m_warned)
        return;
    m_warned = true;
    if (m_document)
        m_document->Warning(MSG_QUILLON_DAMAGED_FONT_PROGRAM, Quillon::ERR_QUILLON_INVALID_FILE);
}

void CFontOpener::RunRecoverer(bool withMap)
{
    const auto recoverer = Tsl::CreateObject<Fonts::IOpenTypeRecoverer>(Fonts::OpenTypeRecovererClassName);
    const auto factory = Tsl::CreateObject<Fonts::IStreamsFactory>(Fonts::BinaryDataReaderFactoryClassName);
    Tsl::CPtr<Fonts::IBinaryDataReader> reader;
    factory->CreateReader(reader, m_data);
    Tsl::CArray<unsigned char> repaired;
    Tsl::CPtr<Fonts::IBinaryDataWriter> writer;
    factory->CreateWriter(writer, repaired);
    try {
        if (withMap)
            recoverer->RecoverWithGlyphMap(*reader, 0, m_glyphMap, *writer);
        else
            recoverer->Recover(*reader, 0, *writer);
    } catch (Tsl::CCheckException* e) {
        // The program stays as it was read.
        Tsl::CExceptionHolder holder(e);
        WarnDamaged();
        return;
    }
    writer = nullptr;
    m_data = std::move(repaired);
}

void CFontOpener::RepairWithGlyphMap(const Tsl::CArray<std::pair<int, int>>& glyphMap)
{
    if (glyphMap.GetSize() == 0)
        return;
    m_glyphMap = glyphMap;
    RunRecoverer(true);
}

void CFontOpener::Repair()
{
    m_repairedWithoutMap = true;
    RunRecoverer(false);
}

Tsl::CPtr<Fonts::IFont> CFontOpener::Open()
{
    if (m_data.GetSize() == 0)
        return nullptr;
    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Fonts::IFontLoader* loader = services->GetFontLoader();
    TSL_CHECK_INTERNAL(loader != nullptr);
    Tsl::CPtr<Fonts::IFont> font;
    try {
        loader->LoadFont(font, m_data, m_fontName, 0);
        return font;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
    if (m_repairedWithoutMap) {
        try {
            loader->LoadFontTolerant(font, m_data, m_fontName, 0);
            return font;
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
    // The font loads every kind of program a descriptor embeds: one that
    // does not open is damaged, and the font is drawn without it.
    WarnDamaged();
    return nullptr;
}

} // namespace PdfFonts
