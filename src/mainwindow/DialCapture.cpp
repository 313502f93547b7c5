#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "mainwindow/DialCapture.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Colors.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/ui/MessageForm.h"
#include "input/InputManager.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/colors/FrColors.h"
#include "params/SettingsModel.h"
#include "settings/FormSettings.h"
#include "view/HUDScene.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillora {

std::string ColorCaptureExchangeFile(std::string& error)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = documents + "/Zodadivir/Quillora";
    // The pen's software makes the folder; the program makes nothing in the user's documents.
    if (documents.isEmpty() || !QDir(folder).exists()) {
        error = "Colour capture: " + folder.toStdString() + " does not exist";
        return {};
    }
    return (folder + "/ColorCapture.txt").toStdString();
}

std::string& DialBridgeFolder()
{
    static std::string folder;
    if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
    return folder;
}

void PrepareDialStart(TFormMain& window)
{
    TSurfaceDial& dial = window.InputManager().SurfDial;
    dial.BridgeFolder = DialBridgeFolder();
    dial.OnError = [](const std::string& text) {
        ConsoleSay(text);
        ShowErrorDialog(QString::fromStdString(Translate("Error Notice")), QString::fromStdString(text), false);
    };
    dial.OnInitFail = [&window] { OnSurfDialInitFail(window); };
}

void OnSurfDialInitFail(TFormMain& window)
{
    // The settings window may not exist yet; when it is made it asks the dial itself.
    if (auto* settings = window.findChild<TFormSettings*>()) settings->SetDialPresent(false);
}

void BindDialAndCapture(TFormMain& window)
{
    TInputManager& input = window.InputManager();
    TSurfaceDial& dial = input.SurfDial;
    // A click shows or hides the dial menu (one list menu at a time).
    dial.OnClick = [&window, &dial] {
        if (!window.HUD().HasScene()) return;
        THUDScene& hud = window.HUD().Scene();
        if (dial.SelectedItem() >= 0) {
            hud.DialMenu.SetVisible(false);
        } else {
            hud.DialMenu.ToggleVisible();
            if (hud.DialMenu.Visible()) hud.MMBMenu.SetVisible(false);
        }
        window.ResetIdle();
    };
    // While the window idles (no frames), the dial is polled on a timer of its own, only while
    // a dial is in use.
    auto* idlePoll = new QTimer(&window);
    idlePoll->setObjectName("DialIdlePoll");
    idlePoll->setInterval(50);
    QObject::connect(idlePoll, &QTimer::timeout, &window, [&window, &dial] {
        if (window.Idling()) dial.ProcessInput();
    });
    dial.OnEnabledChange = [idlePoll](bool on) {
        if (on) idlePoll->start();
        else idlePoll->stop();
    };
    // The settings window's "Enabled" of the dial: unticked, the dial is not read at all.
    TSettingsModel& m = window.Session()->Settings();
    dial.SetEnabled(m.Checked(TSettingId::sCheckBox_Dial_Enabled));
    window.FSettingsObservers.push_back(m.Subscribe([&dial](TSettingId id, double value) {
        if (id == TSettingId::sCheckBox_Dial_Enabled) dial.SetEnabled(value != 0);
    }));
    if (dial.Enabled()) idlePoll->start();
    // A turn moves the open menu's selection, or adjusts what it selects.
    dial.OnRotate = [&window, &dial](float delta) {
        if (!window.HUD().HasScene()) return;
        THUDMenu& menu = window.HUD().Scene().DialMenu;
        if (window.Stroking() && dial.SelectedItem() < 0 && !menu.Visible() && menu.Selected() < 0) return;
        const QPoint at = window.Canvas() ? window.Canvas()->mapFromGlobal(QCursor::pos()) : QPoint();
        menu.OnWheelRotate(int(std::lround(delta)), {at.x(), at.y()}, true);
        dial.OnMenuVisibleToggle(menu.Visible(), menu.Selected());
        window.ResetIdle();
    };
    // What the dial menu selects: brush size, paint load, wetness, scratchiness as the wheel
    // menu's same items; hue turns the colour panel's colour.
    THUDMenu* dialMenu = window.HUD().HasScene() ? &window.HUD().Scene().DialMenu : nullptr;
    if (dialMenu && !dialMenu->OnWheelRotateEvent)
        dialMenu->OnWheelRotateEvent = [&window, &dial](int wheelDelta, glm::ivec2 pos, int item, bool alternate) {
            char text[64];
            std::snprintf(text, sizeof text, "Dial SelectedItem = %d WheelDelta = %d", dial.SelectedItem(), wheelDelta);
            ConsoleNote(text);
            if (item >= 0 && item <= 3) window.Commands().OnMMBMenuRotate(wheelDelta, QPoint(pos.x, pos.y), item, alternate);
        };

    TColorCapturer& capturer = input.ColorCapturer;
    capturer.OnFileChanged = [&window] { window.ResetIdle(); };
    capturer.OnCapture = [&window, &capturer](int r, int g, int b) {
        TFrColors* colors = window.Tools().ColorPanel();
        auto* settings = dynamic_cast<TFormSettings*>(window.Commands().Hooks.Settings);
        if (settings && settings->UserLevel() == 0) settings->SetUserLevel(1);
        if (!colors) return;
        // The colour panel comes to the front: its page of the settings window, or its own window.
        if (settings && settings->TabVisible(mtColors)) {
            if (!settings->isVisible() || settings->ActiveTab() != mtColors) settings->HotkeyToggleForm(mtColors);
        } else {
            for (QWidget* w = colors->parentWidget(); w; w = w->parentWidget())
                if (auto* tool = dynamic_cast<TFormDockable*>(w)) {
                    tool->show();
                    tool->raise();
                    break;
                }
        }
        colors->ShowPans();
        const TVector4f c = RGBToVector4f(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
        if (Vector4fToColor(c) == colors->FirstColorSwatch()) return;
        colors->AddPanSetItem(c);
        colors->MakeSimpleDipLoading(TCaptureMode(std::clamp(capturer.CaptureMode, 0, 3)));
    };
}

} // namespace quillora
