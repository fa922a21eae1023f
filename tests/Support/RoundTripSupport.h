// Files of the corpus opened through the services, saved again, and judged by
// the outside tools: qpdf's check, its page count and what it says of the
// password, and pdftotext's text page by page.
#pragma once

#include "CorpusManifest.h"
#include "Quillon/Document.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <cstring>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace RoundTrip {

// Far above what one outside tool takes on a file of the corpus.
constexpr double ToolSeconds = 60.0;
constexpr unsigned MaxWorkers = 8;

// The program's path through PATH; empty when it is not installed.
inline std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return "";
}

// The path of an outside program the tests need; empty, and a failure of the
// running test naming the program, when it is not installed.
inline const std::string& RequiredProgram(const std::string& path, const char* name)
{
    if (path.empty())
        ADD_FAILURE() << name << " is not installed (scripts/packages.sh installs the programs the tests call)";
    return path;
}

inline const std::string& Qpdf()
{
    static const std::string path = FindProgram("qpdf");
    return RequiredProgram(path, "qpdf");
}

inline const std::string& Python()
{
    static const std::string path = FindProgram("python3");
    return RequiredProgram(path, "python3");
}

inline const std::string& PdfToText()
{
    static const std::string path = FindProgram("pdftotext");
    return RequiredProgram(path, "pdftotext");
}

// What one run of a tool wrote and how it ended.
struct TToolRun {
    int exitCode = -1; // -1 when it did not exit by itself
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs the program (arguments[0]) without a shell; a run that outlasts the
// limit is killed. The child is spawned rather than forked: a fork copies the
// page tables of this process, which under the sanitizers map gigabytes, and
// several threads that fork at once spend most of their time in the kernel.
// What it writes goes to files beside the others of this process.
inline TToolRun RunTool(const std::vector<std::string>& arguments, double limitSeconds)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem = (std::filesystem::temp_directory_path() /
                              ("quillon-tool-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                                 .string();
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    TToolRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << (arguments.empty() || arguments[0].empty() ? "a program that is not installed" : arguments[0])
                      << ": " << std::strerror(spawned);
        return run;
    }
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    pollfd exited{pidfd, POLLIN, 0};
    const auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(limitSeconds));
    if (pidfd >= 0 && poll(&exited, 1, static_cast<int>(limit.count())) == 0) {
        run.timedOut = true;
        kill(child, SIGKILL);
    }
    if (pidfd >= 0)
        close(pidfd);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = QuillonTest::ReadWholeFile(outPath);
    run.err = QuillonTest::ReadWholeFile(errPath);
    std::error_code ignored;
    std::filesystem::remove(outPath, ignored);
    std::filesystem::remove(errPath, ignored);
    return run;
}

// What a script of the tests (its path below tests/) writes of a file from
// qpdf's view of it: python3 SCRIPT QPDF FILE PASSWORD.
inline std::string QpdfScriptOutput(const std::string& script, const std::filesystem::path& file,
                                    const std::string& password, double limitSeconds = ToolSeconds)
{
    return RunTool({Python(), std::string(QUILLON_TESTS_DIR) + "/" + script, Qpdf(), file.string(), password},
                   limitSeconds)
        .out;
}

// Runs fn(index) for every index below count on up to `workers` threads.
inline void ForEachInParallel(std::size_t count, const std::function<void(std::size_t)>& fn,
                              unsigned workers = MaxWorkers)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    const unsigned threadCount = std::clamp(std::min(std::thread::hardware_concurrency(), workers), 1u, MaxWorkers);
    for (unsigned worker = 0; worker < threadCount; ++worker) {
        threads.emplace_back([&] {
            for (std::size_t index = next++; index < count; index = next++)
                fn(index);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// The lines of a text that start with the prefix.
inline std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// The rest of the first line that starts with the prefix; empty when none.
inline std::string LineValue(const std::string& text, const std::string& prefix)
{
    const std::vector<std::string> lines = LinesStartingWith(text, prefix);
    return lines.empty() ? std::string() : lines.front().substr(prefix.size());
}

// A message with its numbers left out, so that messages of one kind are
// counted together.
inline std::string WithoutNumbers(const std::string& message)
{
    std::string kind;
    for (const char c : message) {
        if (c < '0' || c > '9')
            kind += c;
        else if (kind.empty() || kind.back() != '#')
            kind += '#';
    }
    return kind;
}

// What qpdf says a password opens: "owner", "user" or "" (nothing).
inline std::string QpdfPasswordLevel(const std::string& out)
{
    if (out.find("Supplied password is owner password") != std::string::npos)
        return "owner";
    if (out.find("Supplied password is user password") != std::string::npos)
        return "user";
    return "";
}

// One run of qpdf --check with the password, which also prints the file key
// and the page count.
struct TQpdfCheck {
    int exitCode = -1; // 0 clean, 3 with warnings, 2 errors
    std::string level; // as QpdfPasswordLevel
    std::string key;   // the file key in hexadecimal, empty when not encrypted or not opened
    long pages = -1;   // -1 when the count was not printed
    std::string out;
    std::string err;

    bool Passes() const { return exitCode == 0 || exitCode == 3; }
    // The warnings and errors, one per line, without the file's name.
    std::string Problems(const std::string& fileName) const
    {
        std::string text;
        for (const std::string& source : {err, out}) {
            for (const char* kind : {"ERROR: ", "WARNING: "}) {
                for (const std::string& line : LinesStartingWith(source, kind))
                    text += (text.empty() ? "" : "\n") + line;
            }
        }
        for (const std::string& line : LinesStartingWith(err, "qpdf: "))
            text += (text.empty() ? "" : "\n") + line;
        for (std::size_t at = text.find(fileName); !fileName.empty() && at != std::string::npos;
             at = text.find(fileName))
            text.replace(at, fileName.size(), "FILE");
        return text;
    }
};

inline TQpdfCheck QpdfCheck(const std::filesystem::path& file, const std::string& password)
{
    TQpdfCheck check;
    const TToolRun run =
        RunTool({Qpdf(), "--check", "--show-encryption-key", "--show-npages", "--password=" + password, file.string()},
                ToolSeconds);
    check.exitCode = run.exitCode;
    check.out = run.out;
    check.err = run.err;
    check.level = QpdfPasswordLevel(run.out);
    check.key = LineValue(run.out, "Encryption key = ");
    // The page count is the last line of a check that ran to its end.
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    const std::string last = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string::npos)
        check.pages = std::stol(last);
    return check;
}

// qpdf's own rewrite of a file, without encryption (linearised when asked:
// qpdf then walks the pages, and gives a page written straight into Kids an
// object of its own); whether it wrote one.
inline bool QpdfRewrite(const std::filesystem::path& file, const std::string& password,
                        const std::filesystem::path& output, bool linearized = false)
{
    std::vector<std::string> arguments{Qpdf(), "--decrypt", "--password=" + password};
    if (linearized)
        arguments.push_back("--linearize");
    arguments.insert(arguments.end(), {file.string(), output.string()});
    const TToolRun run = RunTool(arguments, ToolSeconds);
    return run.exitCode == 0 || run.exitCode == 3;
}

// pdftotext's text, one element per page. It hangs on a few files of the
// corpus: such a file's text is not had.
constexpr double TextSeconds = 10.0;

struct TPageTexts {
    bool ok = false; // pdftotext read the whole file without an error
    bool timedOut = false;
    std::vector<std::string> pages;
};

inline TPageTexts PageTexts(const std::filesystem::path& file, const std::string& password)
{
    TPageTexts texts;
    std::vector<std::string> arguments{PdfToText(), "-q", "-enc", "UTF-8"};
    if (!password.empty()) {
        arguments.push_back("-upw");
        arguments.push_back(password);
    }
    arguments.push_back(file.string());
    arguments.push_back("-");
    const TToolRun run = RunTool(arguments, TextSeconds);
    texts.ok = run.exitCode == 0;
    texts.timedOut = run.timedOut;
    // Every page ends with a form feed.
    std::size_t start = 0;
    for (std::size_t end = run.out.find('\f'); end != std::string::npos; end = run.out.find('\f', start)) {
        texts.pages.push_back(run.out.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

// The number (from 1) of the first page whose text differs, 0 when none.
inline std::size_t FirstDifferingPage(const TPageTexts& a, const TPageTexts& b)
{
    const std::size_t common = std::min(a.pages.size(), b.pages.size());
    for (std::size_t index = 0; index < common; ++index) {
        if (a.pages[index] != b.pages[index])
            return index + 1;
    }
    return a.pages.size() == b.pages.size() ? 0 : common + 1;
}

// Where the text of two runs first differs: the page, and a few characters
// of each from there on. Empty when the texts are the same.
inline std::string TextDifference(const TPageTexts& expected, const TPageTexts& got)
{
    constexpr std::size_t ShownBytes = 40;
    const std::size_t page = FirstDifferingPage(expected, got);
    if (page == 0)
        return "";
    std::string text = "text differs from page " + std::to_string(page);
    if (page > expected.pages.size() || page > got.pages.size())
        return text + " (" + std::to_string(expected.pages.size()) + " pages of text, now " +
               std::to_string(got.pages.size()) + ")";
    const std::string& a = expected.pages[page - 1];
    const std::string& b = got.pages[page - 1];
    const std::size_t at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    auto shown = [&](const std::string& s) {
        std::string part = s.substr(std::min(at, s.size()), ShownBytes);
        std::replace(part.begin(), part.end(), '\n', ' ');
        return "\"" + part + "\"";
    };
    return text + " at byte " + std::to_string(at) + ": " + shown(a) + ", now " + shown(b);
}

// Gives one password when the reader asks, and gives up after it; keeps the
// error of a read that failed.
class CPasswordCallback final : public Quillon::IPdfWarningCallback {
public:
    explicit CPasswordCallback(std::string password) : m_password(std::move(password)) {}
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException* error) override
    {
        m_error = error ? error->GetError().GetId() : "no error given";
        return 0;
    }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage&) override { return 0; }
    std::int32_t RequestPassword(Tsl::CUnicodeString& password) override
    {
        if (m_asked)
            return Quillon::PdfPasswordGiveUp;
        m_asked = true;
        password = Tsl::CUnicodeString::FromUtf8(m_password);
        return 0;
    }
    bool WasAsked() const { return m_asked; }
    const std::string& GetError() const { return m_error; }

private:
    ~CPasswordCallback() override = default;
    std::string m_password;
    bool m_asked = false;
    std::string m_error;
};

inline Quillon::IPdfServices& Services()
{
    static const Tsl::CPtr<Quillon::IPdfServices> services =
        Tsl::CreateObject<Quillon::IPdfServices>(Quillon::PdfServicesClassName);
    return *services;
}

// The identifier of a check error, or the description of another error.
inline std::string ErrorText(Tsl::CException* e)
{
    if (auto* check = dynamic_cast<Tsl::CCheckException*>(e))
        return check->GetError().GetId();
    return "not a check error: " + e->GetDescription().ToUtf8();
}

// Bytes in lower-case hexadecimal, as qpdf prints keys.
inline std::string Hex(const Quillon::TPdfEncryptionSettings::CBytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xf];
    }
    return text;
}

// A document read through the services, or the error that stopped the read.
// The document reads its objects from the file as they are needed: the file
// is kept as long as the document.
struct TOpened {
    Tsl::CPtr<Tsl::CFile> file;
    Tsl::CPtr<Quillon::IPdfDocument> document;
    std::string error;  // the check error's identifier; empty when it opened
    bool asked = false; // the reader asked for the password

    Quillon::IDocument& Document() const { return *Tsl::CheckedCast<Quillon::IDocument>(document.Get()); }
};

inline TOpened Open(const std::filesystem::path& path, const std::string& password)
{
    TOpened opened;
    Tsl::CPtr<Quillon::IPdfParsingParams> params =
        Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
    Tsl::CPtr<CPasswordCallback> callback(new CPasswordCallback(password));
    try {
        opened.file = new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path.string()), Tsl::CFile::OPEN_READ);
        opened.document = Services().OpenDocument(opened.file.Get(), params.Get(), callback.Get(), nullptr, nullptr,
                                                  nullptr, nullptr);
        if (!opened.document)
            opened.error = callback->GetError().empty() ? "no document" : callback->GetError();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        opened.error = ErrorText(e);
    }
    opened.asked = callback->WasAsked();
    return opened;
}

// For each of the corpus files whose rows (what rowsOf shows of it, a
// container) are not empty and which opens: body(file, opened, rows), with
// the file's name traced.
template <class TRowsOf, class TBody>
void ForEachOpenedWithRows(const std::vector<QuillonTest::TCorpusFile>& files, TRowsOf rowsOf, TBody body)
{
    for (const QuillonTest::TCorpusFile& file : files) {
        const auto rows = rowsOf(file);
        if (rows.empty())
            continue;
        SCOPED_TRACE(file.name);
        TOpened opened = Open(file.path, file.GivenPassword());
        if (!opened.document)
            continue;
        body(file, opened, rows);
    }
}

// The page count through the library, with every page fetched; -1 when a
// page cannot be had.
inline long LibraryPageCount(Quillon::IPdfDocument& document)
{
    try {
        const std::int32_t count = document.GetPageCount();
        for (std::int32_t index = 0; index < count; ++index) {
            if (document.GetPage(index) == nullptr)
                return -1;
        }
        return count;
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return -1;
    }
}

inline Tsl::CPtr<Quillon::IPdfSavingParams> NewSavingParams()
{
    return Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
}

// Writes the document to the path; the check error's identifier, or empty
// when the file was written.
inline std::string Save(Quillon::IPdfDocument& document, Quillon::IPdfSavingParams& params,
                        const std::filesystem::path& path)
{
    try {
        Tsl::CPtr<Tsl::CFile> output(
            new Tsl::CFile(Tsl::CUnicodeString::FromUtf8(path.string()), Tsl::CFile::OPEN_NEW));
        Services().SaveDocument(&document, &params, output.Get(), nullptr, nullptr);
        output->Close();
        return "";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return ErrorText(e);
    }
}

inline const std::string NotImplemented = "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED";

// The kinds of qpdf's errors in a check: the messages without their numbers
// and the file's name.
inline std::set<std::string> ErrorKinds(const TQpdfCheck& check, const std::filesystem::path& file)
{
    std::set<std::string> kinds;
    std::istringstream lines(check.Problems(file.string()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ERROR: ", 0) == 0)
            kinds.insert(WithoutNumbers(line));
    }
    return kinds;
}

// What an original of the corpus gives: the page count here (-1 when it does
// not open or a page cannot be had), and then qpdf's check and pdftotext's
// text.
struct TOriginal {
    long pages = -1;
    TQpdfCheck check;
    TPageTexts text;
};

inline TOriginal ReadOriginal(const QuillonTest::TCorpusFile& file)
{
    TOriginal original;
    {
        TOpened opened = Open(file.path, file.GivenPassword());
        if (!opened.error.empty())
            return original;
        original.pages = LibraryPageCount(*opened.document);
    }
    // What cannot be had page by page is not in the services' reach.
    if (original.pages < 0)
        return original;
    original.check = QpdfCheck(file.path, file.GivenPassword());
    original.text = PageTexts(file.path, file.GivenPassword());
    return original;
}

// Reads every original and saves it in each of the modes, in parallel:
// `check` (file, original, mode, output path) judges one save into the
// verdicts of the file; the output is removed after. Originals that do not
// open, or whose pages cannot all be had, are left with pages -1.
template <class TMode, std::size_t ModeCount, class TVerdict, class TCheck>
void SaveInEveryMode(const std::vector<QuillonTest::TCorpusFile>& files, const TMode (&modes)[ModeCount],
                     const std::filesystem::path& folder, std::vector<TOriginal>& originals,
                     std::vector<std::array<TVerdict, ModeCount>>& verdicts, TCheck check)
{
    originals.assign(files.size(), TOriginal());
    verdicts.assign(files.size(), {});
    ForEachInParallel(files.size(), [&](std::size_t index) {
        TOriginal& original = originals[index];
        original = ReadOriginal(files[index]);
        if (original.pages < 0)
            return;
        for (std::size_t mode = 0; mode < ModeCount; ++mode) {
            const std::filesystem::path output = folder / (std::to_string(index) + "-" + modes[mode].name + ".pdf");
            verdicts[index][mode] = check(files[index], original, modes[mode], output);
            std::error_code ignored;
            std::filesystem::remove(output, ignored);
        }
    });
}

// A fresh folder for one test's files, removed with everything in it.
class CTempDir {
public:
    explicit CTempDir(const std::string& name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("quillon-" + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~CTempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool IsValid() const { return !m_path.empty(); }

private:
    std::filesystem::path m_path;
};

} // namespace RoundTrip
