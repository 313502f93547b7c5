#pragma once
// A main window with a small paper (192 x 128), shown and with its painting made.

#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"
#include "mainwindow/CanvasStroke.h"
#include "engine/session/PaintingSession.h"
#include "engine/SceneScaleBrush.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillora::test {

class TFormMainFixture : public testing::Test {
protected:
    // With init, the program's initialisation runs before the window shows. Without its panels
    // the canvas has the window's whole width.
    void MakeForm(bool init, TWindowPanels panels = TWindowPanels::None())
    {
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        // The tests lay their strokes out in scene units for the brush's size on the default
        // paper; this paper is a quarter as long, so the brush keeps that size against the scene.
        Form = MakeMainWindow(WithSceneScaleBrush(options), panels);
        Form->Life().OnTerminate = [this] { ++Terminations; };
        if (init) {
            Form->Life().InitFirst();
            Form->Life().Init();
        }
        Form->resize(640, 480);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
    }
    void TearDown() override
    {
        TModalAnswerer::SetHandler({});
        Form.reset();
    }
    // Frames stepped while events run for ms.
    int FramesDuring(int ms)
    {
        const int before = Form->CadencerCount();
        QTest::qWait(ms);
        return Form->CadencerCount() - before;
    }
    // Waits until count more frames were stepped (the window woken first, so an idle one steps
    // again): what needs frames to pass (a held press, a fade's steps, a change reaching the
    // picture) waits on them, not on the clock. The bound guards against a stopped loop only.
    bool RunFrames(int count, int boundMs = 20000) { return test::RunFrames(*Form, count, false, boundMs); }
    // Waits until the events already queued (paints, timers due now) have run.
    static void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
    // Whether a frame is stepped within the bound: a loaded machine may take a while to step one,
    // but a stopped frame loop never does.
    bool AFrameRuns(int boundMs = 10000)
    {
        const int before = Form->CadencerCount();
        return WaitUntil([&] { return Form->CadencerCount() > before; }, boundMs);
    }

    std::unique_ptr<TFormMain> Form;
    int Terminations = 0;  // the program's end asked for
};

} // namespace quillora::test
