// quillon-fdf: the field values of a form as an FDF file, and a form filled
// from one.
//
//   quillon-fdf export PDF OUT.fdf [--password PW]
//        every named field of PDF's form, its kids under it, with the value
//        it holds
//   quillon-fdf import PDF IN.fdf OUT.pdf [--password PW]
//        the values of IN.fdf set on the fields of the same full name, the
//        form marked so that viewers redraw them
//
// Values that are names (check boxes, radio buttons), text strings and
// arrays of text strings (choice fields) are carried; other values (rich
// text streams, signatures) are left out. The password opens an encrypted
// PDF; OUT.pdf keeps the encryption PDF was read with. A form whose
// permissions do not allow filling it in is filled only when the password
// given is its owner password; else nothing is written. The export asks no
// permission: it reads the values as any reader of the file shows them, and
// writes none of the document's pages or content. Each output is written
// beside its path and takes its name once complete; an export refuses an
// output that is the PDF it reads. Exit status as ExampleHost.h says.
#include "ExampleHost.h"
#include "Quillon/FdfDocument.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/TypifiedItem.h"
#include "Typified.AcroFormDict.h"
#include "Typified.AppearanceStreamDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.FDFCatalogDict.h"
#include "Typified.FDFDict.h"
#include "Typified.FDFFieldDict.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified.FieldDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.WidgetAnnotationDict.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace AT = Quillon::AutoTypified;
using ExampleHost::ExitFailed;
using ExampleHost::ExitSucceeded;

// Fields deeper than this, or met again, are not followed: a file may loop.
constexpr int MaxDepth = 64;
// The kinds of value the typed classes tell (GetVKind).
constexpr std::int32_t KindArray = 3;
constexpr std::int32_t KindString = 4;
constexpr std::int32_t KindName = 7;

int Usage()
{
    std::fputs("usage: quillon-fdf export PDF OUT.fdf [--password PW]\n"
               "       quillon-fdf import PDF IN.fdf OUT.pdf [--password PW]\n",
               stderr);
    return ExitFailed;
}

// Copies V from one field class to another: both have the same accessors.
template <class From, class To> void CopyValue(From& from, To& to)
{
    switch (from.GetVKind()) {
    case KindName:
        to.SetVRawName(from.GetVRawName());
        break;
    case KindString:
        to.SetVText(from.GetVText());
        break;
    case KindArray: {
        if (to.HasV())
            to.RemoveV();
        for (std::int32_t i = 0; i < from.GetVTextCount(); ++i)
            to.AppendVText(from.GetVTextAt(i));
        break;
    }
    default:
        break;
    }
}

// Export ----------------------------------------------------------------------

// A named field of the form becomes an FDF field made by `make`; fields
// without a name (widgets of their parent) are left out.
using TMakeField = std::function<Tsl::CPtr<AT::IFDFFieldDict>()>;

void ExportField(AT::IFieldDict& field, const TMakeField& make, std::set<std::int64_t>& met, int depth)
{
    if (depth > MaxDepth || !met.insert(field.GetUniqueId()).second || !field.HasT())
        return;
    const Tsl::CPtr<AT::IFDFFieldDict> out = make();
    out->SetT(field.GetT());
    if (field.HasV())
        CopyValue(field, *out);
    for (std::int32_t i = 0; i < field.GetKidsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> kid = field.GetKidsAt(i))
            ExportField(*kid, [&] { return out->AddNewKids(false); }, met, depth + 1);
    }
}

int Export(const char* input, const char* output, const std::optional<std::string>& password)
{
    if (ExampleHost::ReplacesInput({input}, output)) {
        std::fputs("error: the values must not replace the file they are read from\n", stderr);
        return ExitFailed;
    }
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(input, password);
    if (!opened.document)
        return opened.exitCode;
    const Tsl::CPtr<Quillon::IFdfDocument> fdf = opened.services->CreateFdfDocument();
    const Tsl::CPtr<AT::IFDFDict> data = fdf->GetTrailer()->GetRoot()->GetOrCreateFDF(false);
    data->SetFText(Tsl::CUnicodeString::FromUtf8(input));

    const Tsl::CPtr<AT::ICatalogDict> catalog = opened.document->GetTrailer()->GetRoot();
    const Tsl::CPtr<AT::IAcroFormDict> form = catalog && catalog->HasAcroForm() ? catalog->GetAcroForm() : nullptr;
    std::set<std::int64_t> met;
    for (std::int32_t i = 0; form && i < form->GetFieldsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> field = form->GetFieldsAt(i))
            ExportField(*field, [&] { return data->AddNewFields(false); }, met, 0);
    }

    Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    return ExampleHost::WriteBeside(output, "quillon-fdf", [&](Tsl::CFile& file) {
        opened.services->SaveFdfDocument(fdf.Get(), params.Get(), &file);
    });
}

// Import ----------------------------------------------------------------------

// Every named field of the form by its full name (the names from the top
// field down, joined by "."); fields that share a name are all listed.
using TFieldsByName = std::map<std::string, std::vector<Tsl::CPtr<AT::IFieldDict>>>;

void CollectFields(AT::IFieldDict& field, const std::string& prefix, TFieldsByName& out, std::set<std::int64_t>& met,
                   int depth)
{
    if (depth > MaxDepth || !met.insert(field.GetUniqueId()).second)
        return;
    std::string name = prefix;
    if (field.HasT()) {
        name = prefix.empty() ? field.GetT().ToUtf8() : prefix + "." + field.GetT().ToUtf8();
        out[name].push_back(Tsl::CPtr<AT::IFieldDict>(&field));
    }
    for (std::int32_t i = 0; i < field.GetKidsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> kid = field.GetKidsAt(i))
            CollectFields(*kid, name, out, met, depth + 1);
    }
}

// The widget of a button shows the state it names in AS: the value when its
// normal appearance has a state of that name, else Off.
void ShowState(AT::IFieldDict& widgetField, const Tsl::CString& state)
{
    const Tsl::CPtr<Quillon::IPdfObject> object = widgetField.GetObject();
    AT::ITypifiedObjectsFactory* factory = widgetField.GetObjectsFactory();
    if (!object || !factory)
        return;
    Tsl::CPtr<AT::ITypifiedItem> item;
    factory->CreateTypified(item, Tsl::CUnicodeString(u"Typified.WidgetAnnotationDict"), object.Get());
    auto* widget = dynamic_cast<AT::IWidgetAnnotationDict*>(item.Get());
    const Tsl::CPtr<AT::IAppearanceStreamDict> appearance = widget && widget->HasAP() ? widget->GetAP() : nullptr;
    if (!appearance || appearance->GetNStreamStateCount() == 0)
        return;
    bool known = false;
    for (std::int32_t i = 0; i < appearance->GetNStreamStateCount(); ++i)
        known = known || appearance->GetNStreamStateName(i) == state;
    widget->SetASName(known ? state : Tsl::CString("Off"));
}

// The widgets of a field show the state: the field itself when it is merged
// with one, and its kids without a name, at every depth.
void ShowStateBelow(AT::IFieldDict& field, const Tsl::CString& state, std::set<std::int64_t>& met, int depth)
{
    if (depth > MaxDepth || !met.insert(field.GetUniqueId()).second)
        return;
    ShowState(field, state);
    for (std::int32_t i = 0; i < field.GetKidsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> kid = field.GetKidsAt(i); kid && !kid->HasT())
            ShowStateBelow(*kid, state, met, depth + 1);
    }
}

// A name set on a button field: every widget of it shows it.
void ShowStates(AT::IFieldDict& field)
{
    if (field.GetVKind() != KindName)
        return;
    std::set<std::int64_t> met;
    ShowStateBelow(field, field.GetVRawName(), met, 0);
}

std::int32_t FillFields(AT::IFDFFieldDict& field, const std::string& prefix, TFieldsByName& fields,
                        std::set<std::int64_t>& met, int depth)
{
    if (depth > MaxDepth || !met.insert(field.GetUniqueId()).second)
        return 0;
    const std::string name = prefix.empty() ? field.GetT().ToUtf8() : prefix + "." + field.GetT().ToUtf8();
    std::int32_t filled = 0;
    const auto target = fields.find(name);
    if (target != fields.end() && field.HasV()) {
        // Every field of the name takes the value.
        for (const Tsl::CPtr<AT::IFieldDict>& filledField : target->second) {
            CopyValue(field, *filledField);
            ShowStates(*filledField);
            ++filled;
        }
    } else if (field.HasV()) {
        std::fprintf(stderr, "warning: the form has no field %s\n", name.c_str());
    }
    for (std::int32_t i = 0; i < field.GetKidsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFDFFieldDict> kid = field.GetKidsAt(i))
            filled += FillFields(*kid, name, fields, met, depth + 1);
    }
    return filled;
}

int Import(const char* input, const char* fdfPath, const char* output, const std::optional<std::string>& password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(input, password);
    if (!opened.document)
        return opened.exitCode;
    if (!ExampleHost::Permits(*opened.document, ExampleHost::TWork::FillForms))
        return ExampleHost::RefuseWork(input, "filling in its form");
    Tsl::CPtr<Tsl::CFile> fdfFile(new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(fdfPath), Tsl::CFile::OPEN_READ));
    Tsl::CPtr<Quillon::IPdfParsingParams> parsingParams =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    Tsl::CPtr<ExampleHost::CHostCallback> callback(new ExampleHost::CHostCallback(std::nullopt));
    const Tsl::CPtr<Quillon::IFdfDocument> fdf =
        opened.services->OpenFdfDocument(fdfFile.Get(), parsingParams.Get(), callback.Get());
    if (!fdf) {
        if (callback->GetError())
            return ExampleHost::ReportError(*callback->GetError());
        std::fprintf(stderr, "error: %s could not be read\n", fdfPath);
        return ExitFailed;
    }

    const Tsl::CPtr<AT::ICatalogDict> catalog = opened.document->GetTrailer()->GetRoot();
    const Tsl::CPtr<AT::IAcroFormDict> form = catalog && catalog->HasAcroForm() ? catalog->GetAcroForm() : nullptr;
    if (!form) {
        std::fprintf(stderr, "error: %s has no form\n", input);
        return ExitFailed;
    }
    TFieldsByName fields;
    std::set<std::int64_t> met;
    for (std::int32_t i = 0; i < form->GetFieldsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFieldDict> field = form->GetFieldsAt(i))
            CollectFields(*field, "", fields, met, 0);
    }

    const Tsl::CPtr<AT::IFDFCatalogDict> root = fdf->GetTrailer()->GetRoot();
    const Tsl::CPtr<AT::IFDFDict> data = root ? root->GetFDF() : nullptr;
    std::set<std::int64_t> metFdf;
    std::int32_t filled = 0;
    for (std::int32_t i = 0; data && i < data->GetFieldsCount(); ++i) {
        if (const Tsl::CPtr<AT::IFDFFieldDict> field = data->GetFieldsAt(i))
            filled += FillFields(*field, "", fields, metFdf, 0);
    }
    // The appearances of the fields show the old values: viewers are asked
    // to draw them anew.
    form->SetNeedAppearances(true);
    std::printf("%d fields filled\n", static_cast<int>(filled));

    Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    ExampleHost::KeepEncryption(*params);
    if (!params->IsVersionSufficient())
        params->SetVersion(params->GetMinimumVersion());
    return ExampleHost::SaveBeside(*opened.services, *opened.document, *params, output, "quillon-fdf");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    std::optional<std::string> password;
    if (!ExampleHost::ReadCommandArguments(argc, argv, arguments, password))
        return Usage();
    try {
        if (arguments.size() == 3 && arguments[0] == "export")
            return Export(arguments[1].c_str(), arguments[2].c_str(), password);
        if (arguments.size() == 4 && arguments[0] == "import")
            return Import(arguments[1].c_str(), arguments[2].c_str(), arguments[3].c_str(), password);
        return Usage();
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
}
