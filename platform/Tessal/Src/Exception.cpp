/*
 * Provides the error values, the exception classes and the functions that raise them. Exceptions
 * are allocated with new and thrown as pointers, so handlers catch CException* and become
 * responsible for the object. Failures that cannot be thrown go to Warning, which passes their
 * description to a sink that the whole process shares.
 */
#include "Tsl/Exception.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Tsl {

const CError ERR_BAD_ARCHIVE("ERR_TSL_BAD_ARCHIVE");
const CError ERR_SYSTEM("ERR_TSL_SYSTEM");
const CError ERR_FILE("ERR_TSL_FILE");

CUnicodeString CError::GetText() const
{
    return CUnicodeString::FromAscii(m_id);
}

bool operator==(const CError& a, const CError& b) noexcept
{
    // Equal pointers settle the common case; otherwise the texts decide, so separate objects with
    // the same id compare equal.
    return a.m_id == b.m_id || std::strcmp(a.m_id, b.m_id) == 0;
}

CUnicodeString CMessage::GetText() const
{
    return CUnicodeString::FromAscii(m_id);
}

bool operator==(const CMessage& a, const CMessage& b) noexcept
{
    return a.m_id == b.m_id || std::strcmp(a.m_id, b.m_id) == 0;
}

CException::~CException() = default;

CCheckException::CCheckException(const CError& error, CUnicodeString p1, CUnicodeString p2, CUnicodeString p3)
    : m_error(error), m_params{std::move(p1), std::move(p2), std::move(p3)}
{
}

const CUnicodeString& CCheckException::GetParam(int index) const
{
    if (index < 0 || index > 2)
        TSL_INTERNAL_ERROR();
    return m_params[index];
}

// Joins the error id and the parameters with spaces, leaving out empty ones: ERR_FILE with "a.txt"
// and an empty second parameter gives "ERR_TSL_FILE a.txt".
CUnicodeString CCheckException::GetDescription() const
{
    CUnicodeString text = m_error.GetText();
    for (const auto& param : m_params) {
        if (!param.IsEmpty()) {
            text += u' ';
            text += param;
        }
    }
    return text;
}

CUnicodeString CMemoryException::GetDescription() const
{
    return CUnicodeString(u"out of memory");
}

CUnicodeString CInternalException::GetDescription() const
{
    return CUnicodeString::Format("internal error in %s at line %d", m_file.c_str(), m_line);
}

void GenerateInternalError(const char* file, int line)
{
    throw new CInternalException(file, line);
}

void GenerateCheck(const CError& error, const CUnicodeString& p1, const CUnicodeString& p2, const CUnicodeString& p3)
{
    throw new CCheckException(error, p1, p2, p3);
}

// Throws when the condition is false, so callers state what must hold.
void GenerateCheck(bool condition, const CError& error, const CUnicodeString& p1, const CUnicodeString& p2,
                   const CUnicodeString& p3)
{
    if (!condition)
        GenerateCheck(error, p1, p2, p3);
}

void GenerateCheckLastError()
{
    // Saved at once, because later library calls may change errno.
    int code = errno;
    if (code == ENOMEM)
        ThrowMemoryException();
    GenerateCheck(ERR_SYSTEM, CUnicodeString::FromAscii(std::strerror(code)));
}

void ThrowMemoryException()
{
    throw new CMemoryException();
}

namespace {
void DropWarning(const CUnicodeString&) {}
std::atomic<WarningSink> g_warningSink{&DropWarning};
}  // namespace

// Returns the sink that was active, so that a caller can put it back. Null selects DropWarning,
// which keeps the stored pointer callable at any time.
WarningSink SetWarningSink(WarningSink sink)
{
    return g_warningSink.exchange(sink ? sink : &DropWarning);
}

void Warning(const CException* exception)
{
    if (!exception)
        return;
    g_warningSink.load()(exception->GetDescription());
}

}  // namespace Tsl
