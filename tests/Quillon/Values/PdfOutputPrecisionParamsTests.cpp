/*
 * Checks how many decimal digits the shared precision object grants a number of a given kind and
 * value. Each test reaches that one instance through the fixture, which puts fixed mode back
 * afterwards, so a test that needs adaptive mode switches it on first. Fixed mode gives one answer
 * for all the tested kinds and values, while adaptive mode weighs both.
 */
#include "ErrorTestSupport.h"
#include "Values/PdfOutputPrecisionParams.h"

#include <gtest/gtest.h>

namespace {

using Quillon::CPdfOutputPrecisionParams;

// The mode is process-wide: every test leaves it fixed.
class OutputPrecision : public ::testing::Test {
protected:
    // Runs even after a failed expectation; m_params is still alive here because members are
    // destroyed after the destructor body.
    ~OutputPrecision() override { m_params->SetMode(CPdfOutputPrecisionParams::ModeFixed); }

    Tsl::CPtr<CPdfOutputPrecisionParams> m_params = CPdfOutputPrecisionParams::GetInstance();
};

TEST_F(OutputPrecision, MadeByNameItIsTheOneInstance)
{
    Tsl::CPtr<Tsl::IObject> byName = Tsl::CreateObject(Quillon::PdfOutputPrecisionParamsClassName);
    EXPECT_EQ(dynamic_cast<CPdfOutputPrecisionParams*>(byName.Get()), m_params.Get());
    EXPECT_EQ(m_params->GetMode(), CPdfOutputPrecisionParams::ModeFixed);
}

TEST_F(OutputPrecision, FixedModeGivesNineDigitsForEveryKind)
{
    // Kinds -1 and 14 are refused in adaptive mode but get 9 here.
    for (const double value : {0.0, 1e-9, 123.456, -7.0})
        for (std::int32_t kind = -1; kind <= 14; ++kind)
            EXPECT_EQ(m_params->GetPrecision(kind, value), 9);
}

TEST_F(OutputPrecision, AdaptiveModeFollowsTheMagnitude)
{
    m_params->SetMode(CPdfOutputPrecisionParams::ModeAdaptive);
    struct CCase {
        std::int32_t kind;
        double value;
        std::int32_t digits;
    };
    // 0.000009 is treated like zero and gets 0 digits, while 0.00001 gets 5. The sign plays no
    // part: -1.0 gets the same 3 digits as 1.0.
    const CCase cases[] = {
        {12, 0.0, 0},  {12, 0.000009, 0}, {12, 0.00001, 5}, {12, 1.0, 3}, {3, 1.0, 2},
        {7, 99.9, 1},  {7, 1000.0, 1},    {11, 123.456, 2}, {11, 0.5, 4}, {11, 0.00123, 5},
        {3, 100.0, 0}, {12, -1.0, 3},     {11, -0.5, 4},    {13, 5.0, 1}, {12, 1.0 / 3.0, 4},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(m_params->GetPrecision(c.kind, c.value), c.digits) << "kind " << c.kind << " value " << c.value;
}

TEST_F(OutputPrecision, UnknownKindsAreInternalErrorsOnlyWhenLookedUp)
{
    m_params->SetMode(CPdfOutputPrecisionParams::ModeAdaptive);
    ErrorTest::ExpectInternalError([&] { m_params->GetPrecision(14, 1.0); });
    ErrorTest::ExpectInternalError([&] { m_params->GetPrecision(-1, 1.0); });
    // Zero is answered before the kind is looked up, so even kind 14 raises no error.
    EXPECT_EQ(m_params->GetPrecision(14, 0.0), 0);
    ErrorTest::ExpectInternalError([] { CPdfOutputPrecisionParams::FindKindRow(-1); });
    EXPECT_EQ(CPdfOutputPrecisionParams::FindKindRow(11).significantDigits, 3);
}

} // namespace
