// Fuzz target of the save: the input is opened through the services (with
// the repair when it does not open without), and a document that opens is
// saved into memory four times: with the default saving parameters, with a
// classic cross-reference table, linearised, and as an update that adds a
// signature field. A save may refuse damage it meets with a check error
// that names it: a refusal with the general file error, or one of a full
// save where another full save wrote the same document, is a finding (a
// shape a way does not write yet, ERR_QUILLON_FEATURE_NOT_IMPLEMENTED, is
// none, nor a linearised save's refusal of a document whose page tree is
// nowhere, which a linearised file cannot lay out). What
// a save writes must open again, without a repair when the input needed
// none, and its pages must be there to fetch. A full save and the update
// keep the numbers of the objects, and each object a reader of the document
// reaches from the trailer before that save (its page tree found) is in the
// copy, of the same kind.
#include "FuzzSupport.h"
#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/FormFields.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Base/QuillonMessages.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.KeyNames.h"
#include "Typified/TypifiedItem.h"
#include "Writer/PdfStoredDocument.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

Tsl::CPtr<Quillon::IPdfParsingParams> ParsingParams(bool allowRepair)
{
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    params->SetAllowRepair(allowRepair);
    return params;
}

// Hears the message of the error that ended a read.
class CErrorCallback final : public Quillon::IPdfWarningCallback {
public:
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        message = error->GetParam(0).ToUtf8();
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }

    std::string message;

private:
    ~CErrorCallback() override = default;
};

// The document of the file, or null when it does not open; the message of
// the error that ended the read goes to the callback.
Tsl::CPtr<Quillon::IPdfDocument> Open(Quillon::IPdfServices& services, Tsl::CMemoryFile& file, bool allowRepair,
                                      CErrorCallback* callback = nullptr)
{
    try {
        return services.OpenDocument(&file, ParsingParams(allowRepair).Get(), callback, nullptr, nullptr, nullptr,
                                     nullptr);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
}

// Whether the document's catalog names its page-tree root by a reference to
// an object with a value. A reference to an object that does not load (a
// number its object stream does not hold, say) stands for null, and a save
// writes it so.
bool NamesPagesRoot(Quillon::IPdfDocument& document)
{
    const Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    const auto* item = dynamic_cast<const Quillon::AutoTypified::CTypifiedItem*>(catalog.Get());
    const Tsl::CPtr<Quillon::CPdfValue> pages =
        item == nullptr ? nullptr : item->GetValue(Quillon::AutoTypified::Key_Pages);
    if (pages.IsNull() || pages->GetType() != Quillon::PdfValueObjRef)
        return false;
    try {
        const Tsl::CPtr<Quillon::CPdfValue> root = item->GetResolvedValue(Quillon::AutoTypified::Key_Pages);
        return !root.IsNull() && root->GetType() != Quillon::PdfValueNull;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

// Whether an error's text is the message's (its id, or its text where the
// messages are loaded).
bool IsMessage(const std::string& text, const Tsl::CMessage& message)
{
    return text == message.GetId() || text == message.GetText().ToUtf8();
}

// Whether the reading of the document's pages finds no page tree.
bool PageTreeNotFound(Quillon::IPdfDocument& document)
{
    try {
        document.GetPageCount();
        return false;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return IsMessage(e->GetParam(0).ToUtf8(), Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    }
}

// What a reader reaches: for each object (number, generation) the kind of
// its value and whether it holds stream data.
using TReached = std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, bool>>;

// The walk stops after this many objects, and at this depth of direct values.
constexpr std::size_t MaxReached = 20000;
constexpr int MaxValueDepth = 64;

// The kind of the object's value, and whether it holds stream data, with an
// object whose value is a reference taken for what that names: a reference
// to an object the file does not hold stands for null, and a save writes it
// so. Null for no object.
std::pair<std::int32_t, bool> KindOf(Quillon::CDocument& document, Tsl::CPtr<Quillon::CPdfObject> object)
{
    for (int depth = 0; object && depth < MaxValueDepth; ++depth) {
        const Tsl::CPtr<Quillon::CPdfValue> value = object->GetValue();
        if (!value)
            break;
        // Object text gives a real three fractional digits and no bare
        // point, so 2.0 is written 2 and read back an integer: a number
        // either way.
        if (value->GetType() == Quillon::PdfValueFloat)
            return {Quillon::PdfValueInt, object->GetStream() != nullptr};
        if (value->GetType() != Quillon::PdfValueObjRef)
            return {value->GetType(), object->GetStream() != nullptr};
        object = document.GetObjectsManager().GetObject(value->AsObjRef()->GetObjectNumber(&document),
                                                        value->AsObjRef()->GetGeneration(&document));
    }
    return {Quillon::PdfValueNull, false};
}

// The objects a reader of the document reaches from its trailer's Root and
// Info, each with a value that is not null (KindOf). A stream's Length is
// not followed: a save writes it as a direct number. Nor are the values a
// full save does not follow (a structure element's page, Pg, say): an object
// reached only through them is not written.
TReached Reached(Quillon::IPdfDocument& document)
{
    TReached reached;
    auto& pdf = *Tsl::CheckedCast<Quillon::CDocument>(&document);
    std::vector<std::pair<Quillon::CPdfValue*, int>> values;
    std::vector<Tsl::CPtr<Quillon::CPdfValue>> held;
    auto* trailer = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(document.GetTrailer());
    Quillon::CPdfDictionary* dictionary = trailer == nullptr ? nullptr : trailer->GetDictionary();
    if (dictionary == nullptr)
        return reached;
    for (const char* key : {"Root", "Info"}) {
        if (Quillon::CPdfValue* value = dictionary->Lookup(key))
            values.emplace_back(value, 0);
    }
    while (!values.empty() && reached.size() < MaxReached) {
        auto [value, depth] = values.back();
        values.pop_back();
        if (depth > MaxValueDepth)
            continue;
        switch (value->GetType()) {
        case Quillon::PdfValueObjRef: {
            const std::pair<std::int32_t, std::int32_t> id{value->AsObjRef()->GetObjectNumber(&pdf),
                                                           value->AsObjRef()->GetGeneration(&pdf)};
            if (reached.count(id) != 0)
                break;
            Quillon::PassingOverDamage([&] {
                const Tsl::CPtr<Quillon::CPdfObject> object = pdf.GetObjectsManager().GetObject(id.first, id.second);
                const Tsl::CPtr<Quillon::CPdfValue> target = object ? object->GetValue() : nullptr;
                const std::pair<std::int32_t, bool> kind = KindOf(pdf, object);
                if (!target || kind.first == Quillon::PdfValueNull)
                    return;
                reached[id] = kind;
                held.push_back(target);
                values.emplace_back(target.Get(), 0);
            });
            break;
        }
        case Quillon::PdfValueDictionary: {
            Quillon::CPdfDictionary& entries = *value->AsDictionary();
            for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
                Tsl::CString key;
                entries.GetKeyAt(key, i);
                if (key != "Length" && !Quillon::IsUnfollowedKey(key))
                    values.emplace_back(entries.GetValueAt(i), depth + 1);
            }
            break;
        }
        case Quillon::PdfValueArray: {
            Quillon::CPdfArray& elements = *value->AsArray();
            for (std::int32_t i = 0; i < elements.GetSize(); ++i)
                values.emplace_back(elements.GetAt(i), depth + 1);
            break;
        }
        default:
            break;
        }
    }
    return reached;
}

// Each object the input's reader reached is in the copy under its number,
// of the same kind.
void ExpectKept(const TReached& input, Quillon::IPdfDocument& copy, const char* way)
{
    auto& pdf = *Tsl::CheckedCast<Quillon::CDocument>(&copy);
    for (const auto& [id, kind] : input) {
        const std::int32_t number = id.first;
        const std::int32_t generation = id.second;
        std::pair<std::int32_t, bool> found{Quillon::PdfValueNull, false};
        Quillon::PassingOverDamage([&] {
            found = KindOf(pdf, pdf.GetObjectsManager().GetObject(number, generation));
        });
        if (found != kind) {
            std::fprintf(stderr, "the %s lost object %d %d (kind %d%s, now %d%s)\n", way, number, generation,
                         kind.first, kind.second ? " stream" : "", found.first, found.second ? " stream" : "");
            __builtin_trap();
        }
    }
}

// The saved file must open, as the input did. A file of a classic table
// whose catalog does not name its page-tree root fails the reader's check of
// it and opens through the repair: the save keeps what the catalog holds,
// and a cross-reference stream (of the input, say) is read without that
// check. A page of a tree the input's damage left wrong may still fail as a
// file error.
Tsl::CPtr<Quillon::IPdfDocument> Reopen(Quillon::IPdfServices& services, const Tsl::CMemoryFile& saved,
                                        Tsl::CPtr<Tsl::CMemoryFile>& file, bool allowRepair, bool pagesNamed,
                                        const char* way)
{
    file = new Tsl::CMemoryFile(saved.GetData(), saved.GetLength());
    Tsl::CPtr<CErrorCallback> callback(new CErrorCallback());
    Tsl::CPtr<Quillon::IPdfDocument> document = Open(services, *file, allowRepair, callback.Get());
    if (!document && !pagesNamed && callback->message == Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND.GetId())
        document = Open(services, *file, true);
    if (!document) {
        std::fprintf(stderr, "the file of the %s does not open%s: %s\n", way, allowRepair ? "" : " without a repair",
                     callback->message.c_str());
        __builtin_trap();
    }
    for (std::int32_t index = 0; index < std::min(document->GetPageCount(), FuzzSupport::MaxPages); ++index) {
        try {
            document->GetPage(index);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
        }
    }
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile(data, static_cast<std::int64_t>(size)));
    Tsl::CPtr<Quillon::IPdfServices> services = Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    FuzzSupport::RunGuarded([&] {
        Tsl::CPtr<Quillon::IPdfDocument> document = Open(*services, *file, false);
        const bool needsRepair = !document;
        if (needsRepair)
            document = Open(*services, *file, true);
        if (!document)
            return;
        const bool pagesNamed = NamesPagesRoot(*document);
        // What a full save must keep is what a reader reaches in the
        // document as the save leaves it: a repair may replace what the file
        // held (a page named as the tree gets a root of its own, and its
        // Parent names that; a kid that does not load, or is neither page
        // nor node, becomes a blank page the host is told of), and an object
        // it replaced that no reference reaches any more is no loss. The
        // update writes the field over the bytes of the file, which keep
        // every object under its number: it keeps what a reader of the input
        // reaches, the repairs of the document aside.
        const TReached inputReached = Reached(*document);
        enum TWay { Default, Classic, Linearized, Update };
        const char* const names[] = {"full save", "classic full save", "linearised save", "update"};
        // The full saves write one document: one that writes it shows that
        // the others need not refuse it.
        const char* fullWritten = nullptr;
        std::string fullRefused;
        for (const TWay way : {Default, Classic, Linearized, Update}) {
            Tsl::CPtr<Quillon::IPdfSavingParams> params =
                Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
            if (way == Classic) {
                params->SetUseObjectStreams(false);
                params->SetUseXrefStream(false);
            }
            params->SetLinearize(way == Linearized);
            Tsl::CPtr<Tsl::CMemoryFile> saved(new Tsl::CMemoryFile());
            // The update's field goes on the first page; a document whose
            // first page does not load takes none, and is not updated.
            if (way == Update) {
                try {
                    Tsl::CPtr<Quillon::ISignatureFieldMaker> maker = Tsl::CreateObject<Quillon::ISignatureFieldMaker>(
                        Quillon::SignatureFieldMakerClassName);
                    maker->AddSignatureFieldForUpdate(document.Get(), u"FuzzSignature", 0);
                } catch (Tsl::CCheckException* e) {
                    Tsl::CExceptionHolder holder(e);
                    continue;
                }
            }
            bool written = false;
            try {
                services->SaveDocument(document.Get(), params.Get(), saved.Get(), nullptr, nullptr);
                written = true;
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
                const std::string error = e->GetError().GetId();
                const std::string message = e->GetParam(0).ToUtf8();
                if (e->GetError() == Quillon::ERR_QUILLON_INVALID_FILE &&
                    (message.empty() || IsMessage(message, Quillon::MSG_QUILLON_GENERAL_ERROR))) {
                    std::fprintf(stderr, "the %s refused with the general file error\n", names[way]);
                    __builtin_trap();
                }
                // A shape a way of saving does not write yet (a linearised
                // file whose catalog is one of its pages) is no refusal of
                // damage. Nor is a linearised save's refusal of a document
                // whose page tree is nowhere, which the reading of its pages
                // names the same way: a linearised file is laid out from its
                // first page, while a full save writes such a document as it
                // stands.
                if (way != Update && fullRefused.empty() &&
                    e->GetError() != Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED &&
                    !(way == Linearized && IsMessage(message, Quillon::MSG_QUILLON_PAGES_ROOT_NOT_FOUND) &&
                      PageTreeNotFound(*document)))
                    fullRefused = std::string(names[way]) + " refused (" + error + " " + message + ")";
            }
            if (written && way != Update && fullWritten == nullptr)
                fullWritten = names[way];
            if (fullWritten != nullptr && !fullRefused.empty()) {
                std::fprintf(stderr, "the %s where the %s wrote the same document\n", fullRefused.c_str(),
                             fullWritten);
                __builtin_trap();
            }
            if (!written)
                continue;

            Tsl::CPtr<Tsl::CMemoryFile> file;
            const Tsl::CPtr<Quillon::IPdfDocument> copy =
                Reopen(*services, *saved, file, needsRepair, pagesNamed, names[way]);
            // The linearised copy renumbers its objects.
            if (way == Update)
                ExpectKept(inputReached, *copy, names[way]);
            else if (way != Linearized)
                ExpectKept(Reached(*document), *copy, names[way]);
        }
    });
    return 0;
}
