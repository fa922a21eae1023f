// The archive handle of a font: archives of text runs name their font by a
// process-local handle, never by pointer. The handle is registered on first
// use and released when the font goes away, so that a handle read back after
// that finds nothing.
#pragma once

#include "Tsl/HandleTable.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace PdfFonts {

class CPdfFontArchiveHandle {
public:
    CPdfFontArchiveHandle() = default;
    CPdfFontArchiveHandle(const CPdfFontArchiveHandle&) = delete;
    CPdfFontArchiveHandle& operator=(const CPdfFontArchiveHandle&) = delete;
    ~CPdfFontArchiveHandle()
    {
        if (m_handle != 0)
            Tsl::ReleaseHandle(m_handle);
    }

    std::uint64_t GetArchiveHandle(Tsl::IObject& self)
    {
        if (m_handle == 0)
            m_handle = Tsl::RegisterHandle(&self);
        return m_handle;
    }

private:
    std::uint64_t m_handle = 0;
};

} // namespace PdfFonts
