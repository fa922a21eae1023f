// Object streams, cross-reference streams and classic cross-reference
// tables with their trailers.
#include "Writer/PdfFileWriterAuto.h"

#include "Writer/BytesWriteStream.h"

#include "Documents/PdfDocumentImpl.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <vector>

namespace Quillon {

namespace {

// Turns collected objects into the parts of a PDF that tell a reader where each object stands.
// SerializePackage builds an object stream's data, either ahead of time for the pipeline's workers
// in PreparePackage or in WritePackage when the package's turn comes. WriteXrefSection then writes
// a section as a stream or as a classic table, as m_useXrefStream says. A stream must have every
// offset when it is written. A table may leave room for rows or a previous offset still unknown:
// it is kept in m_deferredSections, and CompleteXrefSection fills the room later, so what is
// filled in must take exactly the bytes left for it.
const Tsl::CString KeyType("Type");
const Tsl::CString KeyN("N");
const Tsl::CString KeyFirst("First");
const Tsl::CString KeySize("Size");
const Tsl::CString KeyW("W");
const Tsl::CString KeyIndex("Index");
const Tsl::CString KeyRoot("Root");
const Tsl::CString KeyInfo("Info");
const Tsl::CString KeyId("ID");
const Tsl::CString KeyEncrypt("Encrypt");
const Tsl::CString KeyFilter("Filter");
const Tsl::CString NameObjStm("ObjStm");
const Tsl::CString NameXRef("XRef");

// "0 0\n" is the shortest header an object stream can have.
constexpr std::size_t MinPackageHeaderLength = 4;
// A 64-bit value never needs more than eight bytes. The third field, a generation or an index in
// an object stream, may take two, so 65535 is the largest that passes.
constexpr std::int32_t MaxOffsetWidth = 8;
constexpr std::int32_t MaxIndexWidth = 2;
// An offset not known yet counts as three bytes wide.
constexpr std::uint64_t UnknownOffsetWidthValue = 0xFFFFFF;
// A signed 64-bit number takes at most 20 characters, so two of them with a space and a line feed
// fit the line buffer.
constexpr std::int32_t NumberTextSize = 24;
constexpr std::uint32_t BitsPerByte = 8;

// "number offset\n", a line of an object stream's header.
void AppendHeaderLine(std::vector<char>& text, std::int64_t number, std::int64_t offset)
{
    char line[2 * NumberTextSize + 2];
    char* const end = line + sizeof line;
    // The last byte of the buffer is kept back from both conversions, so the separator put after
    // the digits always has room.
    std::to_chars_result result = std::to_chars(line, end - 1, number);
    if (result.ec != std::errc())
        TSL_INTERNAL_ERROR();
    *result.ptr++ = ' ';
    result = std::to_chars(result.ptr, end - 1, offset);
    if (result.ec != std::errc())
        TSL_INTERNAL_ERROR();
    *result.ptr++ = '\n';
    text.insert(text.end(), line, result.ptr);
}

// The number in `width` bytes, most significant first; returns the end.
BYTE* PutBigEndian(BYTE* out, std::uint64_t value, std::int32_t width)
{
    // Filled from the last byte back: 0x012345 in three bytes gives 01 23 45. A width of 0 writes
    // nothing and returns `out` as it came. Bytes above the width would be dropped silently, so
    // the widths must come from the largest values of the same rows.
    for (std::int32_t k = width - 1; k >= 0; --k) {
        out[k] = static_cast<BYTE>(value & 0xFF);
        value >>= BitsPerByte;
    }
    return out + width;
}

// The second and third field of a cross-reference stream row. An offset not
// known yet counts as three bytes when only the widths are wanted, and is an
// internal error when the row is written.
void GetRowFields(const CPdfStoredXrefEntry& entry, bool forWidths, std::uint64_t& field2, std::uint64_t& field3)
{
    // Free rows keep both fields at zero, which is why they alone never widen a field.
    std::int64_t second = 0;
    std::int64_t third = 0;
    switch (entry.type) {
    case CPdfStoredXrefEntry::TypeFree:
        break;
    case CPdfStoredXrefEntry::TypeInUse:
        if (entry.offset == CPdfStoredXrefEntry::UnknownOffset && !forWidths)
            TSL_INTERNAL_ERROR();
        second = entry.offset == CPdfStoredXrefEntry::UnknownOffset ? static_cast<std::int64_t>(UnknownOffsetWidthValue)
                                                                    : entry.offset;
        third = entry.generation;
        break;
    case CPdfStoredXrefEntry::TypeCompressed:
        second = entry.streamNumber;
        third = entry.index;
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    // Checked before the casts: a negative number would turn into a huge unsigned one and ask for
    // eight bytes.
    if (second < 0 || third < 0)
        TSL_INTERNAL_ERROR();
    field2 = static_cast<std::uint64_t>(second);
    field3 = static_cast<std::uint64_t>(third);
}

// Each row of the section's runs, in order.
template <class F> void ForEachRow(CPdfStoredXrefSection* section, F&& visit)
{
    // Runs hold object numbers, while GetEntry counts from the section's first number. With a
    // first number of 10, a run of two from 14 visits entries 4 and 5.
    const std::int32_t firstNumber = section->GetLayout().firstNumber;
    for (const CPdfStoredXrefSection::CRun& run : section->GetRuns()) {
        for (std::int32_t k = 0; k < run.count; ++k)
            visit(section->GetEntry(run.first - firstNumber + k));
    }
}

} // namespace

// Counts the bytes up to the highest one that is not zero: 255 needs 1, 256 needs 2, and 0 needs
// none. Callers that want a field for zero must widen it themselves, as ComputeXrefStreamWidths
// does.
std::int32_t CPdfFileWriterAuto::GetByteCount(std::uint64_t value) noexcept
{
    std::int32_t count = 0;
    for (; value != 0; value >>= BitsPerByte)
        ++count;
    return count;
}

// Object streams ----------------------------------------------------------------------------------

void CPdfFileWriterAuto::SerializePackage(CPdfStoredPackage* package, CByteArray& data)
{
    if (!package || package->GetCount() < 1)
        TSL_INTERNAL_ERROR();
    // Members all written already as their texts stand one after the
    // other, each from a line's start: the texts are the package's body.
    if (package->HasEveryMemberText()) {
        ResetEncryptorObject();
        const std::basic_string_view<BYTE> texts = package->GetMemberTexts();
        std::vector<char> header;
        for (std::int32_t i = 0; i < package->GetCount(); ++i) {
            CPdfStoredObject& member = *package->GetAt(i);
            // Offsets count from the first body, not from the start of the stream, so the distance
            // between the pointers is the offset. Member 12 at 0 and member 15 at 40 give "12
            // 0\n15 40\n", a header of 11 bytes.
            AppendHeaderLine(header, member.GetNewNumber(), package->GetMemberText(i).data() - texts.data());
            member.GetImpl()->ReleaseSource();
            ParkInLowMemory(member);
        }
        FillPackageData(*package, header, texts, data);
        return;
    }
    CPdfStoredDocument& stored = GetStoredDocument();
    // The bodies go to a memory stream through a serializer of their own, which gets no encryptor:
    // strings inside an object stream are not encrypted one by one, the stream is encrypted as a
    // whole. Only bodies are written there, so its position serves as the offset for the header.
    Tsl::CPtr<CBytesWriteStream> bodies(new CBytesWriteStream());
    Tsl::CPtr<CCommonFile> serializer(new CPdfFile(GetDocument(), m_packageParams.Get(), &stored, bodies.Get(), nullptr,
                                                   true, &stored.GetScratchDocument()));
    // The ids are shared with the main writer, so references inside the package follow the same
    // record of written objects as the rest of the file.
    serializer->SetWrittenObjects(&m_writtenIds);
    ResetEncryptorObject();

    std::vector<char> header;
    for (std::int32_t i = 0; i < package->GetCount(); ++i) {
        CPdfStoredObject& member = *package->GetAt(i);
        // The position is taken before the value is written, as the header names where a body
        // begins.
        AppendHeaderLine(header, member.GetNewNumber(), serializer->GetPosition());
        // A value written already from its text goes in as that text.
        const std::basic_string_view<BYTE> text = package->GetMemberText(i);
        if (!text.empty())
            serializer->WriteObjectValueText(text);
        else
            serializer->WriteObjectValue(member.GetValue());
        // Let go only after the value is written, since WriteObjectValue still reads it.
        member.GetImpl()->ReleaseSource();
        ParkInLowMemory(member);
    }

    // The serializer writes into `bodies`, so it is ended before the bytes are read. `bodies`
    // itself must live until FillPackageData has copied them.
    serializer = nullptr;
    const std::vector<BYTE>& bodyBytes = bodies->GetBytes();
    FillPackageData(*package, header, {bodyBytes.data(), bodyBytes.size()}, data);
}

// Joins header and bodies into `data`, replacing what it held, and completes the stream's
// dictionary to match. Both ways through SerializePackage end here, so N and First cannot differ
// between them.
void CPdfFileWriterAuto::FillPackageData(CPdfStoredPackage& package, const std::vector<char>& header,
                                         std::basic_string_view<BYTE> bodies, CByteArray& data)
{
    if (header.size() < MinPackageHeaderLength)
        TSL_INTERNAL_ERROR();
    data.RemoveAll();
    data.Reserve(header.size() + bodies.size());
    data.Append(reinterpret_cast<const BYTE*>(header.data()), header.size());
    data.Append(bodies.data(), bodies.size());

    CPdfStoredObjectImpl& body = *package.GetStreamObject().GetImpl();
    CPdfDictionary* dictionary = body.GetWritableValue()->AsDictionary();
    Tsl::CPtr<CPdfName> type;
    body.GetScratchValueCreator().CreateNameFromString(type, NameObjStm);
    dictionary->SetAt(KeyType, type.Get());
    dictionary->SetAt(KeyN, CPdfInt::Create(package.GetCount()).Get());
    // First is the header's length, the point from which the offsets in the header count. With the
    // 11-byte header of two members, N is 2 and First is 11.
    dictionary->SetAt(KeyFirst, CPdfInt::Create(static_cast<std::int64_t>(header.size())).Get());
}

// Serializes a package early so that a worker can compress it while the writer is busy with other
// entities. A package that is not handed over here is serialized by WritePackage instead.
void CPdfFileWriterAuto::PreparePackage(CPdfStoredPackage* package)
{
    if (!m_pipeline)
        return;
    // Only data the save compresses, in the clear, goes to a worker.
    CPdfStoredObjectImpl& body = *package->GetStreamObject().GetImpl();
    if (!m_compressStreams || m_encryptor || !body.GetCompress() ||
        body.GetWritableValue()->AsDictionary()->HasKey(KeyFilter))
        return;
    // Running out of memory here leaves the package to be written as
    // without workers, where a failed attempt is made once more.
    try {
        // The buffer is moved into the pipeline, which owns it from then on. Members or their
        // texts are dropped only after Add has returned, so a failure before that leaves them for
        // WritePackage.
        CByteArray data;
        SerializePackage(package, data);
        m_pipeline->Add(package, std::move(data));
        // The package is written from the data the pipeline keeps, however
        // often: a save that lets go of what it wrote needs its members no
        // more, while the jobs ahead of the writer wait.
        if (m_writeWhileCollecting)
            package->DropMembers();
        else
            package->DropMemberTexts();
    } catch (Tsl::CMemoryException* e) {
        Tsl::CExceptionHolder holder(e);
    } catch (const std::bad_alloc&) {
    }
}

// Data found in the pipeline must be used as it is: PreparePackage has dropped the package's
// members or their texts by then, so serializing again is no general substitute. Otherwise the
// data is built here and lives only for this call.
void CPdfFileWriterAuto::WritePackage(CPdfStoredPackage* package)
{
    if (const CByteArray* prepared = m_pipeline ? m_pipeline->FindData(package) : nullptr) {
        const std::vector<BYTE>* compressed = m_pipeline->TakeCompressed(package);
        WriteObjectBody(&package->GetStreamObject(), false, prepared, compressed);
        return;
    }
    CByteArray data;
    SerializePackage(package, data);
    WriteObjectBody(&package->GetStreamObject(), false, &data);
}

// Tells whether the entity can be written now. Cross-reference sections never pass through the
// pipeline, and while it drains nothing is held back, so both count as ready; for the rest the
// pipeline decides.
bool CPdfFileWriterAuto::IsReadyToWrite(IPdfStoredEntity& entity, std::size_t waiting)
{
    if (!m_pipeline || m_pipelineDraining || entity.GetKind() == IPdfStoredEntity::KindXrefSection)
        return true;
    return m_pipeline->IsReady(&entity, waiting);
}

void CPdfFileWriterAuto::EntityWritten(IPdfStoredEntity& entity)
{
    // A package written for good needs its members no more.
    if (m_writeWhileCollecting && entity.GetKind() == IPdfStoredEntity::KindPackage)
        Tsl::CheckedCast<CPdfStoredPackage>(&entity)->DropMembers();
    // Released only when the save writes while it collects. In any other save the pipeline keeps
    // the data, so that a package can be written again.
    if (m_writeWhileCollecting && m_pipeline && entity.GetKind() != IPdfStoredEntity::KindXrefSection)
        m_pipeline->Release(&entity);
}

// Cross-reference sections ------------------------------------------------------------------------

void CPdfFileWriterAuto::WriteXrefSection(CPdfStoredXrefSection* section)
{
    if (!section)
        TSL_INTERNAL_ERROR();
    std::int64_t offset = 0;
    bool previousPending = false;
    if (m_useXrefStream) {
        offset = WriteXrefStream(section);
    } else {
        // No entry may join once the layout is read. The stream branch closes the entries itself,
        // because its own object must be made first.
        section->CloseEntries();
        offset = WriteXrefTableSection(section);
        // Stays NoOffset when there is no previous section; a previous one not yet written is
        // marked as pending instead, and its number is filled in later.
        std::int64_t previous = CCommonFile::NoOffset;
        if (section->GetPrevious()) {
            if (section->IsPreviousWritten())
                previous = section->GetPreviousOffset();
            else
                previousPending = true;
        }
        // Size is the highest object number plus one, even for a section that does not start at 0:
        // a first number of 20 with 5 entries gives 25.
        const CPdfStoredXrefSection::CLayout layout = section->GetLayout();
        const std::int64_t patch =
            WriteTrailer(layout.firstNumber + layout.count, section->HasFullTrailer(), previous, previousPending);
        if (previousPending) {
            if (patch < 0)
                TSL_INTERNAL_ERROR();
            section->SetPreviousPatchPosition(patch);
        }
    }
    // Covers both reasons to come back: rows still unknown and a previous offset still unknown. At
    // least one position must have been noted, or CompleteXrefSection would have nowhere to write.
    if (!section->IsComplete() || previousPending) {
        if (section->GetRewritePosition() < 0 && section->GetPreviousPatchPosition() < 0)
            TSL_INTERNAL_ERROR();
        bool deferred = false;
        // A section can be written more than once, but must be completed once, so it is looked for
        // before it is added.
        for (const Tsl::CPtr<IPdfStoredEntity>& entity : m_deferredSections)
            deferred = deferred || entity.Get() == section;
        if (!deferred)
            m_deferredSections.Add(Tsl::CPtr<IPdfStoredEntity>(section));
    }
    section->SetWrittenOffset(offset);
    // In a linearised file the first page's section ends with a startxref of 0, and the main
    // section names the offset it has been given as the start. Any other section names itself.
    switch (section->GetSectionKind()) {
    case CPdfStoredXrefSection::KindFirstPage:
        WriteStartXref(0);
        break;
    case CPdfStoredXrefSection::KindMain:
        WriteStartXref(section->GetStartSectionOffset());
        break;
    default:
        WriteStartXref(offset);
        break;
    }
}

std::int64_t CPdfFileWriterAuto::WriteXrefStream(CPdfStoredXrefSection* section)
{
    // Made once: a section written again after a failure keeps its object.
    Tsl::CPtr<CPdfStoredObject> xrefObject;
    if (Tsl::CPtr<CPdfStoredObject>* made = m_xrefStreamObjects.Lookup(section)) {
        xrefObject = *made;
    } else {
        Tsl::CPtr<CPdfDictionary> dictionary;
        xrefObject = GetStoredDocument().CreateWriterObject(section, dictionary);
        m_xrefStreamObjects.SetAt(section, xrefObject);
    }
    CPdfStoredObjectImpl& body = *xrefObject->GetImpl();
    // A reader needs the cross-reference stream to find the encryption dictionary, so the stream
    // itself must stay in the clear.
    body.SetEncrypt(false);
    // Closed only after CreateWriterObject was given the section; an object made later could get
    // no entry.
    section->CloseEntries();

    const std::int64_t offset = WriteObjectHeader(body.GetNewNumber(), body.GetGeneration());
    // Set before the completeness test and before any row is built, because a row whose offset is
    // unknown is an internal error in GetRowFields.
    body.SetOffset(offset);
    if (!section->IsComplete())
        TSL_INTERNAL_ERROR();
    // The stream has to describe the file from object 0. That also makes a single run start at 0,
    // so Index can be left out below.
    const CPdfStoredXrefSection::CLayout layout = section->GetLayout();
    const std::int32_t size = layout.firstNumber + layout.count;
    if (layout.firstNumber != 0 || size < 1)
        TSL_INTERNAL_ERROR();
    if (!layout.hasGaps && !layout.hasInUse && !layout.hasCompressed)
        TSL_INTERNAL_ERROR();
    // Rows of one kind only leave the type out; that kind is then "in use".
    const bool oneKind =
        static_cast<int>(layout.hasGaps) + static_cast<int>(layout.hasInUse) + static_cast<int>(layout.hasCompressed) ==
        1;
    if (oneKind && !layout.hasInUse)
        TSL_INTERNAL_ERROR();
    // A type width of 0 makes readers assume type 1, an object in use. With a largest offset of
    // 70000, w1 is 3; with w0 and w2 at 1 each row takes 5 bytes.
    const std::int32_t w0 = oneKind ? 0 : 1;
    std::int32_t w1 = 0;
    std::int32_t w2 = 0;
    ComputeXrefStreamWidths(section, w1, w2);
    CByteArray rows;
    WriteXrefStreamRows(section, layout.rowCount, w0, w1, w2, rows);

    CPdfValueCreator& creator = body.GetScratchValueCreator();
    CPdfDictionary* dictionary = body.GetWritableValue()->AsDictionary();
    Tsl::CPtr<CPdfName> type;
    creator.CreateNameFromString(type, NameXRef);
    dictionary->SetAt(KeyType, type.Get());
    dictionary->SetAt(KeySize, CPdfInt::Create(size).Get());
    // Numbers far apart are listed in runs; one run from 0 is the default.
    const std::vector<CPdfStoredXrefSection::CRun>& runs = section->GetRuns();
    // Index lists pairs of first number and count: runs of 4 from 0 and 2 from 9 give [0 4 9 2].
    // The rows must follow in the same order, which ForEachRow ensures by walking the same runs.
    if (runs.size() > 1) {
        Tsl::CPtr<CPdfArray> index;
        creator.CreateArray(index);
        for (const CPdfStoredXrefSection::CRun& run : runs) {
            index->Add(CPdfInt::Create(run.first).Get());
            index->Add(CPdfInt::Create(run.count).Get());
        }
        dictionary->SetAt(KeyIndex, index.Get());
    }
    Tsl::CPtr<CPdfArray> widths;
    creator.CreateArray(widths);
    for (const std::int32_t width : {w0, w1, w2})
        widths->Add(CPdfInt::Create(width).Get());
    dictionary->SetAt(KeyW, widths.Get());
    // The stream's dictionary doubles as the trailer, so these entries go in here. GetFileId
    // stores an identifier it has to make in the trailer dictionary, so a later call finds the
    // same one.
    if (section->HasFullTrailer()) {
        CPdfDictionary& trailer = GetTrailerDictionary();
        dictionary->SetAt(KeyRoot, trailer.Lookup(KeyRoot));
        dictionary->SetAt(KeyInfo, trailer.Lookup(KeyInfo));
        dictionary->SetAt(KeyId, GetFileId(false));
        if (m_encryptionDictionaryObject)
            dictionary->SetAt(KeyEncrypt, m_encryptionDictionaryObject->GetImpl()->MakeReference().Get());
    }
    WriteObjectBody(xrefObject.Get(), true, &rows, nullptr, static_cast<std::int32_t>(w0 + w1 + w2));
    return offset;
}

// Finds the narrowest widths that hold the largest second and third fields. It must visit the same
// rows as WriteXrefStreamRows, which cuts no value to fit.
void CPdfFileWriterAuto::ComputeXrefStreamWidths(CPdfStoredXrefSection* section, std::int32_t& w1, std::int32_t& w2)
{
    std::uint64_t largest2 = 0;
    std::uint64_t largest3 = 0;
    bool free = false;
    ForEachRow(section, [&](const CPdfStoredXrefEntry& entry) {
        std::uint64_t field2 = 0;
        std::uint64_t field3 = 0;
        GetRowFields(entry, true, field2, field3);
        free = free || entry.type == CPdfStoredXrefEntry::TypeFree;
        largest2 = std::max(largest2, field2);
        largest3 = std::max(largest3, field3);
    });
    // The second field keeps at least one byte, even if all its values are zero. The third may
    // vanish when all its values are zero, but not beside free rows, which WriteXrefStreamRows
    // refuses without it.
    w1 = largest2 == 0 ? 1 : GetByteCount(largest2);
    w2 = largest3 == 0 ? (free ? 1 : 0) : GetByteCount(largest3);
    if (w1 < 1 || w1 > MaxOffsetWidth || w2 < 0 || w2 > MaxIndexWidth)
        TSL_INTERNAL_ERROR();
}

void CPdfFileWriterAuto::WriteXrefStreamRows(CPdfStoredXrefSection* section, std::int64_t rowCount, std::int32_t w0,
                                             std::int32_t w1, std::int32_t w2, CByteArray& rows)
{
    // Widened to 64 bits before adding and multiplying, so large tables do not overflow: 1000 rows
    // of 5 bytes ask for 5000.
    const std::int64_t rowSize = std::int64_t{w0} + w1 + w2;
    rows.SetSize(static_cast<std::size_t>(rowSize * rowCount));
    BYTE* out = rows.GetData();
    BYTE* const end = out + rows.GetSize();
    ForEachRow(section, [&](const CPdfStoredXrefEntry& entry) {
        // Only rows of objects in use can leave their type and third field out.
        if ((entry.type != CPdfStoredXrefEntry::TypeInUse && (w0 == 0 || w2 == 0)) || end - out < rowSize)
            TSL_INTERNAL_ERROR();
        std::uint64_t field2 = 0;
        std::uint64_t field3 = 0;
        GetRowFields(entry, false, field2, field3);
        out = PutBigEndian(out, static_cast<std::uint64_t>(entry.type), w0);
        out = PutBigEndian(out, field2, w1);
        out = PutBigEndian(out, field3, w2);
    });
    // The rows visited must fill the buffer exactly; a layout row count that disagrees with the
    // runs is caught here or by the room check in each row.
    if (out != end)
        TSL_INTERNAL_ERROR();
}

// Writes the table's head and its rows, or the room for them, and returns the offset of the table,
// which startxref or a later section can name.
std::int64_t CPdfFileWriterAuto::WriteXrefTableSection(CPdfStoredXrefSection* section)
{
    const CPdfStoredXrefSection::CLayout layout = section->GetLayout();
    if (layout.count < 1)
        TSL_INTERNAL_ERROR();
    CCommonFile& serializer = GetSerializer();
    const std::int64_t offset = serializer.WriteXrefTable();
    const CPdfStoredXrefSection::CRun& first = section->GetRuns().front();
    serializer.WriteXrefSubsection(first.first, first.count);
    // The mark is the byte just before the first row, the end of the subsection's line; this is
    // the position a linearisation dictionary gives for the main table.
    if (section->GetSectionKind() == CPdfStoredXrefSection::KindMain)
        section->SetMainTableMark(serializer.GetPosition() - 1);
    // Rows not known yet are spaces, written over once they are.
    const bool complete = section->IsComplete();
    // Noted after the first subsection's line, because CompleteXrefSection starts again with
    // WriteXrefTableRows, which does not write that line.
    if (!complete)
        section->SetRewritePosition(serializer.GetPosition());
    WriteXrefTableRows(section, complete);
    return offset;
}

void CPdfFileWriterAuto::WriteXrefTableRows(CPdfStoredXrefSection* section, bool rows)
{
    // The first subsection's line stands before the rows, each later one's
    // among them, where writing the rows over their spaces writes it again.
    CCommonFile& serializer = GetSerializer();
    const std::vector<CPdfStoredXrefSection::CRun>& runs = section->GetRuns();
    const std::int32_t firstNumber = section->GetLayout().firstNumber;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const CPdfStoredXrefSection::CRun& run = runs[r];
        if (r > 0)
            serializer.WriteXrefSubsection(run.first, run.count);
        const std::int64_t start = serializer.GetPosition();
        if (!rows) {
            // Leaves exactly the room the rows will need. Entries in a classic table are 20 bytes
            // long, so a run of 3 reserves 60.
            serializer.WriteSpaces(run.count * CCommonFile::XrefEntrySize, true);
            continue;
        }
        for (std::int32_t k = 0; k < run.count; ++k) {
            const CPdfStoredXrefEntry entry = section->GetEntry(run.first - firstNumber + k);
            switch (entry.type) {
            case CPdfStoredXrefEntry::TypeFree:
                // Free rows are not chained to one another; each names object 0 as the next free
                // one.
                serializer.WriteXrefEntry(0, CPdfStoredXrefEntry::FreeGeneration, false);
                break;
            case CPdfStoredXrefEntry::TypeInUse:
                serializer.WriteXrefEntry(entry.offset, entry.generation, true);
                break;
            default:
                // A classic table has no rows for objects in object streams.
                TSL_INTERNAL_ERROR();
            }
        }
        // A row of another length would shift everything after it and, when rows are filled in
        // later, run over the next subsection's line or the trailer.
        if (serializer.GetPosition() - start != std::int64_t{run.count} * CCommonFile::XrefEntrySize)
            TSL_INTERNAL_ERROR();
    }
}

// Writes the trailer and returns the place of the previous offset when that is still pending,
// otherwise NoOffset. The caller keeps the place for CompleteXrefSection. Without trailer entries,
// root, info, identifier and encryption are passed on as null.
std::int64_t CPdfFileWriterAuto::WriteTrailer(std::int32_t size, bool withTrailerEntries, std::int64_t previousOffset,
                                              bool previousPending)
{
    CPdfValue* root = nullptr;
    CPdfValue* info = nullptr;
    CPdfValue* id = nullptr;
    Tsl::CPtr<CPdfObjRef> encrypt;
    if (withTrailerEntries) {
        CPdfDictionary& trailer = GetTrailerDictionary();
        root = trailer.Lookup(KeyRoot);
        info = trailer.Lookup(KeyInfo);
        id = GetFileId(false);
        if (m_encryptionDictionaryObject)
            encrypt = m_encryptionDictionaryObject->GetImpl()->MakeReference();
    }
    // The identifier is never encrypted.
    ResetEncryptorObject();
    const std::int64_t position =
        GetSerializer().WriteTrailer(size, root, info, id, encrypt.Get(), previousOffset, previousPending);
    return previousPending ? position : CCommonFile::NoOffset;
}

// Zero is allowed, as the first page's section of a linearised file uses it; a negative value
// means an offset that was never set.
void CPdfFileWriterAuto::WriteStartXref(std::int64_t offset)
{
    if (offset < 0)
        TSL_INTERNAL_ERROR();
    GetSerializer().WriteStartXref(offset);
}

// Fills in what WriteXrefSection had to leave open. By now every row must be known, and at least
// one of the two positions must have been noted.
void CPdfFileWriterAuto::CompleteXrefSection(CPdfStoredXrefSection* section)
{
    if (!section || !section->IsComplete())
        TSL_INTERNAL_ERROR();
    const std::int64_t rows = section->GetRewritePosition();
    const std::int64_t previous = section->GetPreviousPatchPosition();
    if (rows < 0 && previous < 0)
        TSL_INTERNAL_ERROR();
    // The seeks below leave the output in the middle of the file. CompleteDeferredSections
    // therefore notes the end beforehand and returns there after the last section.
    CCommonFile& serializer = GetSerializer();
    if (rows >= 0) {
        serializer.Seek(rows, true);
        WriteXrefTableRows(section, true);
    }
    if (previous >= 0) {
        serializer.Seek(previous, false);
        // The number is padded to a fixed width, so it fills the place the trailer left for it
        // whatever its digits.
        serializer.WritePaddedNumber(section->GetPreviousOffset());
    }
}

} // namespace Quillon
