// The session's playback target carries out the edge cases of played commands (the same table
// runs through the main window's target in the window tests).
#include "PlaybackEdgeCases.h"

#include "gl/GLTestContext.h"
#include "input/StrokePlayer.h"
#include "playback/EnginePlaybackTarget.h"

namespace quillora {
namespace {

class EnginePlaybackEdge : public test::TGLSuiteWithParam<test::TPlaybackEdgeCase> {};

TEST_P(EnginePlaybackEdge, Acts)
{
    TPaintingSessionOptions options;
    options.Width = 128;
    options.Height = 96;
    TPaintingSession session(options);
    TEnginePlaybackTarget target(session);
    TStrokeRecorder recorder;
    TStrokePlayer binding(recorder, target);
    test::TEdgeRun run{session, recorder, [&] {
                           session.SetPlayingRecording(true);
                           binding.PlayToEnd([&] { target.Step(); });
                           session.SetPlayingRecording(false);
                       }};
    GetParam().Run(run);
}

INSTANTIATE_TEST_SUITE_P(Commands, EnginePlaybackEdge, ::testing::ValuesIn(test::PlaybackEdgeCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
