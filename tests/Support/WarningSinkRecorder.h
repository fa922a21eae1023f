// The texts that reach the process-wide warning sink while a recorder lives:
// what the library reports about no document's data in particular.
#pragma once

#include "Tsl/Exception.h"
#include "Tsl/String.h"

#include <string>
#include <vector>

namespace QuillonTest {

class CWarningSinkRecorder {
public:
    CWarningSinkRecorder() : m_previous(Tsl::SetWarningSink(&Record)) { Texts().clear(); }
    ~CWarningSinkRecorder() { Tsl::SetWarningSink(m_previous); }
    CWarningSinkRecorder(const CWarningSinkRecorder&) = delete;
    CWarningSinkRecorder& operator=(const CWarningSinkRecorder&) = delete;
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void Record(const Tsl::CUnicodeString& text) { Texts().push_back(text.ToUtf8()); }
    Tsl::WarningSink m_previous;
};

} // namespace QuillonTest
