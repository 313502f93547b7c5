/*
 * Connects the brush pen's manager to the main window, so that sensor contacts become canvas
 * strokes, brush poses, finger gestures or mouse events on the colour panel. The device's wake-up
 * is queued to the GUI thread, and the contacts delivered there run the down, move and up
 * handlers, which write to the scene cursor and the pointer input. Settings flow the other way:
 * small closures copy them into the manager, once while binding and again from a settings
 * observer. The handlers share one state object that holds the last angle, the ignored finger, the
 * last ellipse and the section's labels. Binding needs a session and ends by loading and enabling
 * the pen.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "mainwindow/BrushPen.h"

#include "brush/BrushHead.h"
#include "brush/Tuft.h"
#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "input/InputManager.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/RollUpPanel.h"
#include "panels/colors/FrColors.h"
#include "params/SettingsModel.h"
#include "settings/BrushPenSensorSection.h"
#include "settings/FormSettings.h"
#include "view/CanvasScene.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace quillora {

namespace {

// Contacts report their angle in radians, while the cursor's ellipse angle is in degrees.
constexpr double RadToDeg = 180.0 / std::numbers::pi;

// What the handlers carry from one contact to the next.
struct TBrushPenState {
    // In degrees, after turning and smoothing. The move handler blends each new angle towards this
    // one, so it has to be stored after the blend and not before.
    float LastTouchEllipseAngle = 0;
    bool FingerIgnored = false;  // the stroke's contact is a finger the finger mode ignores
    bool FromUser = false;       // the switch was turned by the painter (then a failure is told)
    // A copy of the mesh positions, so the overlay can draw the ellipse without reaching into the
    // tuft's surface.
    std::vector<glm::vec3> Ellipse;  // the ellipse placed last (rim, then centre)
    // Atomic because the library's thread sets it and the GUI thread clears it.
    std::atomic<bool> WakePending{false};
    // Compared with the pen's new state to tell a real change from a repeated call, then updated
    // at the end of the switch's work.
    bool WasOn = false;              // the pen's state the switch applied last
    // The section's labels the handlers write (null until the section exists).
    QPointer<QLabel> Version, DetectedType, EllipseSize, DerivedTilt, Turn, InducedPressure;
};

// The pointer turns null when its label is destroyed, so handlers may write before the section
// exists and after it has gone. The text is read as UTF-8.
void SetLabel(const QPointer<QLabel>& label, const char* text)
{
    if (label) label->setText(QString::fromUtf8(text));
}

// The lean derived from the contact's axis ratio, shown as "Tilt: ..." on the section.
float ShowDerivedTilt(TBrushPenState& state, float ratio)
{
    // The ratio is the short axis over the long one, as the move handler computes it. The returned
    // tilt is in degrees, and the caller takes 90 minus it as the brush's roll.
    const float tilt = DeriveTiltFromAspect(ratio);
    char text[48];
    std::snprintf(text, sizeof text, "Tilt: %.1f\u00b0", double(tilt));
    SetLabel(state.DerivedTilt, text);
    return tilt;
}

// Eases x from 0 at e0 to 1 at e1, flat at both ends and clamped outside. The two edges must
// differ, as their distance is the divisor. With edges 0.1 and 0.9, x = 0.3 gives t = 0.25 and a
// result of about 0.156, while x = 0.5 gives exactly one half.
float BrushPenSmoothStep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace

// Hands out a reference, so a caller can put another folder in place before the library is loaded.
// The program's own folder is filled in on the first call, which therefore needs the application
// object to exist.
std::string& BrushPenLibraryFolder()
{
    static std::string folder;
    if (folder.empty()) folder = QCoreApplication::applicationDirPath().toStdString();
    return folder;
}

// Call it only when the window has a session, because the section works on that session's
// settings. The error handler is set before Init so that a failure during Init already reaches the
// console.
TBrushPenSensorSection& MakeBrushPenSensorSection(TFormMain& window, TFormSettings& form)
{
    const std::string folder = window.Stored().FormStorage ? GlobalPaths().INIFileCustomPath : std::string();
    auto* section = new TBrushPenSensorSection(form, window.Session()->Settings(), folder);
    section->OnError = [](const std::string& text) { ConsoleSay("Brush pen profiles not written: " + text); };
    section->Init();
    return *section;
}

// Leaves everything unbound when there is no session. The closures keep references to the window,
// the manager and the settings, so those must outlive every handler installed here. The handlers
// come first and the library is loaded near the end, so the first contact finds them in place.
void BindBrushPen(TFormMain& w)
{
    if (!w.Session()) return;
    TBrushPenManager& pen = w.InputManager().BrushPen;
    TSettingsModel& m = w.Session()->Settings();
    // Shared ownership: each handler that needs the state holds its own copy of the pointer, so
    // the state lives on after this function returns.
    auto state = std::make_shared<TBrushPenState>();

    pen.OnLog = [](const std::string& line) { ConsoleSay(line); };
    // The library's thread only posts; one wake-up at a time reaches the GUI thread.
    auto* receiver = new QObject(&w);
    // A child of the window, so it is destroyed with it, and Qt then drops wake-ups still queued
    // for it instead of running them on a dead window.
    receiver->setObjectName("BrushPenReceiver");
    pen.Wake = [receiver, state, &w, &pen] {
        // The exchange returns the old value: true means a wake-up is already queued and will
        // collect this data too. A burst of ten frames before the GUI thread runs therefore posts
        // one event, not ten.
        if (state->WakePending.exchange(true)) return;
        QMetaObject::invokeMethod(
            receiver,
            [state, &w, &pen] {
                // Cleared before the delivery, not after. Data that arrives while the delivery
                // runs can then queue another wake-up; clearing the flag afterwards could leave
                // that data waiting with nothing to fetch it.
                state->WakePending = false;
                pen.DeliverPending();
                w.ResetIdle();
            },
            Qt::QueuedConnection);
    };
    // The order of the test matters: with the pen disabled, ProcessInput is not called at all and
    // the answer is false.
    w.InputManager().ProcessExtraDevice = [&pen] { return pen.Enabled() && pen.ProcessInput(); };
    w.Display().OnPauseSystem.push_back([&pen](bool paused, bool) { pen.SetPaused(paused); });

    // Screen pixels of a contact to the canvas's.
    auto client = [&w](const TContactData& c) {
        // The position is rounded to whole screen pixels before it is mapped, so 100.6 maps as
        // 101. The down, move and up handlers and the ellipse share this conversion and so agree
        // on where a contact is.
        return w.Canvas()->mapFromGlobal(QPointF(double(std::lround(c.x)), double(std::lround(c.y))));
    };

    // The 2-D ellipse mode: the contact's ellipse, carried onto the paper, is the main tuft's
    // footprint. Its centre and long axis are projected as the view shows them (zoom and turn).
    auto placeEllipse = [&w, &pen, client, state](const TContactData& c) {
        // The manager's mode and the surface's mode are separate flags, both set by the mesh-mode
        // closure below. The ellipse is placed only when both are on.
        if (!pen.DirectEllipseMode || !w.Session()) return;
        TTuftSurface& surface = w.Session()->Head().MainTuft().Surface;
        if (!surface.DirectEllipseMode()) return;
        // Written as a negated comparison so that a long axis that is not a number is refused as
        // well as zero and negative ones. Past this line the division by axis_l is valid.
        if (!(c.axis_l > 0) || !std::isfinite(c.axis_l) || !std::isfinite(c.axis_s) || !std::isfinite(c.radian)) return;
        const QPointF p = client(c);
        // A second screen point, one long-axis length away from the centre in the contact's
        // direction. With axis_l = 40 and an angle of 0 it lies 40 pixels to the right.
        const QPointF axisEnd = p + QPointF(std::cos(c.radian), std::sin(c.radian)) * c.axis_l;
        glm::vec2 centre, end;
        // Both points must hit the paper. If either does not, nothing is changed and the ellipse
        // placed before stays.
        if (!w.FSceneCursor.Ground || !w.FSceneCursor.Ground(p, centre) || !w.FSceneCursor.Ground(axisEnd, end)) return;
        // The long axis measured on the paper. Taking it between two projected points brings in
        // the zoom without computing it separately.
        const float l = glm::length(end - centre);
        // The short axis keeps the contact's proportion: 40 by 10 pixels gives a quarter of the
        // length on the paper. The clamp stops a negative or extreme ratio from distorting the
        // mesh.
        const float s = l * float(std::clamp(c.axis_s / c.axis_l, 0.0, 10.0));
        // Taken from the projected points and not from the contact, so the turn of the view is
        // already part of it.
        const float angle = std::atan2(end.y - centre.y, end.x - centre.x);
        const float scale = pen.EllipseScaleForSize(float(c.axis_l), float(c.axis_s));
        // The paper lies in the plane of height 0, so the second ground coordinate becomes z. The
        // screen centre goes along with the scene centre, and the colour is read from the brush's
        // loading at position 0.
        pen.CalculateSceneSpaceEllipsePoints(surface.EllipseNodes(), {float(p.x()), float(p.y())}, {centre.x, 0.0f, centre.y},
                                             l, s, angle, scale * 0.5f, w.Session()->Head().BrushLoading->GetColorAt(0));
        state->Ellipse.assign(surface.EllipseNodes().Positions.begin(), surface.EllipseNodes().Positions.end());
    };
    // The same closure serves the manager's updates here and the down handler below, so both place
    // the ellipse by the same rules.
    pen.OnUpdateSceneSpaceEllipse = placeEllipse;
    // A wetter brush shows its whole mesh longer after a down; each drawn frame counts.
    pen.WetnessLevel = [&w] { return w.Session() ? w.Session()->Head().BrushLoading->MasterWetness().EasyLevel : 0; };
    // Ticks once for each rendered frame, so the count it feeds runs in frames and not in time.
    w.RenderHooks.push_back([&pen] { pen.TickIsStroking(); });
    // The sensor may rest with the program (when allowed) and starts at the next input.
    w.RestHooks.push_back([&pen](bool resting) {
        if (resting) pen.OnIdle();
        else pen.OnResetIdle();
    });
    // While the pen paints its ellipse the zoom keeps within the section's limits: the sensor's
    // contacts are screen pixels.
    w.View().DeviceZoomLimits = [&pen](float& low, float& high) {
        // Answering false leaves low and high untouched, so the limits apply only with the pen
        // enabled, in the ellipse mode, and with the restriction ticked.
        if (!pen.Enabled() || !pen.DirectEllipseMode || !pen.RestrictPixelScale) return false;
        low = pen.MinPixelScale;
        high = pen.MaxPixelScale;
        return true;
    };
    // "vis": the ellipse the brush painted with last, drawn over the paper.
    if (w.CanvasScene())
        w.CanvasScene()->BrushPenEllipse = [&pen, state] {
            // Outside the ellipse mode an empty list is returned, so an old ellipse is not drawn
            // while the simulated brush is in use.
            return pen.DirectEllipseMode ? state->Ellipse : std::vector<glm::vec3>{};
        };
    pen.OnDebugLine = [](const std::string& line) { ConsoleNote(line); };

    // Handles a contact in a fixed order: the two corner buttons, the cursor's state, the brush
    // size, the finger mode, and last the stroke itself. An early return means that no
    // pointer-down was sent, and the flag set on that path makes the up handler skip its
    // pointer-up.
    pen.OnPointerDown = [&w, &pen, &m, state, client, placeEllipse](const TContactData& c, int) {
        ConsoleNote("OnBrushPenDOWN");
        w.Canvas()->setFocus();
        const QPointF p = client(c);
        // The corner buttons are squares of 80 pixels, scaled with the display: at a scale of 1.5
        // they measure 120.
        const int k = int(std::lround(w.DPIScale() * 80));
        // Reset before any early return, so the verdict on an earlier finger cannot silence this
        // contact.
        state->FingerIgnored = false;
        // The lower left corner. On a canvas 1000 pixels high with k = 80, a contact at (50, 950)
        // hits it.
        if (p.x() < k && w.Canvas()->height() - p.y() < k) {
            // Stays set until the contact is lifted, so sliding out of the corner does not begin
            // to paint.
            pen.IsPressingIcon = true;
            ConsoleNote("BrushPen Clear pressed");
            if (QAction* a = w.Commands().Action("Action_Clear_Artwork")) a->trigger();
            return;
        }
        // The upper left corner undoes. As above, the action is looked up by name and the press
        // does nothing if there is none.
        if (p.x() < k && p.y() < k) {
            pen.IsPressingIcon = true;
            ConsoleNote("BrushPen Undo pressed");
            if (QAction* a = w.Commands().Action("Action_Undo")) a->trigger();
            return;
        }
        pen.IsPressingIcon = false;
        // The first ellipse of a stroke sweeps nothing: it links to itself.
        if (w.Session() && w.Session()->Head().MainTuft().Surface.DirectEllipseMode())
            w.Session()->Head().MainTuft().Surface.FlagOnStrokeDown = true;
        TSCursor& cursor = w.FSceneCursor;
        cursor.BrushPenPresent = true;
        // A stroke starts from no pressure. The move handler smooths against the cursor's
        // pressure, so the last stroke's value would otherwise show at the start of this one.
        cursor.SetPressure(0);
        cursor.TouchEllipseAngle = float(c.radian * RadToDeg);
        cursor.IsBrushPen = true;
        if (pen.AnglePreference) {
            // Sets the orientation the stroke will prefer. The result is also stored as the last
            // angle, so that smoothing starts from this contact and not from the previous stroke.
            cursor.TouchEllipseAngle = pen.PreferredOrientationInit(cursor.TouchEllipseAngle);
            state->LastTouchEllipseAngle = cursor.TouchEllipseAngle;
        }
        if (pen.AutoSwitchSmallBrush) {
            // Only a contact recognised as the other brush size switches. Any other type, a finger
            // for example, keeps the current size.
            if (!pen.SmallBrushMode && c.ObjectType == otBrushSmall) pen.SwitchToBrushSmall();
            else if (pen.SmallBrushMode && c.ObjectType == otBrushBig) pen.SwitchToBrushBig();
        }
        const bool finger = c.ObjectType == otFinger;
        if (pen.FingerMode == TFingerMode::fmNone && finger) {
            // Returns before the pointer-down is sent, so no stroke begins. The flag carries the
            // decision to the move and up handlers.
            state->FingerIgnored = true;
            return;
        }
        if (pen.FingerMode == TFingerMode::fmErase) {
            // The flag remembers that a finger switched the eraser on. The next contact that is
            // not a finger switches it off only in that case, so an eraser chosen while the flag
            // is clear is left on.
            if (finger && !pen.TriggeredEraserByObjType) {
                m.SetChecked(TSettingId::sSpeedButton_Eraser, true);
                pen.TriggeredEraserByObjType = true;
            } else if (!finger && pen.TriggeredEraserByObjType) {
                m.SetChecked(TSettingId::sSpeedButton_Eraser, false);
                pen.TriggeredEraserByObjType = false;
            }
        }
        // Placed before the pointer-down, so the footprint is already under this contact when the
        // stroke starts.
        placeEllipse(c);
        w.FPointer.CatchAllPointerDown(ssLeft, p, TPointerType::ptPen);
    };

    // Runs for hovering contacts as well as strokes. The cursor and the labels are updated first,
    // even for an ignored finger; painting and steering come after the checks.
    pen.OnPointerMove = [&w, &pen, &m, state, client](const TContactData& c, int) {
        TSCursor& cursor = w.FSceneCursor;
        cursor.TouchEllipseAngle = float(c.radian * RadToDeg);
        cursor.IsBrushPen = true;
        cursor.TouchWidth = float(std::lround(c.axis_l));
        cursor.TouchHeight = float(std::lround(c.axis_s));
        char text[64];
        SetLabel(state->DetectedType, ("Type: " + TBrushPenManager::ObjectTypeToString(c.ObjectType)).c_str());
        std::snprintf(text, sizeof text, "Touch: (%.0f, %.0f)", std::round(c.axis_l), std::round(c.axis_s));
        SetLabel(state->EllipseSize, text);
        // Neither a pressed corner button nor an ignored finger may move the brush.
        if (pen.IsPressingIcon || state->FingerIgnored) return;
        // Sizes are compared in hundredths of a pixel. A long axis below 0.005 rounds to 0 and is
        // caught by the next test, which also keeps the ratio from dividing by zero.
        const long l = std::lround(100 * c.axis_l), s = std::lround(100 * c.axis_s);
        if (l == 0) {
            SetLabel(state->InducedPressure, "(TchSize = 0)");
            return;  // no size: nothing to derive
        }
        // Short over long, so 40 by 10 pixels gives 1000 / 4000 = 0.25.
        const float r = float(s) / float(l);
        // The turn of the stroke's preferred orientation; the section's turn shows blue while it
        // flips the contact.
        auto preferTurn = [&] {
            if (!pen.AnglePreference) return;
            // The stroke's running preference may turn the reported angle. A result that differs
            // from the input is what colours the label.
            const float a = pen.PreferredOrientationSubsequence(cursor.TouchEllipseAngle);
            if (state->Turn) state->Turn->setStyleSheet(a != cursor.TouchEllipseAngle ? "color: blue" : "");
            cursor.TouchEllipseAngle = a;
        };
        // Without a stroke the move is sent with no button, which makes it a hover. It goes out
        // before the angle and pressure are worked out below.
        w.FPointer.CatchAllPointerMove(pen.IsStroking() ? ssLeft : TShiftState{}, client(c), TPointerType::ptPen);
        if (pen.DirectEllipseMode) {
            // The type is checked again here, because the flag from the down covers only a contact
            // that was already a finger at that moment.
            if (pen.FingerMode == TFingerMode::fmNone && c.ObjectType == otFinger) return;
            // The ellipse paints at the fixed pressure; the frame step places it.
            if (pen.IsStroking()) {
                // The sample stands for a tablet pen touching the paper: no hover distance, and
                // the set pressure whatever the contact's size.
                TTablet6DOF sample;
                sample.SetHover(0);
                sample.SetPressure(pen.FixedBrushPressure);
                w.FPointer.SetBrushTablet6DOF(sample, 0, true, true, false);
            }
            preferTurn();
            // Smoothing is the share of the old angle that is kept. At 0 the new angle is used as
            // it is.
            if (pen.Smoothing > 0)
                cursor.TouchEllipseAngle = LerpAngleDeg(cursor.TouchEllipseAngle, state->LastTouchEllipseAngle, pen.Smoothing);
            state->LastTouchEllipseAngle = cursor.TouchEllipseAngle;
            return;
        }
        if (!pen.IsControllingVirtualBrush || !w.Session()) {
            SetLabel(state->InducedPressure, "NOT controlling brush");
            return;
        }
        // Turns the derived tilt into a roll from upright: a tilt of 60 gives a roll of 30, and a
        // tilt of 90 gives 0.
        float roll = 90 - ShowDerivedTilt(*state, r);
        // Within one degree of upright, or when the roll is not a finite number, the pose stays as
        // it is and the label shows the values instead.
        if (std::isfinite(roll) && std::abs(roll) > 1) {
            preferTurn();
            TBrushPose pose = w.Session()->BrushPose();
            if (pen.Smoothing > 0) {
                // Moves the new roll back towards the current pose. With a new roll of 60, a
                // current one of 40 and a smoothing of 0.25 the result is 55.
                roll = roll + (pose.Roll - roll) * pen.Smoothing;
                cursor.TouchEllipseAngle = LerpAngleDeg(cursor.TouchEllipseAngle, state->LastTouchEllipseAngle, pen.Smoothing);
            }
            // The lean is carried by the roll alone. Its direction comes from the cursor's ellipse
            // angle, so a pitch left over from earlier would tilt the brush a second way.
            pose.Pitch = 0;
            pose.Roll = roll;
            w.Session()->SetBrushPose(pose, true);
            std::snprintf(text, sizeof text, "Turn:%.1f\u00b0", double(cursor.TouchEllipseAngle));
            SetLabel(state->Turn, text);
        } else {
            std::snprintf(text, sizeof text, " As:%.1f Tilt: %.2f", double(r), double(roll));
            SetLabel(state->InducedPressure, text);
        }
        if (pen.IsScalingVirtualBrush && pen.IsStroking()) {
            const float factor = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPenBrushScaleFactor);
            // The contact's size, in hundredths and times the factor, becomes a pressure. A size
            // of 50 with a factor of 1 gives 0.5; a product up to 0.1 gives no pressure and one
            // from 0.9 gives full pressure.
            const float p = BrushPenSmoothStep(0.1f, 0.9f, float(c.GetBrushSize()) * 0.01f * factor);
            // Blended with the cursor's pressure: p = 0.8 against 0.4 at a smoothing of 0.5 gives
            // 0.6. The label shows p before the blend.
            const float smoothed = pen.Smoothing > 0 ? p + (cursor.Pressure - p) * pen.Smoothing : p;
            std::snprintf(text, sizeof text, "Pressure: %.2f", double(p));
            SetLabel(state->InducedPressure, text);
            TTablet6DOF sample;
            sample.SetHover(0);
            sample.SetPressure(smoothed);
            w.FPointer.SetBrushTablet6DOF(sample, 0, true, true, false);
        }
        // Reached whether or not the roll was applied, so the next contact blends from the angle
        // shown now. The ellipse mode stores its own before it returns.
        state->LastTouchEllipseAngle = cursor.TouchEllipseAngle;
    };

    pen.OnPointerUp = [&w, &pen, state, client](const TContactData& c, int) {
        ConsoleNote("OnBrushPenUP");
        // The press sent no pointer-down, so no pointer-up follows; only the flag is cleared. The
        // ignored finger below is treated the same way.
        if (pen.IsPressingIcon) {
            pen.IsPressingIcon = false;
            return;
        }
        if (state->FingerIgnored) {
            state->FingerIgnored = false;
            return;
        }
        TSCursor& cursor = w.FSceneCursor;
        cursor.TouchEllipseAngle = float(c.radian * RadToDeg);
        cursor.SetPressure(0);
        // Released: the next frame's input step ends the stroke, as for the mouse.
        w.FPointer.CatchAllPointerUp(TShiftState(ssLeft | ssPen), client(c), TPointerType::ptPen);
        w.ResetIdle();
    };

    // Fingers: the canvas's touch gestures (each finger a 100 x 100 pixel touch).
    auto touch = [&w, &pen](int kind, int x, int y, unsigned id, int count, bool fromFinger) {
        // Touches that are not from a finger are dropped, and so are fingers while multi-touch
        // gestures are not allowed.
        if (!fromFinger || !w.InputManager().Touch.AllowMutiTouchGesture()) return;
        if (pen.DebugMT) {
            // Indexed by kind, which the three bindings below pass as 0, 1 and 2. Keep this order,
            // the tests on kind and those bindings in step.
            static const char* const names[] = {"tmDown", "tmMove", "tmUp"};
            ConsoleNote("WBP Manipulator " + std::to_string(id) + " " + names[kind]);
        }
        const QPoint p = w.Canvas()->mapFromGlobal(QPoint(x, y));
        if (kind == 0) w.FPointer.GLSceneViewerTouchDown(p.x(), p.y(), 100, 100, id, count, false);
        else if (kind == 1) w.FPointer.GLSceneViewerTouchMove(p.x(), p.y(), 100, 100, id, count, false);
        else w.FPointer.GLSceneViewerTouchUp(p.x(), p.y(), 100, 100, id, count, false);
    };
    pen.OnMultiTouchDown = [touch](int x, int y, unsigned id, int n, bool f) { touch(0, x, y, id, n, f); };
    pen.OnMultiTouchMove = [touch](int x, int y, unsigned id, int n, bool f) { touch(1, x, y, id, n, f); };
    pen.OnMultiTouchUp = [touch](int x, int y, unsigned id, int n, bool f) { touch(2, x, y, id, n, f); };
    pen.OnResetManipulation = [&w] { w.FPointer.Manipulator().Reset(); };

    // The big and the small brush keep their own height factors and sizes.
    pen.OnSwitchBrushSize = [&m](int objectType) {
        // Any type other than the small brush counts as the big one.
        const bool small = objectType == otBrushSmall;
        // Copies the size's stored factor into the setting in use. The last observer in this
        // function does the reverse, storing a changed factor under the current size.
        m.SetValue(TSettingId::sFrBarSpinEdit_BrushPenBrushScaleFactor,
                   m.Value(small ? TSettingId::sFrBarSpinEdit_BrushPen_Smoothing_BrushSmall
                                 : TSettingId::sFrBarSpinEdit_BrushPen_Smoothing_BrushBig));
        m.SetValue(TSettingId::sFrameSlider_Brush_Size, small ? 1.0 : 4.0);
    };

    // Every frame counts as the painter's activity; the section's caption shows the counts.
    pen.OnGetInputData = [&w, &pen](const TContacts&, int touchCount) {
        w.ResetIdle();
        // The settings window may not exist yet; the cast of a null pointer gives null, and the
        // caption is then skipped. The idle reset above has already happened by that point.
        auto* settings = dynamic_cast<QWidget*>(w.Commands().Hooks.Settings);
        auto* section = settings ? settings->findChild<TRollUpPanel*>("scExPanel_BrushPen") : nullptr;
        if (!section) return;
        char text[96];
        std::snprintf(text, sizeof text, "Brush Pen [Cntct# %d | Msg# %llu]", touchCount,
                      (unsigned long long)pen.MessageCount());
        section->CaptionButton()->setText(QString::fromUtf8(text));
    };

    // Contacts over the colour panel are the mouse's there: the cursor moves, the left button
    // presses and releases on the widget under it.
    pen.OnCheckOnGUI = [&w](int x, int y) {
        // A missing or hidden panel answers false. Otherwise the panel's whole rectangle counts,
        // with the point given in screen pixels.
        TFrColors* colors = w.Tools().ColorPanel();
        if (!colors || !colors->isVisible()) return false;
        return colors->rect().contains(colors->mapFromGlobal(QPoint(x, y)));
    };
    // Shared by the move and button handlers. The inner pointer clears itself if the pressed
    // widget is destroyed before the release.
    auto pressed = std::make_shared<QPointer<QWidget>>();
    pen.OnGUIMove = [pressed](int x, int y) {
        // Moves the real cursor, because the button handler reads its position from there and not
        // from the contact.
        QCursor::setPos(x, y);
        // While a widget is pressed it receives the moves itself, even outside its bounds, so a
        // drag on a slider or colour field goes on.
        if (QWidget* target = *pressed) {
            const QPointF global(x, y);
            QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
        }
    };
    pen.OnGUIButton = [&w, pressed](bool down) {
        const QPointF global = QCursor::pos();
        // A press goes to the widget under the cursor, a release to the widget that took the
        // press, wherever the cursor is by then.
        QWidget* target = down ? QApplication::widgetAt(QCursor::pos()) : pressed->data();
        TFrColors* colors = w.Tools().ColorPanel();
        // Only the colour panel and its descendants accept a press. Something else lying over the
        // panel gets no event, and nothing is remembered as pressed.
        if (down && (!target || !colors || (target != colors && !colors->isAncestorOf(target)))) return;
        *pressed = down ? target : nullptr;
        if (!target) return;
        // Qt expects the button state as it is after the event, so the release carries no pressed
        // buttons.
        QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, target->mapFromGlobal(global), global,
                      Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };

    // The settings window's "Brush Pen" section.
    auto tuning = [&pen, &m, &w] {
        // Copies the whole group each time, whichever row changed. Nothing here depends on the
        // previous values, so running it again is harmless; a new setting needs a line here and a
        // case in the observer below.
        pen.Smoothing = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPen_Smoothing);
        // The clamp keeps the cast within the enumeration's four values: an index of -1, a combo
        // box without a selection, becomes 0.
        pen.FingerMode = TFingerMode(std::clamp(m.ItemIndex(TSettingId::sComboBox_BrushPen_FingerMode), 0, 3));
        pen.AutoSwitchSmallBrush = m.Checked(TSettingId::sCheckBox_BrushPen_AutoSwitchSmallBrush);
        pen.IsControllingVirtualBrush = m.Checked(TSettingId::sCheckBox_BrushPen_ControllingVirtualBrush);
        pen.IsScalingVirtualBrush = m.Checked(TSettingId::sCheckBox_BrushPen_ScalingVirtualBrush);
        pen.AnglePreference = m.Checked(TSettingId::sCheckBox_BrushPen_AnglePreference);
        pen.UpStateCountThres = m.ItemIndex(TSettingId::sFrBarSpinEdit_BrushPen_UpStateCountThres);
        pen.FlagAutoResetManipluation = m.Checked(TSettingId::sCheckBox_BrushPen_AutoResetManipluation);
        pen.LoggingEnabled = m.Checked(TSettingId::sCheckBox_BrushPenLoggingEnabled);
        pen.DebugMT = m.Checked(TSettingId::sCheckBox_BrushPen_DebugMT);
        pen.DebugTouchDown = m.Checked(TSettingId::sCheckBox_BrushPenTouchDownDebug);
        // The 2-D ellipse.
        pen.DirectEllipseScale = m.ValueF(TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor);
        // The cursor draws its own touch ellipse, so it is given the same scale as the painted
        // one.
        w.FSceneCursor.TouchEllipseScale = pen.DirectEllipseScale;
        pen.DirectEllipseScale_Thin = m.ValueF(TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor_thin);
        pen.EllipseNodeCount = int(std::lround(m.Value(TSettingId::sFrBarSpinEdit_BrsuhPenEllipseNodeCount)));
        pen.TexScale = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPen_TexScale);
        pen.FixedBrushPressure = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPenEllipsePressure);
        pen.MaxPixelScale = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPen_MaxPixelScale);
        pen.MinPixelScale = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPen_MinPixelScale);
        pen.RestrictPixelScale = m.Checked(TSettingId::sCheckBox_BrushPen_RestrictZoom);
        pen.EllipseHeight = m.ValueF(TSettingId::sFrBarSpinEdit_BrushPenEllipseHeight);
        pen.RenderMainMeshTickCount = int(std::lround(m.Value(TSettingId::sFrBarSpinEdit_BrushPen_RenderMainMeshCount)));
        if (w.CanvasScene()) w.CanvasScene()->Node("DGLBrushPenEllipse").SetVisible(m.Checked(TSettingId::sCheckBox_BrushPen_Ellipse_Visualize));
        // The brush's ink: how fast a very-easy wetness level runs dry, and its console lines.
        if (w.Session()) {
            TVeryEasyWetness& ink = w.Session()->Head().VeryEasyWetness;
            ink.SetConsumptionRate(m.ValueF(TSettingId::sFrameSlider_ConsumeRate));
            ink.DebugInkConsumption = m.Checked(TSettingId::sCheckBox_Debug_InkConsumption);
            ink.OnDebugLine = [](const char* line) { ConsoleNote(line); };
        }
    };
    // The sensor's calibration goes to the library (now, or when it is loaded).
    auto sensor = [&pen, &m] {
        pen.SetThresholdBin(m.Value(TSettingId::sscGPNumericEdit_BrushPen_Thres));
        pen.SetRecogRange(m.Value(TSettingId::sscGPNumericEdit_BrushPenObjRecogMin),
                          m.Value(TSettingId::sscGPNumericEdit_BrushPenObjRecogMax));
        pen.SetShift(m.ValueF(TSettingId::sscGPNumericEdit_BrushPenSensorShiftX),
                     m.ValueF(TSettingId::sscGPNumericEdit_BrushPenSensorShiftY));
        pen.UpdateMappingScale(m.ValueF(TSettingId::sscGPNumericEdit_MappingScaleX),
                               m.ValueF(TSettingId::sscGPNumericEdit_MappingScaleY));
        // Limited to 0 before the conversion to unsigned, where -1 would turn into an enormous
        // age.
        pen.SetMinAgeToSend(std::uint64_t(std::max(0, m.IntValue(TSettingId::sscGPNumericEdit_MinAgeToSend))));
    };
    auto load = [&pen] {
        // Repeated calls are cheap once the library is loaded. After a failure the next call tries
        // again, which is how a library added later is picked up when the switch is turned on.
        if (pen.Libloaded()) return true;
        if (!pen.LoadLib(BrushPenLibraryFolder())) return false;
        pen.SwitchToBrushBig();
        pen.Init();
        return true;
    };
    // The mesh mode: the 2-D ellipse paints the contact's ellipse as the main tuft's footprint;
    // the 3-D mesh lets the contact steer the simulated brush. Only with the library there.
    auto meshMode = [&pen, &m, &w] {
        if (!pen.Libloaded() || !w.Session()) return;
        // Entry 0 of the combo box is the 2-D ellipse, and any other entry is the 3-D mesh.
        const bool direct = m.ItemIndex(TSettingId::sComboBox_BrushPenMeshMode) == 0;
        TTuftSurface& surface = w.Session()->Head().MainTuft().Surface;
        surface.SetRecreateFlag();
        pen.DirectEllipseMode = direct;
        surface.SetDirectEllipseMode(direct);
        // Must follow the assignment of the mode above, because the zoom limits installed earlier
        // read that mode when they are asked.
        if (direct && pen.Enabled()) w.View().RestrictZoom();
        // The 2-D ellipse's page is the developer's, and only in that mode.
        if (auto* settings = dynamic_cast<QWidget*>(w.Commands().Hooks.Settings))
            if (QWidget* page = settings->findChild<QWidget*>("TabSheet_BrushPen_2DEllipse"))
                page->setEnabled(direct && m.ItemIndex(TSettingId::sComboBox_User_Mode) >= 3);
    };
    // On: loaded (now, if the library came since the start), enabled and started, in the 2-D
    // ellipse mode; a missing or broken library turns the switch back off, with the reason when
    // the painter turned it. Off: stopped, and the brush is the simulated one again.
    auto enable = [&pen, &m, &w, state, load, meshMode] {
        const bool want = m.Checked(TSettingId::sscGPToggleSwitch_BrushPen_Enabled);
        if (want) load();
        pen.SetEnabled(want);
        // Read back instead of trusting want, since the pen may refuse to be enabled, for example
        // without its library. From here on the actual state decides.
        const bool on = pen.Enabled();
        if (w.CanvasScene()) w.CanvasScene()->Node("DCBrushPen").SetVisible(on);
        // The link stripes serve the simulated brush: off while the pen paints (on a change of
        // the pen's state only, so a start without the pen keeps the painter's choice).
        if (on != state->WasOn) m.SetChecked(TSettingId::sCheckBox_LinkStripe_Enabled, !on);
        if (on) {
            pen.Start();
            SetLabel(state->Version, ("DLL version " + pen.DLLVersionString).c_str());
        } else {
            pen.Stop();
            w.FSceneCursor.IsBrushPen = false;
            w.FSceneCursor.BrushPenPresent = false;
            w.FSceneCursor.TouchEllipseVisible = false;
            SetLabel(state->Version, "DLL version:");
            // Only when the pen was really on. A start without the pen leaves the brush's pose
            // alone.
            if (state->WasOn && w.Session()) {
                // The simulated brush stands upright again.
                TBrushPose pose = w.Session()->BrushPose();
                pose.Pitch = pose.Roll = pose.Turn = 0;
                w.Session()->SetBrushPose(pose, false);
            }
            if (want) {
                // Once the observer below is subscribed, this change leads back into this closure
                // with want false. That run ends in the off branch without coming here again, so
                // it does not loop.
                m.SetChecked(TSettingId::sscGPToggleSwitch_BrushPen_Enabled, false);
                // False while binding, so a missing library at the start brings up no message box.
                if (state->FromUser)
                    ShowErrorDialog(Translate("Error Notice").c_str(),
                                    QString::fromStdString(pen.BrushPenDLLPresent
                                                               ? "The brush pen's library could not be used: see the console."
                                                               : std::string("Brush pen library not found: ") +
                                                                     TBrushPenManager::LibraryName),
                                    false);
            }
        }
        // Only on the change from off to on, so a later call does not undo the painter's own
        // toggle of the ellipse.
        if (on && !state->WasOn) w.FSceneCursor.TouchEllipseVisible = true;
        state->WasOn = on;
        if (pen.Libloaded()) {
            // The pen's state picks the mode: the ellipse when on, the mesh when off. The mode is
            // then applied by a direct call, as no observer is subscribed yet on the first run.
            m.SetItemIndex(TSettingId::sComboBox_BrushPenMeshMode, on ? 0 : 1);
            meshMode();
        }
    };
    // The first run, in order: the calibration is handed over, the library is loaded, the tuning
    // is copied, and the switch is applied with all of that in place.
    sensor();
    load();
    tuning();
    enable();
    pen.SetAllowIdleState(m.Checked(TSettingId::sCheckBox_BrushPen_AllowIdleState));
    state->FromUser = true;
    // The 2-D ellipse's texture scale follows the view's zoom while "Auto" is ticked.
    auto autoTexScale = [&m, &w] {
        if (!m.Checked(TSettingId::sCheckBox_BrushPen_Auto_TexScale)) return;
        // The row's own limits bound the computed scale, and the result is clamped again in double
        // so that rounding through float cannot leave the range.
        const TSettingInfo& row = SettingInfo(TSettingId::sFrBarSpinEdit_BrushPen_TexScale);
        m.SetValue(TSettingId::sFrBarSpinEdit_BrushPen_TexScale,
                   std::clamp(double(TBrushPenManager::GetTexScale(w.GetPixelScaling(), float(row.Min), float(row.Max))),
                              row.Min, row.Max));
    };
    // Subscribed after the first run, so the changes made there do not come back through here. The
    // closures are captured by copy, as the local ones end with this function.
    w.FSettingsObservers.push_back(m.Subscribe([tuning, enable, sensor, meshMode, autoTexScale, &w, &pen, &m](TSettingId id, double) {
        switch (id) {
        case TSettingId::sscGPToggleSwitch_BrushPen_Enabled: enable(); break;
        case TSettingId::sComboBox_BrushPenMeshMode:
        case TSettingId::sComboBox_User_Mode: meshMode(); break;
        case TSettingId::sCheckBox_BrushPen_Auto_TexScale:
        case TSettingId::sCheckBox_BrushPen_Auto_Pressure: autoTexScale(); break;
        case TSettingId::sCheckBox_BrushPen_AllowIdleState: pen.SetAllowIdleState(m.Checked(id)); break;
        case TSettingId::sFrBarSpinEdit_BrushPen_MaxPixelScale:
        case TSettingId::sFrBarSpinEdit_BrushPen_MinPixelScale:
            // The new limits must reach the manager first; restricting the zoom before that would
            // still use the old ones.
            tuning();
            if (pen.Enabled() && pen.DirectEllipseMode) w.View().RestrictZoom();
            break;
        case TSettingId::sCheckBox_BrushPenTouchDownDebug:
        case TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor:
        case TSettingId::sFrBarSpinEdit_BrsuhPen_2DEllipse_SizeFactor_thin:
        case TSettingId::sFrBarSpinEdit_BrsuhPenEllipseNodeCount:
        case TSettingId::sFrBarSpinEdit_BrushPen_TexScale:
        case TSettingId::sFrBarSpinEdit_BrushPenEllipsePressure:
        case TSettingId::sFrBarSpinEdit_BrushPenEllipseHeight:
        case TSettingId::sFrBarSpinEdit_BrushPen_RenderMainMeshCount:
        case TSettingId::sCheckBox_BrushPen_RestrictZoom:
        case TSettingId::sCheckBox_BrushPen_Ellipse_Visualize:
        case TSettingId::sFrameSlider_ConsumeRate:
        case TSettingId::sCheckBox_Debug_InkConsumption:
        case TSettingId::sFrBarSpinEdit_BrushPen_Smoothing:
        case TSettingId::sComboBox_BrushPen_FingerMode:
        case TSettingId::sCheckBox_BrushPen_AutoSwitchSmallBrush:
        case TSettingId::sCheckBox_BrushPen_ControllingVirtualBrush:
        case TSettingId::sCheckBox_BrushPen_ScalingVirtualBrush:
        case TSettingId::sCheckBox_BrushPen_AnglePreference:
        case TSettingId::sFrBarSpinEdit_BrushPen_UpStateCountThres:
        case TSettingId::sCheckBox_BrushPen_AutoResetManipluation:
        case TSettingId::sCheckBox_BrushPenLoggingEnabled:
        case TSettingId::sCheckBox_BrushPen_DebugMT: tuning(); break;
        case TSettingId::sscGPNumericEdit_BrushPen_Thres:
        case TSettingId::sscGPNumericEdit_BrushPenObjRecogMin:
        case TSettingId::sscGPNumericEdit_BrushPenObjRecogMax:
        case TSettingId::sscGPNumericEdit_BrushPenSensorShiftX:
        case TSettingId::sscGPNumericEdit_BrushPenSensorShiftY:
        case TSettingId::sscGPNumericEdit_MappingScaleX:
        case TSettingId::sscGPNumericEdit_MappingScaleY:
        case TSettingId::sscGPNumericEdit_MinAgeToSend: sensor(); break;
        // The brush scale factor has no case here: the move handler reads it from the settings at
        // each contact, and the second observer below stores it per brush size.
        default: break;
        }
    }));
    // "Read sensor values": what the library holds now, in the section's console; the Debug
    // page's buttons.
    if (auto* settings = dynamic_cast<QWidget*>(w.Commands().Hooks.Settings))
        if (auto* section = settings->findChild<TRollUpPanel*>("scExPanel_BrushPen")) {
            // Finds a page by its object name. A page that is missing, or whose layout is not a
            // vertical box, falls back to the section's own layout, so the controls still appear.
            auto pageLayout = [section](const char* name) {
                QWidget* page = section->findChild<QWidget*>(name);
                auto* layout = page ? qobject_cast<QVBoxLayout*>(page->layout()) : nullptr;
                return std::make_pair(page ? page : section->Content(), layout ? layout : section->ContentLayout());
            };
            // Before the page's closing stretch.
            auto add = [](std::pair<QWidget*, QVBoxLayout*> at, QWidget* w) {
                // With four items of which the last is a stretch, the widget goes in at index 3;
                // without a stretch it is appended at 4. The test for n > 0 keeps an empty layout
                // from being asked for item -1.
                const int n = at.second->count();
                const bool stretch = n > 0 && at.second->itemAt(n - 1)->spacerItem();
                at.second->insertWidget(stretch ? n - 1 : n, w);
            };
            const auto sensorPage = pageLayout("TabSheet_BrushPen_Sensor");
            auto* read = new QPushButton(QString::fromStdString(Translate("Read sensor values")), sensorPage.first);
            read->setObjectName("Button_BrushPen_GetThreshold");
            auto* console = new QPlainTextEdit(sensorPage.first);
            console->setObjectName("Memo_BrushPenConsole");
            console->setReadOnly(true);
            // Room for five lines of text, plus 12 pixels for the frame and margins.
            console->setFixedHeight(console->fontMetrics().lineSpacing() * 5 + 12);
            add(sensorPage, read);
            add(sensorPage, console);
            // The console is the connection's context, so Qt disconnects the handler when the
            // console is destroyed and the captured pointer is not used after that.
            QObject::connect(read, &QPushButton::clicked, console, [&pen, console] {
                char line[128];
                console->clear();
                std::snprintf(line, sizeof line, "Threshold %.0f", pen.GetThresholdBin());
                console->appendPlainText(line);
                console->appendPlainText(QString::fromStdString("Mapping " + pen.MappingMatrixAsString()));
                console->appendPlainText(QString::fromStdString("Recog Range " + pen.ObjectRecognitionInputRangeAsString()));
                std::snprintf(line, sizeof line, "Min Age To Send %llu", (unsigned long long)pen.GetMinAgeToSend());
                console->appendPlainText(line);
            });
            const auto debugPage = pageLayout("TabSheet_BrushPen_Debug");
            // Each button is both the sender and the context of its connection, so the stored
            // action goes away with the button.
            auto button = [&](const char* name, const char* caption, std::function<void()> act) {
                auto* b = new QPushButton(QString::fromStdString(Translate(caption)), debugPage.first);
                b->setObjectName(name);
                add(debugPage, b);
                QObject::connect(b, &QPushButton::clicked, b, std::move(act));
            };
            button("Button_BrushPen_StartDLL", "Start", [&pen] { pen.Start(); });
            button("Button_BrushPen_StopDLL", "Stop", [&pen] { pen.Stop(); });
            button("Button_ResetManipulator", "Reset Manipulator", [&w] { w.FPointer.Manipulator().Reset(); });
            button("Button_Toggle_Ellipse", "Toggle Ellipse",
                   [&w] { w.FSceneCursor.TouchEllipseVisible = !w.FSceneCursor.TouchEllipseVisible; });

            // The main page: the library's version, and the set-up for showing the pen.
            const auto mainPage = pageLayout("TabSheet_BrushPen_Main");
            auto label = [](QWidget* parent, const char* name, const char* text) {
                auto* l = new QLabel(QString::fromStdString(Translate(text)), parent);
                l->setObjectName(name);
                return l;
            };
            // The switch was already applied above, when this label did not exist, so the text is
            // taken from the pen's present state. The temporary string lives until the call ends,
            // long enough for the label to copy it.
            state->Version = label(mainPage.first, "Label_BrushPen_DLL_Version",
                                   pen.Enabled() ? ("DLL version " + pen.DLLVersionString).c_str() : "DLL version:");
            add(mainPage, state->Version);
            auto* demo = new QPushButton(QString::fromStdString(Translate("Demo Ready")), mainPage.first);
            demo->setObjectName("Button_BrushPenDemoReady");
            add(mainPage, demo);
            QObject::connect(demo, &QPushButton::clicked, demo, [&w, &m] {
                // The pen's own contact shows the brush: the brush details go to "None".
                m.SetItemIndex(TSettingId::sComboBox_BrushDetails, 0);
                w.FSceneCursor.TouchEllipseVisible = false;
                m.SetValue(TSettingId::sFrameImageSlider_Brush_Stiffness, 1.0);
                // The colour panel shows its brush-pen page.
                if (TFrColors* colors = w.Tools().ColorPanel()) colors->SetWacomSimplePaintingMode(true);
            });

            // The 3-D mesh page: what the contact's shape gives the brush.
            const auto meshPage = pageLayout("TabSheet_BrushPen_3DMesh");
            auto* reset = new QPushButton(QString::fromStdString(Translate("Reset Angles")), meshPage.first);
            reset->setObjectName("Button_BrushPen_ResetAngles");
            add(meshPage, reset);
            auto* derived = new QGroupBox(QString::fromStdString(Translate("Derived values")), meshPage.first);
            derived->setObjectName("_BrushPen_DerivedValues");
            auto* derivedLayout = new QVBoxLayout(derived);
            // From here on the handlers' writes reach these labels; before, they were dropped.
            state->DetectedType = label(derived, "Label_BrushPen_DetectedType", "Type: ");
            state->EllipseSize = label(derived, "Label_BrushPen_EllipseSize", "Touch: ");
            state->DerivedTilt = label(derived, "Label_BrushPen_DerivedTilt", "Tilt:");
            state->Turn = label(derived, "Label_BrushPen_Turn", "Turn:");
            state->InducedPressure = label(derived, "Label_BrushPen_InducedPressure", "Pressue: ");
            for (QLabel* l : {state->DetectedType.data(), state->EllipseSize.data(), state->DerivedTilt.data(),
                              state->Turn.data(), state->InducedPressure.data()})
                derivedLayout->addWidget(l);
            add(meshPage, derived);
            QObject::connect(reset, &QPushButton::clicked, reset, [&w, state] {
                if (w.Session()) {
                    TBrushPose pose = w.Session()->BrushPose();
                    // Sets the same upright pose as switching the pen off does.
                    pose.Pitch = pose.Roll = pose.Turn = 0;
                    w.Session()->SetBrushPose(pose, false);
                }
                char text[48];
                // Upright reads as 90 because the roll is 90 minus the tilt, and the reset roll is
                // 0.
                std::snprintf(text, sizeof text, "Tilt: %.1f\u00b0", 90.0);
                SetLabel(state->DerivedTilt, text);
            });
        }
    // The brush scale factor is the selected brush size's own.
    w.FSettingsObservers.push_back(m.Subscribe([&pen, &m](TSettingId id, double value) {
        // Without automatic switching the two stored factors are left alone. The row written here
        // is another setting, so the change it causes ends at this test and does not loop.
        if (id != TSettingId::sFrBarSpinEdit_BrushPenBrushScaleFactor || !pen.AutoSwitchSmallBrush) return;
        m.SetValue(pen.SmallBrushMode ? TSettingId::sFrBarSpinEdit_BrushPen_Smoothing_BrushSmall
                                      : TSettingId::sFrBarSpinEdit_BrushPen_Smoothing_BrushBig,
                   value);
    }));
}

// True while the contact's ellipse stands in for the brush on the canvas. For the time the manager
// asks for the main mesh, after a down for instance, the tufts are shown even in the ellipse mode.
bool TFormMain::TuftsHiddenByBrushPen() const
{
    // Must come first: the input manager is only asked for once the pointer's input is ready.
    if (!FPointer.InputReady()) return false;
    const TBrushPenManager& pen = FPointer.InputManager().BrushPen;
    return pen.Enabled() && pen.DirectEllipseMode && !pen.ShouldRenderMainMesh();
}

} // namespace quillora
