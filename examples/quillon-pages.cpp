// quillon-pages merge OUT IN1 IN2...            [--password PW]
// quillon-pages extract IN OUT FIRST-LAST       [--password PW]
// quillon-pages insert TARGET SOURCE AT OUT     [--password PW]
// quillon-pages reorder IN OUT ORDER            [--password PW]
// quillon-pages remove IN OUT PAGE              [--password PW]
//
// Splits, merges and rearranges the pages of PDF files through the library's
// public interface. Pages are numbered from 1:
//
//     merge    OUT holds the pages of IN1, then those of IN2 and so on, with
//              their outlines, named destinations and form fields
//     extract  OUT holds pages FIRST to LAST of IN ("3" alone is "3-3")
//     insert   every page of SOURCE goes into TARGET so that the first of
//              them becomes page AT (the page count + 1 appends)
//     reorder  ORDER lists the pages of IN in their new order, separated by
//              commas ("3,1,2" puts page 3 first), every page once
//     remove   OUT is IN without the page
//
// The password (when given) is tried on every file read. OUT is written
// beside its place and takes its name only once it is complete. OUT keeps
// the encryption of the file whose pages it rearranges (IN, TARGET, or IN1
// of a merge); pages carried out of another encrypted file take that
// encryption (or none), and an extract is never encrypted: a warning says
// so. Where a file was opened with its user password, its permissions must
// allow the work (assembling the file whose pages are rearranged, copying
// out the pages of the others), else nothing is written. Exit status 0 when
// OUT is written; 1 with "error: " and the message identifier on standard
// error when a file cannot be read or written, the pages asked for do not
// exist or the permissions refuse the work; 2 when a file is encrypted and
// the password does not open it.
#include "ExampleHost.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using ExampleHost::ExitFailed;

int Usage()
{
    std::fputs("usage: quillon-pages merge OUT IN1 IN2... [--password PW]\n"
               "       quillon-pages extract IN OUT FIRST-LAST [--password PW]\n"
               "       quillon-pages insert TARGET SOURCE AT OUT [--password PW]\n"
               "       quillon-pages reorder IN OUT ORDER [--password PW]\n"
               "       quillon-pages remove IN OUT PAGE [--password PW]\n",
               stderr);
    return ExitFailed;
}

// A page number from 1, or 0 when the text is none.
long ParseNumber(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < 1 || value > INT32_MAX)
        return 0;
    return value;
}

int Refuse(const char* what)
{
    std::fprintf(stderr, "error: %s\n", what);
    return ExitFailed;
}

// Whether the permissions of the file let its pages be rearranged, or
// carried out into another document; the refusal said when not.
bool Allowed(Quillon::IPdfDocument& document, const char* path, ExampleHost::TWork work)
{
    if (ExampleHost::Permits(document, work))
        return true;
    ExampleHost::RefuseWork(path, work == ExampleHost::TWork::Assemble ? "assembling its pages"
                                                                      : "copying its pages out");
    return false;
}

// The pages of an encrypted file go into a document written with another
// encryption, or none.
void WarnCarriedOut(Quillon::IPdfDocument& source, const char* path, Quillon::IPdfDocument* saved)
{
    if (!ExampleHost::IsEncrypted(source))
        return;
    const bool encrypted = saved && ExampleHost::IsEncrypted(*saved);
    std::fprintf(stderr, "warning: the pages of %s are written %s\n", path,
                 encrypted ? "with the encryption of the file they join, not their own" : "unencrypted");
}

// Writes the document to the path through a file beside it, with the
// encryption it was read with.
int Save(Quillon::IPdfServices& services, Quillon::IPdfDocument& document, const char* output,
         const std::vector<const char*>& inputs)
{
    if (ExampleHost::ReplacesInput(inputs, output))
        return Refuse("the output must not replace a file it is made from");
    Tsl::CPtr<Quillon::IPdfSavingParams> params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    ExampleHost::KeepEncryption(*params);
    return ExampleHost::SaveBeside(services, document, *params, output, "quillon-pages");
}

int Merge(const std::vector<std::string>& arguments, const std::optional<std::string>& password)
{
    if (arguments.size() < 3)
        return Usage();
    std::vector<ExampleHost::TOpenedFile> opened;
    std::vector<const char*> inputs;
    for (std::size_t index = 2; index < arguments.size(); ++index) {
        opened.push_back(ExampleHost::OpenFile(arguments[index].c_str(), password));
        if (!opened.back().document)
            return opened.back().exitCode;
        inputs.push_back(arguments[index].c_str());
        if (!Allowed(*opened.back().document, inputs.back(),
                     index == 2 ? ExampleHost::TWork::Assemble : ExampleHost::TWork::Extract))
            return ExitFailed;
    }
    for (std::size_t index = 1; index < opened.size(); ++index)
        WarnCarriedOut(*opened[index].document, inputs[index], opened.front().document.Get());
    Quillon::IPdfServices& services = *opened.front().services;
    for (std::size_t index = 1; index < opened.size(); ++index)
        services.AppendDocument(opened.front().document.Get(), opened[index].document.Get(), nullptr);
    return Save(services, *opened.front().document, arguments[1].c_str(), inputs);
}

int Extract(const std::vector<std::string>& arguments, const std::optional<std::string>& password)
{
    if (arguments.size() != 4)
        return Usage();
    const std::string& range = arguments[3];
    const std::size_t dash = range.find('-');
    const long first = ParseNumber(range.substr(0, dash));
    const long last = dash == std::string::npos ? first : ParseNumber(range.substr(dash + 1));
    if (first == 0 || last < first)
        return Usage();
    const ExampleHost::TOpenedFile source = ExampleHost::OpenFile(arguments[1].c_str(), password);
    if (!source.document)
        return source.exitCode;
    if (last > source.document->GetPageCount())
        return Refuse("the file has fewer pages");
    if (!Allowed(*source.document, arguments[1].c_str(), ExampleHost::TWork::Extract))
        return ExitFailed;
    // The extracted document has no security handler of its own.
    WarnCarriedOut(*source.document, arguments[1].c_str(), nullptr);
    Quillon::IPdfServices& services = *source.services;
    Tsl::CPtr<Quillon::IPdfDocument> extracted =
        services.ExtractPage(source.document.Get(), static_cast<std::int32_t>(first - 1), nullptr);
    for (long page = first + 1; page <= last; ++page)
        services.InsertPage(extracted.Get(), extracted->GetPageCount(), source.document.Get(),
                            static_cast<std::int32_t>(page - 1), nullptr);
    return Save(services, *extracted, arguments[2].c_str(), {arguments[1].c_str()});
}

int Insert(const std::vector<std::string>& arguments, const std::optional<std::string>& password)
{
    if (arguments.size() != 5)
        return Usage();
    const long at = ParseNumber(arguments[3]);
    if (at == 0)
        return Usage();
    const ExampleHost::TOpenedFile target = ExampleHost::OpenFile(arguments[1].c_str(), password);
    if (!target.document)
        return target.exitCode;
    const ExampleHost::TOpenedFile source = ExampleHost::OpenFile(arguments[2].c_str(), password);
    if (!source.document)
        return source.exitCode;
    if (at > target.document->GetPageCount() + 1L)
        return Refuse("the target has fewer pages");
    if (!Allowed(*target.document, arguments[1].c_str(), ExampleHost::TWork::Assemble) ||
        !Allowed(*source.document, arguments[2].c_str(), ExampleHost::TWork::Extract))
        return ExitFailed;
    WarnCarriedOut(*source.document, arguments[2].c_str(), target.document.Get());
    Quillon::IPdfServices& services = *target.services;
    const std::int32_t pages = source.document->GetPageCount();
    for (std::int32_t page = 0; page < pages; ++page)
        services.InsertPage(target.document.Get(), static_cast<std::int32_t>(at - 1) + page, source.document.Get(),
                            page, nullptr);
    return Save(services, *target.document, arguments[4].c_str(), {arguments[1].c_str(), arguments[2].c_str()});
}

// The number of pages the file's tree holds: its Counts, which the library
// trusts until a walk finds them claiming pages the tree does not hold (that
// page is a file error, and the tree is repaired); every page is read, the
// count asked again after each.
std::int32_t CountPagesRead(Quillon::IPdfDocument& document)
{
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        try {
            document.GetPage(index);
        } catch (Tsl::CCheckException* error) {
            if (std::string(error->GetError().GetId()) != "ERR_QUILLON_INVALID_FILE")
                throw;
            Tsl::CExceptionHolder holder(error);
        }
    }
    return document.GetPageCount();
}

int Reorder(const std::vector<std::string>& arguments, const std::optional<std::string>& password)
{
    if (arguments.size() != 4)
        return Usage();
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(arguments[1].c_str(), password);
    if (!opened.document)
        return opened.exitCode;
    if (!Allowed(*opened.document, arguments[1].c_str(), ExampleHost::TWork::Assemble))
        return ExitFailed;
    // The order names every page the tree holds.
    const std::int32_t count = CountPagesRead(*opened.document);
    // Element k of the order is the page that becomes page k + 1; the library
    // takes, for every page, the index it moves to.
    Tsl::CArray<std::int32_t> newIndexOfPage;
    newIndexOfPage.SetSize(static_cast<std::size_t>(count));
    std::vector<bool> given(static_cast<std::size_t>(count), false);
    std::size_t position = 0;
    std::int32_t next = 0;
    const std::string& order = arguments[3];
    while (position <= order.size()) {
        const std::size_t comma = std::min(order.find(',', position), order.size());
        const long page = ParseNumber(order.substr(position, comma - position));
        if (page == 0 || page > count || given[static_cast<std::size_t>(page - 1)] || next >= count)
            return Refuse("the order must name every page once");
        given[static_cast<std::size_t>(page - 1)] = true;
        newIndexOfPage[static_cast<std::size_t>(page - 1)] = next++;
        position = comma + 1;
    }
    if (next != count)
        return Refuse("the order must name every page once");
    opened.document->ReorderPages(newIndexOfPage);
    return Save(*opened.services, *opened.document, arguments[2].c_str(), {arguments[1].c_str()});
}

int Remove(const std::vector<std::string>& arguments, const std::optional<std::string>& password)
{
    if (arguments.size() != 4)
        return Usage();
    const long page = ParseNumber(arguments[3]);
    if (page == 0)
        return Usage();
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(arguments[1].c_str(), password);
    if (!opened.document)
        return opened.exitCode;
    if (page > opened.document->GetPageCount())
        return Refuse("the file has fewer pages");
    if (!Allowed(*opened.document, arguments[1].c_str(), ExampleHost::TWork::Assemble))
        return ExitFailed;
    opened.document->RemovePage(static_cast<std::int32_t>(page - 1));
    return Save(*opened.services, *opened.document, arguments[2].c_str(), {arguments[1].c_str()});
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    std::optional<std::string> password;
    if (!ExampleHost::ReadCommandArguments(argc, argv, arguments, password) || arguments.empty())
        return Usage();
    const std::string& command = arguments[0];
    int status = ExitFailed;
    try {
        if (command == "merge")
            status = Merge(arguments, password);
        else if (command == "extract")
            status = Extract(arguments, password);
        else if (command == "insert")
            status = Insert(arguments, password);
        else if (command == "reorder")
            status = Reorder(arguments, password);
        else if (command == "remove")
            status = Remove(arguments, password);
        else
            status = Usage();
    } catch (Tsl::CException* e) {
        status = ExampleHost::ReportException(e);
    }
    if (password)
        ExampleHost::Wipe(password->data(), password->size());
    return status;
}
