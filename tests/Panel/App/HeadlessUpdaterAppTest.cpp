// The updater's run in this process, with an engine that stands in for the
// device: what no outside input can provoke.

#include "Panel/App/HeadlessUpdaterApp.h"
#include "Panel/Engine/StandInEngine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HeadlessUpdaterAppTest, AFailedEngineInitialisationIsAFailedStartUp)
{
    KW::HeadlessUpdaterApp application({"-SILENT"}, [] {
        const KW::RCPtr<EngineTest::StandInEngine> engine(new EngineTest::StandInEngine());
        engine->initializeResult = KW::E_FAIL;
        return KW::RCPtr<KW::LUpdateProcessor>(new KW::LUpdateProcessor(engine));
    });
    ::testing::internal::CaptureStderr();
    const std::int32_t exitCode = application.Run();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 7);
    EXPECT_NE(errors.find("start-up failed"), std::string::npos) << errors;
}

} // namespace
