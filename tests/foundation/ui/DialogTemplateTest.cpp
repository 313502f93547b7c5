// The two notices built on the message dialog: their captions, texts and buttons as the painter
// sees them, and the answer each button gives.
#include "foundation/ui/DialogTemplate.h"
#include "foundation/ui/ModalAnswerer.h"

#include "UiTestSupport.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quillora {
namespace {

struct TNoticeCase {
    const char* Name;
    std::function<bool()> Show;
    const char* Caption;
    const char* TextStart;
    const char* Yes;  // the button that answers true
    const char* No;   // the button that answers false
};

TEST(GPUNotices, ShowTheirTextsAndAnswerByTheirButtons)
{
    const TNoticeCase cases[] = {
        {"driver", [] { return ShowGraphicsDriverUpdateDialog(); }, "Error Notice", "Looks like error occurred in the AMD graphics driver.",
         "Driver Update...", "Close"},
        {"image", [] { return ShowGPUErrorCreateImageDialog(); }, "Unable to Create Image", "Sorry, but your GPU cannot handle this image.",
         "OK", "I don't Understand"},
    };
    for (const TNoticeCase& c : cases) {
        for (const char* answer : {c.Yes, c.No}) {
            TModalQuestion asked;
            TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
                asked = q;
                if (QWidget* shown = QApplication::activeModalWidget()) test::GrabToPng(*shown, std::string("gpu-notice-") + c.Name);
                return QString::fromUtf8(answer);
            });
            const bool result = c.Show();
            EXPECT_EQ(asked.Caption.toStdString(), c.Caption) << c.Name;
            EXPECT_TRUE(asked.Text.startsWith(QString::fromUtf8(c.TextStart))) << asked.Text.toStdString();
            EXPECT_EQ(asked.Buttons, QStringList({QString::fromUtf8(c.Yes), QString::fromUtf8(c.No)})) << c.Name;
            EXPECT_EQ(asked.Default.toStdString(), c.Yes) << c.Name;
            EXPECT_EQ(result, answer == c.Yes) << c.Name << " answered " << answer;
        }
    }
    TModalAnswerer::SetHandler({});
}

} // namespace
} // namespace quillora
