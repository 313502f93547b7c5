#pragma once
// One headless GL context per test suite: GL suites derive their fixture from TGLSuite.

#include "gl/GLContext.h"
#include "gl/GLSLShader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quillora::test {

// A continuous-integration run ($CI set, and not "false" or "0"): there a GL test without a GL
// context fails instead of skipping, so a machine that lost its driver cannot pass unseen.
inline bool RunningInCI()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

} // namespace quillora::test

// Skips the test for want of GL, or fails it in CI. Use in a test body or SetUp.
#define QUILLORA_NO_GL(why)                                                                                  \
    do {                                                                                                     \
        if (::quillora::test::RunningInCI()) GTEST_FAIL() << why << " (CI is set: the GL tests must run)";   \
        GTEST_SKIP() << why;                                                                                 \
    } while (0)

namespace quillora::test {

class TGLSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            Context = std::make_unique<TEGLHeadlessContext>();
        } catch (const EGLError& e) {
            SkipReason = e.what();
        }
    }
    static void TearDownTestSuite() { Context.reset(); }
    void SetUp() override
    {
        if (!Context) QUILLORA_NO_GL("no headless GL context: " << SkipReason);
        Context->MakeCurrent();
        SetGLErrorChecking(true);
        SetStrictUniformNames(true);
    }
    // Errors left by a test fail it here, at its boundary.
    void TearDown() override
    {
        if (Context) {
            EXPECT_NO_THROW(CheckGLErrors(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        }
    }

    static inline std::unique_ptr<TEGLHeadlessContext> Context;
    static inline std::string SkipReason;
};

// The same for parameterised suites.
template <class TParam>
class TGLSuiteWithParam : public TGLSuite, public ::testing::WithParamInterface<TParam> {};

} // namespace quillora::test
