// The common bases of the colour spaces and colours: the colour that names
// its space by plain pointer, the colours of a fixed or any number of
// components, and the space template that holds the PDF colour-space value it
// was made from.
//
// Archive form of a colour (no version number): the 64-bit process-local
// handle of its space (Tsl/HandleTable.h, 0 for none), then the fields of its
// class. A space takes its handle on the first colour archived and gives it
// back when it dies, so an archive names a space only while that space lives.
// Colour spaces themselves are not archivable.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Archive.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"

#include <cstddef>
#include <cstdint>

namespace HighlevelContent {

// Half away from zero, truncated toward zero; values beyond the 32-bit range
// (and NaN, as 0) are limited to it first.
QUILLON_API std::int32_t RoundHalfAway(double value);
// A component limited to 0..1 (NaN as 0), times 255, rounded.
QUILLON_API std::uint8_t UnitToByte(double value);
// A gray level in all three channels.
constexpr std::uint32_t GrayToRGB(std::uint8_t level) noexcept
{
    return level | static_cast<std::uint32_t>(level) << 8 | static_cast<std::uint32_t>(level) << 16;
}
// Three converter bytes written blue, green, red: out[0] << 16 | out[1] << 8 | out[2].
constexpr std::uint32_t ConverterBytesToRGB(const unsigned char* out) noexcept
{
    return static_cast<std::uint32_t>(out[0]) << 16 | static_cast<std::uint32_t>(out[1]) << 8 | out[2];
}

// The process-local handle of a space, taken on first use.
class QUILLON_API CColorSpaceHandle {
public:
    CColorSpaceHandle() = default;
    CColorSpaceHandle(const CColorSpaceHandle&) = delete;
    CColorSpaceHandle& operator=(const CColorSpaceHandle&) = delete;
    std::uint64_t GetHandle(IColorSpace& self);

protected:
    ~CColorSpaceHandle();

private:
    std::uint64_t m_handle = 0;
};

// Writes the handle of a space (0 for null); a space of another
// implementation is an internal error.
QUILLON_API void WriteColorSpaceHandle(Tsl::CArchive& archive, IColorSpace* space);
// Reads a handle back: null for 0; a handle of an object that is no colour
// space is the archive error.
QUILLON_API IColorSpace* ReadColorSpaceHandle(Tsl::CArchive& archive);

class QUILLON_API CColor : public virtual IColor {
public:
    IColorSpace* GetColorSpace() override { return m_space; }
    bool IsEqual(IColor* other) override;
    CColorValue GetColorValue() override;
    // The space handle, then the fields (SerializeFields).
    void Serialize(Tsl::CArchive& archive) override;

    // The components in the family's order.
    virtual void GetComponents(Tsl::CArray<double>& components) const = 0;

protected:
    CColor() = default;
    explicit CColor(IColorSpace* space) : m_space(space) {}
    ~CColor() override;
    virtual void SerializeFields(Tsl::CArchive& archive) = 0;

    IColorSpace* m_space = nullptr;
};

// A colour of exactly Count components, archived as Count doubles.
template <class Derived, std::size_t Count>
class CFixedColor : public CColor {
public:
    static constexpr std::size_t ComponentCount = Count;

    CFixedColor() = default;
    CFixedColor(IColorSpace* space, const double* values) : CColor(space)
    {
        for (std::size_t i = 0; i < Count; ++i)
            m_values[i] = values[i];
    }

    Tsl::CPtr<IColor> Clone() override { return Tsl::CPtr<IColor>(new Derived(m_space, m_values)); }
    void GetComponents(Tsl::CArray<double>& components) const override
    {
        components.RemoveAll();
        for (std::size_t i = 0; i < Count; ++i)
            components.Add(m_values[i]);
    }
    double GetComponent(std::size_t index) const { return m_values[index]; }

protected:
    void SerializeFields(Tsl::CArchive& archive) override
    {
        for (double& value : m_values) {
            if (archive.IsStoring())
                archive << value;
            else
                archive >> value;
        }
    }

    double m_values[Count] = {};
};

// A colour of any number of components, archived as a 4-byte count and the
// doubles.
class QUILLON_API CVariableColor : public CColor {
public:
    void GetComponents(Tsl::CArray<double>& components) const override { components = m_components; }
    const Tsl::CArray<double>& GetComponentArray() const { return m_components; }

protected:
    CVariableColor() = default;
    CVariableColor(IColorSpace* space, const Tsl::CArray<double>& components)
        : CColor(space), m_components(components)
    {
    }
    ~CVariableColor() override;
    // A negative count, or more than the archive holds, is the archive error.
    void SerializeFields(Tsl::CArchive& archive) override;

    Tsl::CArray<double> m_components;
};

// Checks that the colour is a C: null or another class is an internal error.
template <class C>
C& ColorOfClass(IColor* color)
{
    C* typed = Tsl::TryCast<C>(color);
    if (!typed)
        TSL_INTERNAL_ERROR();
    return *typed;
}

// Makes a colour of class C from exactly C::ComponentCount components; null
// for another count.
template <class C>
Tsl::CPtr<IColor> MakeFixedColor(IColorSpace* space, const Tsl::CArray<double>& components)
{
    if (components.GetSize() != C::ComponentCount)
        return nullptr;
    return Tsl::CPtr<IColor>(new C(space, components.GetData()));
}

// The base of every space but the Pattern space: holds the PDF colour-space
// value the space was made from (null for the device spaces).
template <class I>
class QUILLON_API CColorSpace : public I, public CColorSpaceHandle {
public:
    explicit CColorSpace(Quillon::AutoTypified::IColourSpace* value = nullptr) : m_value(value) {}

    // The family of the PDF value; the family classes answer their own.
    std::int32_t GetFamily() override;
    // The value's components, through CreateColorFromComponents.
    Tsl::CPtr<IColor> CreateColor(const CColorValue& value) override;
    Quillon::AutoTypified::IColourSpace* GetColourSpaceValue() override { return m_value.Get(); }

protected:
    ~CColorSpace() override;

    Tsl::CPtr<Quillon::AutoTypified::IColourSpace> m_value;
};

extern template class CColorSpace<IColorSpace>;
extern template class CColorSpace<IColorSpaceDeviceGray>;
extern template class CColorSpace<IColorSpaceDeviceRGB>;

} // namespace HighlevelContent
