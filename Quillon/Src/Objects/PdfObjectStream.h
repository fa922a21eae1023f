// The stream part of a stream object: the bytes between "stream" and
// "endstream", held at one of three levels.
#pragma once

#include "Image/ReadImageStream.h"
#include "Streams/PartOfFile.h"
#include "Base/PdfTypes.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Tsl {
class CArchive;
class CBaseFile;
} // namespace Tsl

namespace Quillon {

class CDocument;
class CPdfCompositeFilter;
class CPdfDictionary;
class CPdfObjectImpl;
class IContent;

// Levels of the data of a stream part.
enum TPdfStreamLevel : std::int32_t {
    // No filter applies to the bytes.
    PdfStreamDecoded = 0,
    // Decrypted, but the filters of /Filter still apply.
    PdfStreamEncoded = 1,
    // As the file stores them: encrypted too when the document is.
    PdfStreamStored = 2,
};

class IPdfObjectStream : public virtual Tsl::IObject {
public:
    // Reads at the current level from the offset; positions do not change.
    virtual std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count) = 0;
    // Writes at the write position and advances it; the data grows as needed.
    virtual void Write(const void* buffer, std::int32_t count) = 0;
    virtual std::int64_t GetWritePosition() const = 0;
    virtual void SetWritePosition(std::int64_t position) = 0;
    // The length of the data at its current level.
    virtual std::int64_t GetLength() = 0;
    // Cuts or extends the data.
    virtual void SetLength(std::int64_t length) = 0;
    virtual std::int32_t GetLevel() const = 0;
    // Converts the data in place through the stream's filter chain. A
    // conversion that fails (a filter the library does not decode, damaged
    // data) goes to the warning trace and leaves the data, its level and the
    // dictionary as they were: the result tells whether the data is now at
    // the level.
    virtual bool ConvertToLevel(std::int32_t level) = 0;
    // Appends the data, converted to the level, at the end of the file.
    virtual void AppendToFile(std::int32_t level, Tsl::CBaseFile* file) = 0;
    // Decodes the data and parses it as a content stream.
    virtual void ParseContent(Tsl::CPtr<IContent>& content) = 0;
    // Replaces the data by the content's text, at level 0.
    virtual void StoreContent(IContent* content) = 0;
    // Decodes the data when the dictionary names an external file.
    virtual void DecodeIfExternal() = 0;

protected:
    ~IPdfObjectStream() override = default;
};

// The bytes of a stream part: a window on the document's source file (data as
// read, never written to) or on its temporary file (data made, changed or
// converted), with the level they are at. Copies of a stream object share one
// body until one of them changes it.
class CPdfObjectStreamBody : public virtual Tsl::IObject {
public:
    // Takes the window (null is an internal error).
    CPdfObjectStreamBody(Tsl::CPtrOwner<CPartOfFile> part, std::int32_t level);
    // An empty body, as made by name: no window (its length is 0, and what
    // needs the window is an internal error), level 0, no use yet.
    CPdfObjectStreamBody() : m_level(0), m_useCount(-1) {}

    // Reads at the offset; the window's position does not change.
    virtual std::int32_t ReadAt(std::int64_t offset, void* buffer, std::int32_t count);
    // Writes at the window's position and advances it.
    virtual void Write(const void* buffer, std::int32_t count);
    virtual void SetPosition(std::int64_t position);
    virtual std::int64_t GetPosition() const;
    virtual std::int64_t GetLength() const;
    virtual void SetLength(std::int64_t length);
    virtual std::int32_t GetLevel() const;
    // Sets the number only; the bytes stay as they are.
    virtual void SetLevel(std::int32_t level);

    CPartOfFile& GetPart() const;
    // Whether the window lies in the temporary file, where it may be written.
    bool IsInTemporaryFile() const noexcept { return m_part && m_part->GetPlaceControler() != nullptr; }
    std::int32_t GetUseCount() const noexcept { return m_useCount; }
    void AddUse() noexcept { ++m_useCount; }
    void DropUse() noexcept { --m_useCount; }

    // The chain that reads the data converted from its level to `target` for
    // the owner (its document, object key and dictionary). The data must not
    // be empty.
    Tsl::CPtr<CPdfCompositeFilter> BuildLevelChain(CPdfObjectImpl& owner, std::int32_t target);
    // The data converted to `target`, in a new window of the temporary file;
    // the body stays as it is.
    Tsl::CPtrOwner<CPartOfFile> ConvertedPart(CPdfObjectImpl& owner, std::int32_t target);
    // Takes the window as its data at the level, giving the old one's place
    // back.
    void ReplacePart(Tsl::CPtrOwner<CPartOfFile> part, std::int32_t level);
    // Converts the data in place (and removes the filter entries of the
    // dictionary when it decodes them); check errors of the conversion pass
    // on and leave everything as it was.
    void ChangeLevel(CPdfObjectImpl& owner, std::int32_t target);

private:
    ~CPdfObjectStreamBody() override;

    Tsl::CPtrOwner<CPartOfFile> m_part;
    std::int32_t m_level;
    std::int32_t m_useCount = 1;
};

class CPdfObjectStream final : public IPdfObjectStream {
public:
    // A stream part before it is read back from the temporary object store.
    CPdfObjectStream() = default;
    // The data at the offset of the file, of the length (UnknownLength takes
    // the dictionary's /Length) and level. The owner and its document must
    // exist.
    CPdfObjectStream(CPdfObjectImpl* owner, Tsl::CBaseFile* file, std::int64_t offset, std::int64_t length,
                     std::int32_t level);
    // A copy for another content that shares the source's data. Encrypted
    // data is decrypted for both first, so that it can travel under another
    // object's key.
    CPdfObjectStream(CPdfObjectImpl* owner, CPdfObjectStream& source);

    std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count) override;
    void Write(const void* buffer, std::int32_t count) override;
    std::int64_t GetWritePosition() const override { return m_writePosition; }
    void SetWritePosition(std::int64_t position) override { m_writePosition = position; }
    std::int64_t GetLength() override;
    void SetLength(std::int64_t length) override;
    std::int32_t GetLevel() const override;
    bool ConvertToLevel(std::int32_t level) override;
    // Check errors of the conversion pass on.
    void AppendToFile(std::int32_t level, Tsl::CBaseFile* file) override;
    void ParseContent(Tsl::CPtr<IContent>& content) override;
    void StoreContent(IContent* content) override;
    void DecodeIfExternal() override;
    // Offset of the data in the file that holds it; -1 while it has no place.
    std::int64_t GetDataOffset() const;

    // Converts to level 0 and reads the data there; null when it is empty or
    // cannot be decoded.
    Image::CReadImageStreamPtr GetDecodedData();
    // A window on the data at its level; null when it is empty.
    Image::CReadImageStreamPtr OpenDataStream();
    // The data decoded to level 0 in memory, leaving the stream as it is.
    // Decoded data longer than `limit` bytes raises ERR_QUILLON_INVALID_FILE;
    // errors of the decoding pass on.
    void ReadDecodedData(CByteArray& data, std::int64_t limit);
    // Makes the bytes the stream's decoded data, in a window of the
    // temporary file of its own, and removes the dictionary's filter entries.
    void ReplaceDecodedData(const CByteArray& data);
    // ConvertToLevel that passes the check errors of a failed conversion on.
    void ChangeLevel(std::int32_t level);

    CPdfObjectImpl* GetOwner() const noexcept { return m_owner; }
    // The content whose stream part this is.
    void SetOwner(CPdfObjectImpl* owner) noexcept { m_owner = owner; }
    CPdfObjectStreamBody* GetBody() const noexcept { return m_body.Get(); }
    // Lets go of the data once a stored copy holds it.
    void DetachBodyPart() noexcept;

    // The form of the temporary object store: the data itself stays where it
    // is, named by a process-local handle.
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CPdfObjectStream() override;

    CPdfObjectStreamBody& Body() const;
    CPdfObjectImpl& Owner() const;
    // Gives this stream part data of its own in the temporary file before it
    // changes them: shared data and data as read stay untouched.
    void MakeWritable();
    // Damage to the data met while a copy is made, reported to the document.
    void WarnWhileMade(CDocument& document, const Tsl::CError& error);

    CPdfObjectImpl* m_owner = nullptr;
    Tsl::CPtr<CPdfObjectStreamBody> m_body;
    std::int64_t m_writePosition = -1;
};

// The content-stream parser: reads the decoded data of a stream into the
// content. The content subsystem, which sits above the object model, installs
// it when the library loads; until then ParseContent reports that content
// streams are not available.
using TContentStreamParse = void (*)(CDocument& document, Image::CReadImageStream& data, IContent& content);
void SetContentStreamParser(TContentStreamParse parse) noexcept;
// The content writer, installed the same way: the text of a content.
using TContentStreamWrite = void (*)(CDocument& document, IContent& content, CByteArray& text);
void SetContentStreamWriter(TContentStreamWrite write) noexcept;

// The registered name of stream parts read back from the temporary store.
inline constexpr char16_t PdfObjectStreamClassName[] = u"Quillon.CPdfObjectStream";
inline constexpr char16_t PdfObjectStreamBodyClassName[] = u"Quillon.CPdfObjectStreamBody";

} // namespace Quillon
