#pragma once
// One headless GL context per test suite: GL suites derive their fixture from TGLSuite.

#include "gl/GLContext.h"
#include "gl/GLSLShader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
        if (!Context) GTEST_SKIP() << "no headless GL context: " << SkipReason;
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
