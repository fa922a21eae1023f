// The decode chain of one stream: a window on the stored bytes at the bottom,
// then one stage per decoding (or encoding) step, each reading from the one
// below. Reading the top of the chain yields the converted data.
//
// A decoding chain is built in the order the steps undo the stored form:
// decryption first (AddDecryption, or AddCreator with a Crypt decoder), then
// the /Filter entries in array order (AddFilters or AddFilter); an encoding
// chain adds its encoders with AddCreator in the order they apply. The output
// is copied into a window of a file (CopyToPart, DecodeToPartOfFile) or into
// memory (ReadToMemory).
#pragma once

#include "Image/ReadImageStream.h"
#include "Values/PdfEntities.h"
#include "Base/PdfTypes.h"
#include "ReadImageStreamCreator.h"
#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

class CDocument;
class CPartOfFile;
class IPdfEncryptor;
class IPdfObjectStream;

class CPdfCompositeFilter : public virtual Tsl::IObject {
public:
    // A chain over the bytes of a stream body's window. The document resolves
    // the references met in filter names and parameters; the encryptor, when
    // given, is the one the Crypt steps use, set to the stream's object by the
    // caller. Neither is counted: both outlive the chain.
    CPdfCompositeFilter(CDocument* document, CPartOfFile& part, IPdfEncryptor* encryptor);
    // A chain over a stream part's data at its current level, as the writers
    // build it to encode data in memory.
    CPdfCompositeFilter(CDocument* document, IPdfObjectStream& data, IPdfEncryptor* encryptor);
    // A chain over any stream of bytes (null is an internal error).
    CPdfCompositeFilter(CDocument* document, Image::CReadImageStream* base, IPdfEncryptor* encryptor);

    // Adds the decoding stage of one filter name (without the slash; an empty
    // name or one that starts with '/' is an internal error) with its decode
    // parameters or null. Names the library does not decode raise
    // ERR_QUILLON_FEATURE_NOT_IMPLEMENTED.
    void AddFilter(const Tsl::CString& name, CPdfDictionary* params);
    // Adds one stage per entry of a /Filter array, in array order, each with
    // its parameters: the entry of a /DecodeParms array of the same length
    // (ERR_QUILLON_INVALID_FILE when the lengths differ), or a lone
    // /DecodeParms dictionary, which serves every entry. References among the
    // entries are resolved; an entry that is no name raises
    // ERR_QUILLON_INVALID_FILTER_NAME.
    void AddFilters(CPdfArray* filters, CPdfValue* decodeParms);
    // Keeps the creator and puts its stage on top of the chain.
    void AddCreator(IReadImageStreamCreator* creator);
    // Puts the Crypt decoder over the encryptor on top of the chain, once:
    // a second request, and any request without an encryptor, adds nothing.
    void AddDecryption();
    bool IsDecrypting() const noexcept { return m_decrypting; }

    Image::CReadImageStream* GetCurrentStream() const noexcept { return m_current.Get(); }

    // Copies the whole output into the target at its position, `chunk` bytes
    // a read (below 1 is an internal error).
    void CopyTo(CPartOfFile& target, int chunk);
    // Copies the whole output in chunks of CopyChunkSize. When damaged Flate
    // data stops the copy, the target keeps every byte decoded before the
    // damage, once, and the damage goes to the warning trace; other errors
    // pass on.
    void CopyToPart(CPartOfFile& target);
    // CopyToPart into a new window at the file's current position; the bytes
    // stay in the file.
    void DecodeToPartOfFile(Tsl::CBaseFile& output);
    // The whole output in memory, as CopyToPart salvages it. Output longer
    // than `limit` bytes raises ERR_QUILLON_INVALID_FILE.
    void ReadToMemory(CByteArray& output, std::int64_t limit);

    static constexpr int CopyChunkSize = 131072;

private:
    ~CPdfCompositeFilter() override;

    template <class TSink> void CopyWithSalvage(TSink& sink);
    void AddStage(IReadImageStreamCreator& creator);

    CDocument* m_document;
    Image::CReadImageStreamPtr m_current;
    // Creators whose stages keep state of theirs (codec parameters, keys)
    // live as long as the chain.
    Tsl::CArray<Tsl::CPtr<IReadImageStreamCreator>> m_creators;
    IPdfEncryptor* m_encryptor;
    bool m_decrypting = false;
};

// Whether the error is the one of the imaging library's damaged Flate data
// (ERR_IMAGE_ZIP_CODEC_ERROR); null is an internal error.
bool IsZipCodecError(const Tsl::CCheckException* exception);

// The values of a /DecodeParms dictionary that the Flate and LZW stages use,
// each the key's integer (references resolved) or its default: read through
// the document's typed decode-parameter dictionary, or by key without a
// document.
TCodecDecodeParams ReadCodecDecodeParams(CPdfDictionary& params, CDocument* document);

// Whether a Crypt entry with these parameters (null when it has none) leaves
// the data as it is: the crypt filter it names is Identity, the default.
bool IsIdentityCryptFilter(CPdfDictionary* params, CDocument* document);

} // namespace Quillon
