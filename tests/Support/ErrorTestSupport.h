// Checks that a call raises a given kind of base-library error.
#pragma once

#include "Tsl/Exception.h"

#include <gtest/gtest.h>
#include <utility>

namespace ErrorTest {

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

} // namespace ErrorTest
