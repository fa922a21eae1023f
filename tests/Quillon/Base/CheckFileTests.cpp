/*
 * Checks that CheckFileIsValid returns on true and on false throws a pointer to a CCheckException
 * with the invalid-file code and three empty parameters.
 */
#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckFile, CheckFileIsValidRaisesTheFileErrorWithoutMessage)
{
    Quillon::CheckFileIsValid(true);
    try {
        Quillon::CheckFileIsValid(false);
        ADD_FAILURE() << "no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        // A cast that fails gives null, and the assertion then ends the test before the pointer is
        // used.
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetError(), Quillon::ERR_QUILLON_INVALID_FILE);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(check->GetParam(i).IsEmpty());
    }
}

} // namespace
