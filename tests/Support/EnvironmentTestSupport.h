// Environment variables set for the length of one test.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace EnvironmentTest {

// Sets (or, given null, removes) a variable and puts the old value back when
// it goes. The time zone is read again both times, so that TZ takes effect.
class CVariable {
public:
    CVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ~CVariable() { Set(m_old ? m_old->c_str() : nullptr); }
    CVariable(const CVariable&) = delete;
    CVariable& operator=(const CVariable&) = delete;

private:
    void Set(const char* value)
    {
        if (value)
            setenv(m_name.c_str(), value, 1);
        else
            unsetenv(m_name.c_str());
        tzset();
    }

    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace EnvironmentTest
