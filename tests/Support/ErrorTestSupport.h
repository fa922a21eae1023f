// Checks that a call raises a given kind of base-library error.
#pragma once

#include "Tsl/Exception.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace ErrorTest {

// The error is caught by its base pointer type, so one of another kind fails the test here instead
// of leaving the helper. Whatever f throws that is not a Tsl::CException pointer passes through to
// the caller.
template <class Kind, class F> void ExpectError(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Kind*>(e), nullptr) << "another kind of error";
    }
}

template <class F> void ExpectInternalError(F&& f)
{
    ExpectError<Tsl::CInternalException>(std::forward<F>(f));
}

// Expects the check error of the identifier.
template <class F> void ExpectCheckError(const std::string& id, F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no error, " << id << " expected";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        const auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        // ASSERT_NE returns from the function on failure, so the null pointer never reaches
        // GetError below. That return needs this template to stay void.
        ASSERT_NE(check, nullptr) << "another kind of error than " << id;
        EXPECT_EQ(check->GetError().GetId(), id);
    }
}

inline const std::string InvalidFile = "ERR_QUILLON_INVALID_FILE";

} // namespace ErrorTest
