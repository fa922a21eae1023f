// quillon-dicts FILE [--password PW] [--fields | --structure]
//
// Wraps every dictionary reachable from the trailer in its typed class,
// reads every key of the class through the class's own getters, and prints
// per class the dictionaries found, the keys read, the keys whose value has
// another kind than the schema says (each such key on a line of its own, with
// the kind found), the keys the class does not know and the array elements
// and map entries read through the getters;
// dictionaries no class claims are counted as "(untyped)". A last line gives
// the file errors met by single reads and the internal errors (of which
// there must be none). --structure lists the structure tree instead: per
// element "E" and its type, per content item "M" (an MCID) or "R" (a
// marked-content reference) with the MCID and the page's object number, "O"
// and the page of an object reference, indented by depth.
//
// Exit status 0 on success; 1 with "error: " and the message identifier on
// standard error when the file cannot be read, or when a read raised an
// internal error; 2 when the file is encrypted and no password opens it.
#include "DictsWalk.h"
#include "ExampleHost.h"
#include "FormFields.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.StructureTreeRootDict.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fputs("usage: quillon-dicts FILE [--password PW] [--fields | --structure]\n", stderr);
    return ExampleHost::ExitFailed;
}

int Fields(const char* path, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    try {
        QuillonForms::PrintFields(*opened.document);
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
    return ExampleHost::ExitSucceeded;
}

int Structure(const char* path, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    try {
        Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> catalog = opened.document->GetTrailer()->GetRoot();
        Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> root = catalog ? catalog->GetStructTreeRoot() : nullptr;
        if (!root)
            return ExampleHost::ExitSucceeded;
        HighlevelContent::WalkStructureTree(root.Get(), [](const HighlevelContent::TStructureItem& item) {
            using TKind = HighlevelContent::TStructureItem::TKind;
            const std::string indent(static_cast<std::size_t>(item.depth) * 2, ' ');
            if (item.kind == TKind::Element)
                std::printf("%sE %s\n", indent.c_str(), item.type.IsEmpty() ? "-" : item.type.Std().c_str());
            else if (item.kind == TKind::Objr)
                std::printf("%sO %d\n", indent.c_str(), item.page);
            else
                std::printf("%s%s %lld %d\n", indent.c_str(), item.kind == TKind::Mcid ? "M" : "R",
                            static_cast<long long>(item.mcid), item.page);
        });
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
    return ExampleHost::ExitSucceeded;
}

int Walk(const char* path, std::optional<std::string> password)
{
    const ExampleHost::TOpenedFile opened = ExampleHost::OpenFile(path, std::move(password));
    if (!opened.document)
        return opened.exitCode;
    QuillonDicts::TWalkResult result;
    try {
        result = QuillonDicts::CDictsWalk(*opened.document).Run();
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e);
    }
    std::printf("%-36s %12s %12s %12s %12s %12s\n", "class", "dictionaries", "keys read", "other kind", "custom keys",
                "elements");
    for (const auto& [name, count] : result.classes) {
        std::printf("%-36s %12lld %12lld %12lld %12lld %12lld\n", name.empty() ? "(untyped)" : name.c_str(),
                    static_cast<long long>(count.dictionaries), static_cast<long long>(count.keysRead),
                    static_cast<long long>(count.wrongKind), static_cast<long long>(count.customKeys),
                    static_cast<long long>(count.elementsRead));
        for (const auto& [key, times] : count.wrongKindKeys)
            std::printf("  other kind: %s %lld\n", key.c_str(), static_cast<long long>(times));
    }
    std::printf("file errors %lld, internal errors %lld\n", static_cast<long long>(result.fileErrors),
                static_cast<long long>(result.internalErrors));
    if (result.internalErrors != 0) {
        std::fprintf(stderr, "error: internal error in a typed read: %s\n", result.firstInternalError.c_str());
        return ExampleHost::ExitFailed;
    }
    return ExampleHost::ExitSucceeded;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    std::optional<std::string> password;
    if (argc < 1)
        return Usage();
    std::vector<char*> arguments(argv, argv + argc);
    bool fields = false;
    bool structure = false;
    for (auto it = arguments.begin() + 1; it != arguments.end();) {
        if (std::strcmp(*it, "--fields") == 0) {
            fields = true;
            it = arguments.erase(it);
        } else if (std::strcmp(*it, "--structure") == 0) {
            structure = true;
            it = arguments.erase(it);
        } else {
            ++it;
        }
    }
    if (!ExampleHost::ReadFileArguments(static_cast<int>(arguments.size()), arguments.data(), path, password))
        return Usage();
    try {
        if (structure)
            return Structure(path, std::move(password));
        return fields ? Fields(path, std::move(password)) : Walk(path, std::move(password));
    } catch (Tsl::CException* e) {
        return ExampleHost::ReportException(e); // a file that cannot be opened
    }
}
