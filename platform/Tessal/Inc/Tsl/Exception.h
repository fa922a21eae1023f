// Errors of the base library.
//
// Errors travel as pointers to CException subclasses: `throw new ...`. A
// handler that consumes one disposes of it (CExceptionHolder does that), and a
// handler that only reports it passes it to Warning.
#pragma once

#include <memory>

#include "Tsl/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Tsl {

// A message identifier such as "ERR_QUILLON_INVALID_FILE". The texts of the
// identifiers live with the message resources; this layer's text of an
// identifier is the identifier itself.
class TSL_API CError {
public:
    constexpr explicit CError(const char* id) noexcept : m_id(id) {}
    constexpr const char* GetId() const noexcept { return m_id; }
    CUnicodeString GetText() const;
    friend bool operator==(const CError& a, const CError& b) noexcept;

private:
    const char* m_id;
};

// A message identifier such as "MSG_QUILLON_GENERAL_ERROR".
class TSL_API CMessage {
public:
    constexpr explicit CMessage(const char* id) noexcept : m_id(id) {}
    constexpr const char* GetId() const noexcept { return m_id; }
    CUnicodeString GetText() const;
    friend bool operator==(const CMessage& a, const CMessage& b) noexcept;

private:
    const char* m_id;
};

// The archive error: a stored form that does not fit what is read.
extern TSL_API const CError ERR_BAD_ARCHIVE;
// A system call failed; the parameter carries the system's error text.
extern TSL_API const CError ERR_SYSTEM;
// A file could not be opened, read or written.
extern TSL_API const CError ERR_FILE;

class TSL_API CException {
public:
    CException() = default;
    CException(const CException&) = default;
    virtual ~CException();
    // Text for a trace or a report.
    virtual CUnicodeString GetDescription() const = 0;
    // Disposes of the exception (handlers that consume one call this).
    void Delete() noexcept { delete this; }
};

// Error meant for the caller: a message identifier with up to three texts.
class TSL_API CCheckException : public CException {
public:
    CCheckException(const CError& error, CUnicodeString p1 = {}, CUnicodeString p2 = {}, CUnicodeString p3 = {});
    const CError& GetError() const noexcept { return m_error; }
    const CUnicodeString& GetParam(int index) const;  // 0..2
    CUnicodeString GetDescription() const override;

private:
    CError m_error;
    CUnicodeString m_params[3];
};

class TSL_API CMemoryException : public CException {
public:
    CUnicodeString GetDescription() const override;
};

// A broken precondition or invariant of the caller or of the library.
class TSL_API CInternalException : public CException {
public:
    CInternalException(const char* file, int line) : m_file(file ? file : ""), m_line(line) {}
    const CString& GetFile() const noexcept { return m_file; }
    int GetLine() const noexcept { return m_line; }
    CUnicodeString GetDescription() const override;

private:
    CString m_file;
    int m_line;
};

struct CExceptionDeleter {
    void operator()(CException* e) const noexcept
    {
        if (e)
            e->Delete();
    }
};

// Owns a caught exception: `catch (Tsl::CException* e) { Tsl::CExceptionHolder h(e); ... }`.
using CExceptionHolder = std::unique_ptr<CException, CExceptionDeleter>;

[[noreturn]] TSL_API void GenerateCheck(const CError& error, const CUnicodeString& p1 = {},
                                        const CUnicodeString& p2 = {}, const CUnicodeString& p3 = {});
// Raises the check error when the condition is false.
TSL_API void GenerateCheck(bool condition, const CError& error, const CUnicodeString& p1 = {},
                           const CUnicodeString& p2 = {}, const CUnicodeString& p3 = {});
// Raises the check error for the last system error (errno).
[[noreturn]] TSL_API void GenerateCheckLastError();
[[noreturn]] TSL_API void ThrowMemoryException();

// Reports an exception that is not consumed (to the warning trace); does not
// dispose of it.
TSL_API void Warning(const CException* exception);

// The warning trace: a process-wide sink that receives the text of every
// warning. The default sink drops the text. Tests may install their own.
using WarningSink = void (*)(const CUnicodeString& text);
TSL_API WarningSink SetWarningSink(WarningSink sink);

}  // namespace Tsl
