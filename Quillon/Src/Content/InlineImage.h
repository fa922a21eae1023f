// Inline images: the typed view of one BI .. ID .. EI (its dictionary, keys
// full or abbreviated, and its bytes exactly as they stand between ID and EI),
// and the content item that holds it.
#pragma once

#include "Base/EditStamp.h"
#include "Quillon/ContentItems.h"
#include "Typified/TypifiedItem.h"

#include <cstdint>
#include <vector>

namespace Quillon {
class CPdfValueCreator;
}

namespace Quillon::AutoTypified {

class CTypifiedObjectsFactory;

// The bytes of an inline image, shared with the read streams handed out.
class CInlineImageData final : public Tsl::IObject {
public:
    std::vector<std::uint8_t> bytes;

private:
    ~CInlineImageData() override = default;
};

class CInlineImage final : public IInlineImage, public CTypifiedItem, public IEditStamped {
public:
    CInlineImage();
    // A view of the dictionary; one of another document, or of none (read
    // from an archive), is imported into the factory's document first.
    static Tsl::CPtr<CInlineImage> Create(CTypifiedObjectsFactory* factory, CPdfValue* dictionary);

    Tsl::CString GetDictionaryText() override;
    Image::CReadImageStreamPtr GetDataStream() override;
    std::int64_t GetDataSize() override;
    void SetData(const Tsl::CArray<std::uint8_t>& bytes) override;
    void EncodeAscii85() override;
    std::int32_t GetFilterCount() override;
    TStreamFilter GetFilter(std::int32_t index) override;
    Tsl::CPtr<IFilterParamDict> GetDecodeParams(std::int32_t index) override;
    Tsl::CPtr<IFilterParamDict> AddFilter(TStreamFilter filter, bool withParameters) override;
    void RemoveAllKeys() override;
    std::int32_t GetWidth() override;
    void SetWidth(std::int32_t width) override;
    std::int32_t GetHeight() override;
    void SetHeight(std::int32_t height) override;
    TColourSpaceFamily GetColourSpaceFamily() override;
    Tsl::CPtr<IColourSpace> GetColourSpace() override;
    void SetColourSpaceName(const Tsl::CString& name) override;
    void SetColourSpaceFamily(std::int32_t family) override;
    Tsl::CPtr<Tsl::IObject> GetUnsupportedA() override { return {}; }
    Tsl::CPtr<Tsl::IObject> GetUnsupportedB() override { return {}; }
    Tsl::CPtr<Tsl::IObject> GetUnsupportedC(std::int32_t) override { return {}; }
    std::int32_t GetBitsPerComponent() override;
    void SetBitsPerComponent(std::int32_t bits) override;
    bool GetImageMask() override;
    void SetImageMask(bool mask) override;
    Tsl::CPtr<IImageDict> GetMask() override;
    Tsl::CPtr<IImageDict> GetOrCreateMask(bool indirect) override;
    Tsl::CPtr<Tsl::IObject> UnsupportedMaskOperation(std::int32_t argument) override;
    Tsl::CPtr<IImageDict> GetSMask() override;
    Tsl::CPtr<IImageDict> GetOrCreateSMask(bool indirect) override;
    Tsl::CPtr<Tsl::IObject> UnsupportedSMaskOperation(std::int32_t argument) override;
    bool GetInterpolate() override;
    void SetInterpolate(bool interpolate) override;
    void RemoveOPI() override;
    void RemoveAlternates() override;
    Tsl::CString GetIntent() override;
    void SetIntent(const Tsl::CString& intent) override;
    void GetDecode(Tsl::CArray<double>& decode) override;
    void SetDecode(const Tsl::CArray<double>& decode) override;
    Tsl::CPtr<IOptionalContentGroupDict> GetOC() override;
    void SetOC(IOptionalContentGroupDict* group) override;
    Tsl::CUnicodeString GetDescription() override;
    Tsl::CPtr<IInlineImage> Clone() override;

    const Tsl::CArray<CTypifiedKeyInfo>& GetKeyTable() const override;
    void Serialize(Tsl::CArchive& archive) override;

    // Every operation that changes the dictionary or the bytes takes a new
    // stamp, so that an item holding the image tells it changed; so does a
    // change made through a typed view the image handed out (its decode
    // parameters, colour space, masks, optional content), found by the
    // dictionary no longer being what it was when the view was handed out.
    std::int64_t GetEditStamp() const noexcept override;
    // The colour space as GetColourSpace gives it, for the library's own
    // reads: no view is taken as handed out, so that an image only read
    // keeps no copy of its dictionary.
    Tsl::CPtr<IColourSpace> ReadColourSpace();
    // The copies of image dictionaries taken in the whole process, for the
    // tests: an image whose views no one is handed keeps none.
    static std::int64_t GetDictionaryCopiesMade() noexcept;

private:
    ~CInlineImage() override = default;
    // The value under the abbreviation, else under the full key.
    Tsl::CPtr<CPdfValue> GetEither(const char* abbreviation, const char* full) const;
    const char* KeyHolding(const char* abbreviation, const char* full) const;
    bool GetIntegerOf(const char* abbreviation, const char* full, std::int32_t& value) const;
    bool GetBoolOf(const char* abbreviation, const char* full, bool& value) const;
    // The image dictionary under a mask key; empty for any other value.
    Tsl::CPtr<IImageDict> GetImageOf(const char* key);
    Tsl::CPtr<IImageDict> GetOrCreateImageOf(const char* key, bool indirect);
    // Removes the full key and stores the value under the abbreviation.
    void SetAbbreviated(const char* abbreviation, const char* full, CPdfValue* value);
    // Appends to the array under the key: an absent key becomes a new array,
    // a single value its first element.
    void AppendToArray(const char* key, CPdfValue* value);
    Tsl::CString IndexedBaseText() const;

    // A typed view of the dictionary is about to be handed out: the
    // dictionary as it is now is kept, for GetEditStamp to compare with.
    void NoteViewHandedOut();
    // A deep copy of the dictionary; null when none can be made.
    Tsl::CPtr<CPdfValue> CopyOfDictionary() const noexcept;

    Tsl::CPtr<CInlineImageData> m_data;
    CEditStamp m_edits;
    // The dictionary as it was when a view was first handed out, or when a
    // change made through one was last found; and the stamp of that find.
    mutable Tsl::CPtr<CPdfValue> m_asHandedOut;
    mutable CEditStamp m_viewEdits;
};

class CInlineImageContentItem final : public IInlineImageContentItem {
public:
    CInlineImageContentItem() = default;

    IInlineImage* GetInlineImage(ITypifiedItem* documentItem) override;
    void SetInlineImage(IInlineImage* image) override;
    void Serialize(Tsl::CArchive& archive) override;

    // What the parser read between BI and EI; the view is made on first use.
    void SetParsedImage(CPdfValue* dictionary, const Tsl::CArray<std::uint8_t>& bytes);

private:
    ~CInlineImageContentItem() override;

    Tsl::CPtr<CInlineImage> m_view;
    Tsl::CPtr<CPdfValue> m_dictionary;
    Tsl::CArray<std::uint8_t> m_bytes;
    // The creator of a dictionary read from an archive.
    CPdfValueCreator* m_creator = nullptr;
};

// The image's colour space read by the library (the interpreter, the
// write-back): an image of this library's class takes no copy of its
// dictionary (see CInlineImage::ReadColourSpace).
Tsl::CPtr<IColourSpace> ColourSpaceReadBy(IInlineImage& image);

void RegisterInlineImageClasses(Tsl::CRegistrationType type);

} // namespace Quillon::AutoTypified
