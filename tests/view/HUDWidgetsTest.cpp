// Heads-up widgets without a display: icon presses (once per press, also held; a disabled icon
// shakes and comes back to its place), the bar's layout rows and the hint clamp, which icons may
// keep a stroke from starting, double presses, the list menu, the brush fader, brush-hint texts,
// continuous flow, the display snap-down, drag steps, the geometric aid and the inspector's rows.
#include "view/HUDScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quillora {
namespace {

// A font of 10-pixel characters (metrics only).
void FixedFont(TGLBitmapFont& f)
{
    std::map<char32_t, TGLBitmapFont::TGlyph> g;
    // Code 32 is included, so a space is 10 px wide as well and any text is 10 px times its number
    // of characters.
    for (char32_t c = 32; c < 127; ++c) g[c] = {0, 0, 10, 24, 10};
    f.SetMetrics(g, 24);
}

// The full icon set of the window, in its order, each counting its presses.
struct TFullSet {
    // The icon handlers hold a pointer to this object, so a TFullSet must stay where it was built
    // and must not be copied or moved.
    THUDScene Hud;
    // Reading an absent name through operator[] adds it with a count of 0, which matters where a
    // test looks at the size of the map.
    std::map<std::string, int> Presses;
    TFullSet()
    {
        // The font comes before the icons because SetText measures the text with it.
        FixedFont(Hud.GLWinFont());
        // The order is part of the layout: within a group icons are placed one after another, so
        // Redo is the lowest of the middle group and Brush the highest.
        const std::pair<const char*, THUDIconAlignment> icons[] = {
            {"IconOpen", THUDIconAlignment::iaTopLeft},         {"IconSave", THUDIconAlignment::iaTopLeft},
            {"IconClear", THUDIconAlignment::iaBottomLeft},     {"IconViewReset", THUDIconAlignment::iaBottomLeft},
            {"IconDry", THUDIconAlignment::iaBottomLeft},       {"IconRedo", THUDIconAlignment::iaAutoHandSide},
            {"IconUndo", THUDIconAlignment::iaAutoHandSide},    {"IconEraser", THUDIconAlignment::iaAutoHandSide},
            {"IconBrush", THUDIconAlignment::iaAutoHandSide}};
        for (auto [name, align] : icons) {
            // The name is copied into a string that the handler then holds by value, because the
            // handler runs long after this loop has ended.
            std::string n = name;
            THUDIcon& i = Hud.IconManager.AddIcon(n, Hud.MLIcons(), [this, n](THUDIcon&) { ++Presses[n]; }, align);
            i.SetText(n);
        }
    }
    // The result of FindIcon is dereferenced at once, so the name must be one from the list above.
    THUDIcon& Icon(const char* n) { return *Hud.IconManager.FindIcon(n); }
    // The icon's position is read at the time of the call, so a cursor made after a new layout
    // follows the icon. The last false means that the press does not come from touch.
    THUDCursor At(const char* n, bool pressed) { return {glm::vec2(Icon(n).Position), pressed, false}; }
};

TEST(HUDIcons, HeldPressRunsOnceAndANewPressRunsAgain)
{
    TFullSet s;
    s.Hud.IconManager.OnWindowResize(800, 700);
    // Ten frames with the button down are one press. The icon runs on the first of them and then
    // waits for a frame with the button up.
    for (int frame = 0; frame < 10; ++frame) s.Hud.IconManager.ProcessInteraction(s.At("IconUndo", true));
    EXPECT_EQ(s.Presses["IconUndo"], 1);
    EXPECT_TRUE(s.Hud.IconManager.GotInput());
    s.Hud.IconManager.ProcessInteraction(s.At("IconUndo", false));
    s.Hud.IconManager.ProcessInteraction(s.At("IconUndo", true));
    EXPECT_EQ(s.Presses["IconUndo"], 2);
    // This must stay ahead of the first read of Presses["IconSave"], which would add a second
    // entry to the map.
    EXPECT_EQ(s.Presses.size(), 1u) << "no other icon ran";
    // A touch that reports a press fires each time.
    for (int i = 0; i < 3; ++i) s.Hud.IconManager.ProcessInteraction({glm::vec2(s.Icon("IconSave").Position), true, true});
    EXPECT_EQ(s.Presses["IconSave"], 3);
}

TEST(HUDIcons, CommandThatThrowsClearsTheReentryGuard)
{
    TFullSet s;
    s.Hud.IconManager.OnWindowResize(800, 700);
    int runs = 0;
    // This handler replaces the counting one, and its exception is expected to pass through
    // ProcessInteraction to the caller.
    s.Icon("IconOpen").OnPressed = [&](THUDIcon&) {
        ++runs;
        throw std::runtime_error("failed");
    };
    EXPECT_THROW(s.Hud.IconManager.ProcessInteraction(s.At("IconOpen", true)), std::runtime_error);
    // A held press would not run again in any case, so the release is needed before the second
    // press can show that the guard was cleared.
    s.Hud.IconManager.ProcessInteraction(s.At("IconOpen", false));
    EXPECT_THROW(s.Hud.IconManager.ProcessInteraction(s.At("IconOpen", true)), std::runtime_error);
    EXPECT_EQ(runs, 2);
}

TEST(HUDIcons, DisabledIconShakesAThirdOfASecondAndReturnsToItsPlace)
{
    TFullSet s;
    s.Hud.IconManager.OnWindowResize(800, 700);
    THUDIcon& redo = s.Icon("IconRedo");
    redo.SetEnabled(false);
    // The position is kept for an exact comparison at the end: the icon must return to the stored
    // value and not merely close to it, as adding and subtracting offsets might leave it.
    const float x = redo.Position.x;
    // Advance takes the time step and the current time. Setting the clock to 5.0 before the press
    // makes the shake start there.
    s.Hud.Advance(0.0, 5.0);
    EXPECT_FALSE(s.Hud.IconManager.ProcessInteraction(s.At("IconRedo", true)));
    EXPECT_EQ(s.Presses["IconRedo"], 0);
    EXPECT_TRUE(redo.Rattling());
    EXPECT_FLOAT_EQ(redo.Shade(), 0.5f);
    EXPECT_FLOAT_EQ(redo.Alpha(), 0.2f);
    bool moved = false;
    // The ticks end at about 5.32, just before 5.333, so the icon still shakes after the loop. The
    // tick at 5.34 is 0.34 s after the press and ends it.
    for (double t = 5.02; t < 5.33; t += 0.02) {
        s.Hud.Advance(0.02, t);
        // Any tick with another x is enough, since the shake may pass through the resting place at
        // a single moment.
        moved = moved || redo.Position.x != x;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(redo.Rattling()) << "still shaking before a third of a second";
    s.Hud.Advance(0.02, 5.34);
    EXPECT_FALSE(redo.Rattling());
    EXPECT_EQ(redo.Position.x, x);
}

struct TLayoutRow {
    const char* Name;
    int Height;
    bool Left;
    bool ResetView, Settle, SwitchBrush;
};
std::ostream& operator<<(std::ostream& os, const TLayoutRow& r) { return os << r.Name; }
// The heights bracket the points where icons give way. Brush goes between 532 and 520, ViewReset
// between 600 and 532, and Dry between 700 and 600. Both sides are tried at 600 and 520 so that
// the hand side cannot change this.
const TLayoutRow LayoutRows[] = {
    {"Left600", 600, true, true, false, true},    {"Right600", 600, false, true, false, true},
    {"Left520", 520, true, false, false, false},  {"Right520", 520, false, false, false, false},
    {"Left700", 700, true, true, true, true},     {"Left532", 532, true, false, false, true},
};
class HUDIconLayout : public ::testing::TestWithParam<TLayoutRow> {};

TEST_P(HUDIconLayout, RowsOfThePart)
{
    const TLayoutRow& r = GetParam();
    TFullSet s;
    // The side is chosen before the resize, so the one layout that follows already uses it.
    s.Hud.IconManager.SetIconsOnLeft(r.Left);
    s.Hud.IconManager.OnWindowResize(800, r.Height);
    EXPECT_EQ(s.Icon("IconViewReset").Visible(), r.ResetView);
    EXPECT_EQ(s.Icon("IconDry").Visible(), r.Settle);
    EXPECT_EQ(s.Icon("IconBrush").Visible(), r.SwitchBrush);
    const float x = r.Left ? 42.0f : 800.0f - 42.0f;
    // Hidden icons are checked too. At height 520 ViewReset and Brush are not visible, yet the
    // layout still gives them a place.
    for (const char* n : {"IconOpen", "IconSave", "IconClear", "IconViewReset", "IconRedo", "IconBrush"})
        EXPECT_FLOAT_EQ(s.Icon(n).Position.x, x) << n;
    EXPECT_FLOAT_EQ(s.Icon("IconOpen").Position.y, 42.0f);
    // Neighbours are 64 px apart, the width of an icon, so the second from the top is at 42 + 64 =
    // 106. The bottom group counts upwards from the lower edge in the same way.
    EXPECT_FLOAT_EQ(s.Icon("IconSave").Position.y, 106.0f);
    EXPECT_FLOAT_EQ(s.Icon("IconClear").Position.y, float(r.Height) - 42.0f);
    EXPECT_FLOAT_EQ(s.Icon("IconViewReset").Position.y, float(r.Height) - 106.0f);
    // The middle group is centred on half the height, its first icon the lowest.
    EXPECT_FLOAT_EQ(s.Icon("IconRedo").Position.y, float(r.Height) / 2 + 96.0f);
    // Four icons 64 px apart lie at +96, +32, -32 and -96 around the middle. At height 600 Redo is
    // at 396 and Brush at 204.
    EXPECT_FLOAT_EQ(s.Icon("IconBrush").Position.y, float(r.Height) / 2 - 96.0f);
}
INSTANTIATE_TEST_SUITE_P(Rows, HUDIconLayout, ::testing::ValuesIn(LayoutRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(HUDIcons, HintNearAnEdgeIsClamped)
{
    TFullSet s;
    s.Hud.IconManager.OnWindowResize(800, 700);
    THUDIcon& eraser = s.Icon("IconEraser");
    eraser.SetText("Switch Eraser");  // 13 characters: 130 pixels
    ASSERT_EQ(eraser.HUDWidth, 130);
    s.Hud.IconManager.UpdateLabelPosition({790, 300});
    // This sets the x that the hint uses, while the y of 300 from UpdateLabelPosition gives 300 -
    // 26 = 274.
    s.Hud.GLBrushLabel().Position.x = 790;
    // Half the text is 65 px, so a centre at 790 would end at 855. It is moved to 735, where the
    // text ends exactly at the window's edge; unlike the left side, the right has no 10 px margin.
    EXPECT_EQ(s.Hud.IconManager.HintPosition(eraser, 800), glm::vec2(800 - 65, 274));
    s.Hud.GLBrushLabel().Position.x = 3;
    // The left limit is the 10 px margin plus half the text: 10 + 65 = 75.
    EXPECT_EQ(s.Hud.IconManager.HintPosition(eraser, 800).x, 75.0f) << "never starts less than 10 px from the left";
    s.Hud.GLBrushLabel().Position.x = 400;
    EXPECT_EQ(s.Hud.IconManager.HintPosition(eraser, 800).x, 400.0f);
}

struct TBlockRow {
    const char* Name;
    bool DisplayNone, TempDisabled, AutoHidden, Blocks;
};
std::ostream& operator<<(std::ostream& os, const TBlockRow& r) { return os << r.Name; }
// Each hidden row uses a different way of hiding and leaves the other two off, so a way that
// stopped working would fail its own row.
const TBlockRow BlockRows[] = {
    {"Shown", false, false, false, true},
    {"DisplayNone", true, false, false, false},
    {"TemporarilyDisabled", false, true, false, false},
    {"AutoHidden", false, false, true, false},
};
class HUDIconBlocksStroke : public ::testing::TestWithParam<TBlockRow> {};

TEST_P(HUDIconBlocksStroke, OnlyShownIconsBlock)
{
    const TBlockRow& r = GetParam();
    TFullSet s;
    // At 600 the layout hides IconDry for lack of room, as the layout rows above show, and at 700
    // it is visible.
    s.Hud.IconManager.OnWindowResize(800, r.AutoHidden ? 600 : 700);
    s.Hud.IconManager.SetEnabled(!r.DisplayNone);
    s.Hud.IconManager.SetTempDisabled(r.TempDisabled);
    const glm::vec2 settle(s.Icon("IconDry").Position);
    EXPECT_EQ(s.Hud.IconManager.IsCursorOnShownIcon(settle), r.Blocks);
    // This question goes by position alone, so it stays true for a hidden icon. The code that
    // decides whether a stroke may start needs IsCursorOnShownIcon.
    EXPECT_TRUE(s.Hud.IconManager.IsCursorOnAnyIcon(settle)) << "the place itself is an icon's";
    s.Hud.IconManager.ProcessInteraction({settle, true, false});
    EXPECT_EQ(s.Presses["IconDry"], r.Blocks ? 1 : 0) << "hidden icons run nothing";
}
INSTANTIATE_TEST_SUITE_P(Rows, HUDIconBlocksStroke, ::testing::ValuesIn(BlockRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(HUDIcons, DPIScaleResizesAndRelaysOut)
{
    TFullSet s;
    s.Hud.IconManager.OnWindowResize(800, 1400);
    s.Hud.IconManager.SetDPIScale(2.0f);
    // Sizes and margins double together: the width goes from 64 to 128 and the first centre from
    // 42 to 84, without another call to OnWindowResize.
    EXPECT_FLOAT_EQ(s.Icon("IconOpen").Width, 128.0f);
    EXPECT_FLOAT_EQ(s.Icon("IconOpen").Position.x, 84.0f);
    EXPECT_TRUE(s.Icon("IconDry").Visible()) << "1400 > 670 x 2";
    EXPECT_FALSE(s.Icon("IconOpen").CursorOnRect({84 + 64, 84})) << "the edge is outside (strict)";
}

// ---------------------------------------------------------------- double presser

TEST(DoublePresser, SecondTrueDoesNotExtendTheWindow)
{
    TDoublePresser p;
    p.SetJustPressed(true);
    p.Advance(1.0);
    p.SetJustPressed(true);
    EXPECT_TRUE(p.JustPressed());
    // The total is 1.6 s since the first press but 0.6 s since the second. Had the second call
    // restarted the window, it would still be open here.
    p.Advance(0.6);
    EXPECT_FALSE(p.JustPressed()) << "1.6 s after the first press";
}

struct TTapRow {
    const char* Name;
    bool TwoFingerUp, Cancel;
    int SingleTaps;
};
std::ostream& operator<<(std::ostream& os, const TTapRow& r) { return os << r.Name; }
// A single tap needs the two fingers lifted and no cancel. The middle row lifts them but is
// cancelled, as a double tap would do, and the last never lifts them.
const TTapRow TapRows[] = {{"LoneTwoFingerTap", true, false, 1},
                           {"DoubleTap", true, true, 0},
                           {"StillDown", false, false, 0}};
class DoublePresserTaps : public ::testing::TestWithParam<TTapRow> {};

TEST_P(DoublePresserTaps, SingleTapAfterTheWindow)
{
    TDoublePresser p;
    int taps = 0;
    p.OnSingleTap = [&](TDoublePresser&) { ++taps; };
    p.SetJustPressed(true);
    p.CancelSingleTap = GetParam().Cancel;
    p.SetTwoFingerJustUp(GetParam().TwoFingerUp);
    // At 1.4 s a second tap could still arrive, so nothing may be reported yet. The window closes
    // somewhere before 1.6 s, and the tap is reported then.
    p.Advance(1.4);
    EXPECT_EQ(taps, 0);
    p.Advance(0.2);
    EXPECT_EQ(taps, GetParam().SingleTaps);
    EXPECT_FALSE(p.JustPressed());
}
INSTANTIATE_TEST_SUITE_P(Rows, DoublePresserTaps, ::testing::ValuesIn(TapRows),
                         [](const auto& i) { return std::string(i.param.Name); });

// ---------------------------------------------------------------- list menu

TEST(HUDMenu, SelectionWheelAndDefault)
{
    THUDScene hud;
    FixedFont(hud.GLWinFont16());
    EXPECT_FALSE(hud.MMBMenu.Visible());
    // This default holds until InitMenus, which sets the menu's own. That is why -1 selects item 4
    // further down and not 3.
    hud.MMBMenu.DefaultSelected = 3;
    EXPECT_EQ(hud.MMBMenu.Selected(), 3) << "before Init the default";
    hud.MMBMenu.SetVisible(true);
    EXPECT_FALSE(hud.MMBMenu.Visible()) << "nothing before Init";
    hud.InitMenus(1.0f);
    EXPECT_FALSE(hud.MMBMenu.Visible());
    EXPECT_EQ(hud.MMBMenu.Caption(hud.MMBMenu.Selected()), "Zoom");
    EXPECT_EQ(hud.DialMenu.Caption(hud.DialMenu.Selected()), "Wetness");
    // The selection is moved off the default first, otherwise selecting -1 would change nothing
    // that the test could see.
    hud.MMBMenu.SetSelected(1);
    hud.MMBMenu.SetSelected(-1);
    EXPECT_EQ(hud.MMBMenu.Selected(), 4) << "-1 selects the default";

    std::vector<std::tuple<int, int, bool>> events;
    // The position is left out of the record; what counts is the delta, the item and the alt flag.
    hud.MMBMenu.OnWheelRotateEvent = [&](int delta, glm::ivec2, int item, bool alt) { events.emplace_back(delta, item, alt); };
    // The menu is hidden here, so the wheel acts on the selected item: 120 arrives as -120
    // together with item 4, and the selection stays.
    hud.MMBMenu.OnWheelRotate(120, {5, 5}, true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], std::make_tuple(-120, 4, true)) << "hidden: the item with the negated delta";
    hud.MMBMenu.SetVisible(true);
    // With the menu shown the same wheel moves the selection from 4 to 5. The deltas -120 and 0
    // then bring it to 4 and to 3, and no event is sent.
    hud.MMBMenu.OnWheelRotate(120, {5, 5}, false);
    EXPECT_EQ(hud.MMBMenu.Selected(), 5);
    hud.MMBMenu.OnWheelRotate(-120, {5, 5}, false);
    hud.MMBMenu.OnWheelRotate(0, {5, 5}, false);
    EXPECT_EQ(hud.MMBMenu.Selected(), 3) << "a delta of 0 or less selects the previous item";
    EXPECT_EQ(events.size(), 1u) << "shown: only the selection moves";
    // Disabling closes a menu that is open; it does not wait for SetVisible(false).
    hud.MMBMenu.SetEnabled(false);
    EXPECT_FALSE(hud.MMBMenu.Visible());
}

TEST(HUDMenu, BoxAndPointerSelection)
{
    THUDScene hud;
    // The font's metrics are set before InitMenus because the box is sized by the widest caption.
    FixedFont(hud.GLWinFont16());
    hud.InitMenus(1.0f);
    hud.MMBMenu.OnParentResize(800, 600);
    hud.MMBMenu.SetVisible(true);
    // Widest caption "Undo / Redo" and "Scratchiness": 12 characters, 120 px, plus 2 x 32.
    EXPECT_FLOAT_EQ(hud.MMBMenu.BoxRight() - hud.MMBMenu.BoxLeft(), 184.0f);
    EXPECT_FLOAT_EQ((hud.MMBMenu.BoxLeft() + hud.MMBMenu.BoxRight()) / 2, 400.0f);
    // The box runs from 400 - 92 = 308, a whole number, so the cast gives exactly the edge, and a
    // point on the edge counts as outside.
    EXPECT_FALSE(hud.MMBMenu.PosInsideMenuRect(int(hud.MMBMenu.BoxLeft()), 200)) << "strict";
    // The first caption's line lies below the margin and the title.
    const int firstLine = int(hud.MMBMenu.BoxTop()) + 32 + 48 + 16 + 12;
    hud.MMBMenu.OnMouseMove(400, firstLine);
    EXPECT_EQ(hud.MMBMenu.Selected(), 0);
    // Captions are 40 px apart, so two lines further down is item 2.
    hud.MMBMenu.OnMouseMove(400, firstLine + 2 * 40);
    EXPECT_EQ(hud.MMBMenu.Selected(), 2);
    // Doubling the scale doubles the two 32 px margins to 128 px in total, while the text keeps
    // its 120 px because the font is unchanged: 248 px.
    hud.MMBMenu.SetDPI(2.0f);
    EXPECT_FLOAT_EQ(hud.MMBMenu.BoxRight() - hud.MMBMenu.BoxLeft(), 120.0f + 128.0f);
}

// ---------------------------------------------------------------- fader

class Fader : public ::testing::Test {
protected:
    TGLObjectFader F;
    std::vector<float> Alphas;
    int Idles = 0;
    void SetUp() override
    {
        // Alphas gets one entry for each time the alpha is set, so its length counts fade steps as
        // well as showing their values.
        F.OnSetAlpha = [this](TGLObjectFader& f) { Alphas.push_back(f.Alpha()); };
        F.OnObjectIdle = [this] { ++Idles; };
    }
    void Ticks(int n)
    {
        // These tests count one fade step for one advance of 0.061 s, so n ticks stand for n
        // steps.
        for (int i = 0; i < n; ++i) F.Advance(0.061);
    }
};

TEST_F(Fader, RestingFadesOutAndMovingFadesInInFourSteps)
{
    F.SetObjectIsIdle(true);
    // The idle event comes at once, when the object is reported idle, and not when the fade
    // starts.
    EXPECT_EQ(Idles, 1);
    // Nothing may happen at 2.9 s. The next advance brings the total to 3.01 s, just past the
    // wait.
    F.Advance(2.9);
    EXPECT_TRUE(Alphas.empty());
    F.Advance(0.11);  // 3 s: the fade starts
    Ticks(4);
    ASSERT_EQ(Alphas.size(), 4u);
    EXPECT_NEAR(Alphas[0], 0.7f, 1e-6);
    EXPECT_NEAR(Alphas[1], 0.4f, 1e-6);
    EXPECT_NEAR(Alphas[2], 0.1f, 1e-6);
    // A step takes 0.3 away, and the fourth would lead from 0.1 to -0.2. It has to stop at exactly
    // 0.
    EXPECT_EQ(Alphas[3], 0.0f);
    EXPECT_TRUE(F.IsHiddenNotForced());
    EXPECT_EQ(F.FadeState(), TGLObjectFadeState::fsNone);
    // Clearing the list lets the way back be counted alone. Five ticks are given but four entries
    // expected, so the last tick must find the fade finished.
    Alphas.clear();
    F.SetObjectIsIdle(false);
    Ticks(5);
    ASSERT_EQ(Alphas.size(), 4u) << "four steps back in, then the step timer stops";
    EXPECT_EQ(Alphas.back(), 1.0f);
}

TEST_F(Fader, ForceHiddenStaysHiddenAndClearingShowsAtOnce)
{
    F.SetForceHidden(true);
    EXPECT_EQ(F.Alpha(), 0.0f);
    // Ending on not idle would normally fade the object in, so the six ticks have a reason to
    // change the alpha and must still leave it at 0.
    F.SetObjectIsIdle(false);
    F.SetObjectIsIdle(true);
    F.SetObjectIsIdle(false);
    Ticks(6);
    EXPECT_EQ(F.Alpha(), 0.0f);
    F.SetAlpha(0.8f);
    EXPECT_EQ(F.Alpha(), 0.0f);
    F.SetForceHidden(false);
    // The alpha jumps straight to 1. The 0.8 asked for while hidden is not kept for later, and no
    // ticks are needed.
    EXPECT_EQ(F.Alpha(), 1.0f);
    EXPECT_FALSE(F.IsHidden());
}

TEST_F(Fader, DisablingWhileFadedShowsAndStops)
{
    F.SetObjectIsIdle(true);
    // Exactly 3.0 s is enough to start the fade; the limit itself belongs to it.
    F.Advance(3.0);
    Ticks(4);
    ASSERT_EQ(F.Alpha(), 0.0f);
    F.SetEnabled(false);
    // The full alpha is back without any tick, so an object caught in the faded state cannot stay
    // invisible once nothing advances its fade.
    EXPECT_EQ(F.Alpha(), 1.0f);
    EXPECT_EQ(F.FadeState(), TGLObjectFadeState::fsNone);
    F.SetObjectIsIdle(true);
    F.Advance(4.0);
    Ticks(4);
    EXPECT_EQ(F.Alpha(), 1.0f) << "a disabled fader ignores idleness";
}

TEST_F(Fader, TouchFadesOutAndHoldsIdleForTwoSeconds)
{
    // Touch starts the fade at once, without the three seconds that an idle object waits.
    F.SetTouchInput(true);
    Ticks(4);
    EXPECT_EQ(F.Alpha(), 0.0f);
    F.SetObjectIsIdle(false);
    EXPECT_TRUE(F.ObjectIsIdle()) << "touch input keeps it idle";
    // The four ticks have already used 0.244 s, so this advance passes the two seconds and touch
    // input ends.
    F.Advance(2.0);
    EXPECT_FALSE(F.TouchInput());
    // The earlier report of movement was dropped while touch held the object idle, so it has to be
    // given again before the fade in can start.
    F.SetObjectIsIdle(false);
    Ticks(4);
    EXPECT_EQ(F.Alpha(), 1.0f);
}

// ---------------------------------------------------------------- brush hint

struct THintRow {
    const char* Name;
    float Wetness;
    bool Easy;
    const char* Text;
};
std::ostream& operator<<(std::ostream& os, const THintRow& r) { return os << r.Name; }
// A plain wetness is a fraction shown as a percentage, 0.45 as "45%". With easy levels it is the
// level itself, and 3.2 is shown as "3".
const THintRow HintRows[] = {{"Percent", 0.45f, false, "45%"}, {"EasyLevel", 3.2f, true, "3"}};
class BrushHintTexts : public ::testing::TestWithParam<THintRow> {};

TEST_P(BrushHintTexts, WetnessBesideTheWaterDrop)
{
    THUDScene hud;
    // The mode is set before the hint is shown, because the text is made in ShowLoadingHint.
    hud.BrushHint.UseEasyWetnessLevels = GetParam().Easy;
    hud.BrushHint.ShowLoadingHint(GetParam().Wetness);
    EXPECT_EQ(hud.GLLoadingLabel().Text, GetParam().Text);
    EXPECT_EQ(hud.GLBrushLabel().Text, "") << "the label above the brush is empty meanwhile";
    EXPECT_TRUE(hud.BrushHint.LoadingIndicator.Visible);
    EXPECT_TRUE(hud.Node("DCBrushHint").Visible());
    // A colour hint arriving together with the loading window is not shown, and the indicator goes.
    hud.BrushHint.ShowBrushHint("Hue", false, true, false);
    EXPECT_EQ(hud.GLBrushLabel().Text, "");
    // The colour hint ends the loading display even though its own text is not shown, so both
    // labels are empty afterwards.
    EXPECT_FALSE(hud.BrushHint.LoadingIndicator.Visible);
    EXPECT_EQ(hud.GLLoadingLabel().Text, "");
    // Three seconds after the last hint is the limit itself, and the node must already be hidden
    // there.
    hud.Advance(3.0, 3.0);
    EXPECT_FALSE(hud.Node("DCBrushHint").Visible()) << "the hint hides 3 s later";
}
INSTANTIATE_TEST_SUITE_P(Rows, BrushHintTexts, ::testing::ValuesIn(HintRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(BrushHint, EyeDropperHoldsTheHintHigherAndHidesTheDrop)
{
    THUDScene hud;
    hud.BrushHint.UpdatePosition({100, 300}, {100, 320}, 600);
    const glm::vec3 before = hud.GLBrushLabel().Position;
    // The label's y is measured from the opposite edge to the given point, so 320 becomes 600 -
    // 320 = 280. Taking off 20 and 26 leaves 234.
    EXPECT_EQ(before, glm::vec3(100, 600 - 320 - 20 - 26, 0));
    hud.BrushHint.SetShowForEyeDropper(true);
    // The new offsets apply from the next UpdatePosition, so the same points are given again. The
    // label moves 10 to the right and 90 further, to y = 144.
    hud.BrushHint.UpdatePosition({100, 300}, {100, 320}, 600);
    EXPECT_EQ(hud.GLBrushLabel().Position, glm::vec3(110, 600 - 320 - 20 - 50 - 26 - 40, 0));
    EXPECT_FALSE(hud.BrushHint.LoadingIndicator.ShowWater());
    hud.Advance(10.0, 10.0);
    EXPECT_TRUE(hud.Node("DCBrushHint").Visible()) << "no time-out while the eye dropper shows it";
}

TEST(TouchModifier, EdgeDoesNotPress)
{
    THUDScene hud;
    hud.TouchModifier.SetEnabled(true);
    hud.Node("HUDTouchModifier").Position = {100, 100, 0};
    // The sprite is centred on 100 and reaches 32 to each side, so 132 is exactly the edge and
    // stays outside, while 131 is inside.
    hud.TouchModifier.OnTouchDown(132, 100);
    EXPECT_FALSE(hud.TouchModifier.IsPressed());
    hud.TouchModifier.OnTouchDown(131, 100);
    EXPECT_TRUE(hud.TouchModifier.IsPressed());
    // The cast requires this node to be a TGLHUDSprite, which carries the colour. While pressed,
    // it is drawn at alpha 0.2.
    EXPECT_FLOAT_EQ(static_cast<TGLHUDSprite&>(hud.Node("HUDTouchModifier")).Colour().a, 0.2f);
    hud.TouchModifier.OnTouchMove(140, 120);
    // The centre goes to the finger itself, although the touch began 31 px beside it.
    EXPECT_EQ(hud.Node("HUDTouchModifier").Position, glm::vec3(140, 120, 0));
}

// ---------------------------------------------------------------- quick stroke and snap-down

struct TFlowRow {
    const char* Name;
    float Speed;
    int Period;
};
std::ostream& operator<<(std::ostream& os, const TFlowRow& r) { return os << r.Name; }
const TFlowRow FlowRows[] = {{"Resting", 0.0f, 5}, {"Fast", 0.1f, 50}, {"Faster", 0.5f, 50}, {"Half", 0.05f, 28}};
class ContinuousFlow : public ::testing::TestWithParam<TFlowRow> {};

TEST_P(ContinuousFlow, TogglesEveryPeriodOfWetFrames)
{
    TQuickStrokeMode q;
    q.SetContinuousFlow(true);
    std::vector<int> toggles;
    int frame = 0;
    int refreshes = 0;
    q.RenderScreenCacheNow = [&] { ++refreshes; };
    for (frame = 1; frame <= 3 * GetParam().Period; ++frame) {
        // Comparing the counter before and after the step finds the exact frame of a toggle.
        const int before = q.ToggleCount;
        q.ContinuousFlowStep(GetParam().Speed, true);
        if (q.ToggleCount != before) toggles.push_back(frame);
        // RefreshStep follows the flow step in each frame, as a toggle asks for a refresh that is
        // carried out here. Three toggles must give three refreshes.
        q.RefreshStep();
    }
    EXPECT_EQ(toggles, (std::vector<int>{GetParam().Period, 2 * GetParam().Period, 3 * GetParam().Period}));
    EXPECT_EQ(refreshes, 3);
    const int frames = q.FrameCount;
    q.ContinuousFlowStep(GetParam().Speed, false);
    EXPECT_EQ(q.FrameCount, frames) << "a dry stroke never advances the counter";
}
INSTANTIATE_TEST_SUITE_P(Rows, ContinuousFlow, ::testing::ValuesIn(FlowRows),
                         [](const auto& i) { return std::string(i.param.Name); });

struct TSnapRow {
    const char* Name;
    bool Dialog, Quiet;
    float Scale;
    bool Snaps;
};
std::ostream& operator<<(std::ostream& os, const TSnapRow& r) { return os << r.Name; }
// A scale of 9.9 snaps and 10.0 does not, so the limit itself is outside. The other two rows use a
// scale of 1 so that recent input or the dialog alone must prevent it.
const TSnapRow SnapRows[] = {{"IdleLowZoom", false, true, 9.9f, true},
                             {"SceneScale10", false, true, 10.0f, false},
                             {"RecentInput", false, false, 1.0f, false},
                             {"DialogPause", true, true, 1.0f, false}};
class SnapDown : public ::testing::TestWithParam<TSnapRow> {};

TEST_P(SnapDown, SnapsOnlyWhenIdleAtLowZoom)
{
    TAADisplaySnapDown s;
    int caches = 0;
    s.UpdateAllCache = [&] { ++caches; };
    s.SetEnabled(true);
    s.TimerTick(GetParam().Dialog, GetParam().Quiet, GetParam().Scale);
    EXPECT_EQ(s.IsSnapped(), GetParam().Snaps);
    // The caches are rebuilt once on snapping, and a tick that does not snap must leave them
    // alone.
    EXPECT_EQ(caches, GetParam().Snaps ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Rows, SnapDown, ::testing::ValuesIn(SnapRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST(SnapDown, StatesAndSwitchingOff)
{
    TAADisplaySnapDown s;
    std::vector<std::string> debug;
    s.DebugMsg = [&](const std::string& m) { debug.push_back(m); };
    s.SetEnabled(true);
    // One quiet tick is enough to snap, which is state 2. WakeUp moves on to 3, and UnSnap returns
    // to 0.
    s.TimerTick(false, true, 1.0f);
    EXPECT_EQ(s.State(), 2);
    s.WakeUp();
    EXPECT_EQ(s.State(), 3);
    s.UnSnap();
    EXPECT_EQ(s.State(), 0);
    s.TimerTick(false, true, 1.0f);
    s.SetEnabled(false);
    EXPECT_FALSE(s.IsSnapped()) << "switching off un-snaps at once";
    s.SetEnabled(true);
    EXPECT_FALSE(s.IsSnapped()) << "switching on waits for the next idle second";
    // There is one message for each snap and one for each un-snap. WakeUp and switching on add
    // none, and the texts are compared with their mixed capitals as they stand.
    EXPECT_EQ(debug, (std::vector<std::string>{"FSnappedForAADisplay = TRUE", "FSnappedForAADisplay = False",
                                               "FSnappedForAADisplay = TRUE", "FSnappedForAADisplay = False"}));
}

TEST(QuickStroke, PreloadOnlyWhenSwitchedOnWithTheWindowReady)
{
    TQuickStrokeMode q;
    int preloads = 0, buffers = 0;
    bool ready = false;
    q.WindowInitialized = [&] { return ready; };
    q.OnPreloadShaders = [&] { ++preloads; };
    // The sum goes up for on and down for off, so it shows both how often and in which direction
    // the event came.
    q.OnExtraBufferEnabled = [&](bool on) { buffers += on ? 1 : -1; };
    q.SetEnabled(true);
    EXPECT_EQ(preloads, 0);
    q.SetEnabled(false);
    ready = true;
    q.SetEnabled(true);
    // Switching on while already on must not preload again, but the buffer event still comes: +1,
    // -1, +1, +1 gives the 2 below.
    q.SetEnabled(true);
    EXPECT_EQ(preloads, 1);
    EXPECT_EQ(buffers, 2);
}

// ---------------------------------------------------------------- drag adjusters

TEST(UIDragger, EasyWetnessLevelEvery15PixelsAtDPI1)
{
    TUIDragger d;
    d.Init(1.0f);
    std::vector<int> levels;
    int moved = 0;
    d.Host.EasyWetnessLevels = [] { return true; };
    // The handler notes how far the pointer had moved when the level came, with the sign telling
    // more from less. It reads the loop's own variable, so it sees the current distance.
    d.Host.WetnessStep = [&](bool more) { levels.push_back(more ? moved : -moved); };
    d.UIOnMouseDown(100, 500, TUIDraggerID::dIDWetness);
    // Fifty moves of one pixel upwards are 50 / 15 = 3.3 levels, so three whole ones are expected
    // and the rest is carried along.
    for (moved = 1; moved <= 50; ++moved) d.UIOnMouseMove(100, 500 - moved);
    ASSERT_EQ(levels.size(), 3u);
    // 15 px make 0.1 of drag; the level comes once the step passes it (by rounding at 15 or 16).
    int last = 0;
    for (int at : levels) {
        EXPECT_GE(at - last, 15);
        EXPECT_LE(at - last, 16);
        last = at;
    }
    // With moved at -1 a step down records +1 and a step up would record -1, so the last entry
    // tells the direction.
    moved = -1;
    d.UIOnMouseMove(100, 500 - 50 + 20);
    EXPECT_EQ(levels.back(), 1) << "a drag down removes one";
}

TEST(UIDragger, ContinuousWetnessAndMisuse)
{
    // Without easy levels the wetness follows every movement, up wetter and down drier.
    TUIDragger d;
    d.Init(2.0f);  // 300 px make one unit of drag
    std::vector<float> moves;
    d.Host.EasyWetnessLevels = [] { return false; };
    d.Host.AdjustWetness = [&](float dy) { moves.push_back(dy); };
    d.Host.WetnessStep = [&](bool) { ADD_FAILURE() << "a level step without easy levels"; };
    d.UIOnMouseDown(0, 600, TUIDraggerID::dIDWetness);
    // From 600 up to 570 is 30 / 300 = 0.1. The next move is measured from 570 and not from the
    // press: 60 px down gives -0.2.
    d.UIOnMouseMove(0, 570);
    d.UIOnMouseMove(0, 630);
    d.UIOnMouseUp();
    d.UIOnMouseMove(0, 0);
    ASSERT_EQ(moves.size(), 2u) << "a move after the release counted";
    EXPECT_NEAR(moves[0], 0.1f, 1e-6);
    EXPECT_NEAR(moves[1], -0.2f, 1e-6);
    EXPECT_THROW(d.SetDPIScale(0), std::invalid_argument);
    // A press is accepted without Init, but the first move needs the drag length that Init sets up
    // and throws a logic_error without it.
    TUIDragger never;
    never.UIOnMouseDown(0, 0, TUIDraggerID::dIDWetness);
    EXPECT_THROW(never.UIOnMouseMove(0, 20), std::logic_error) << "Call Init()";
}

TEST(TiltGravity, DeadZoneAndLevel)
{
    TTiltGravityInput t;
    t.DeadZoneSize = 1.0f;
    EXPECT_EQ(t.ReadGravity(20, 20, 0), glm::vec2(0, 0));
    EXPECT_TRUE(t.InDeadZone);
    // The quarter turn takes the pull from x to y, and a reading of 100 becomes 0.1.
    const glm::vec2 g = t.ReadGravity(100, 0, float(M_PI / 2));
    EXPECT_NEAR(g.x, 0.0f, 1e-6);
    EXPECT_NEAR(g.y, 0.1f, 1e-6);
    EXPECT_FALSE(t.InDeadZone);
    t.Smoothing = true;
    // By the same ratio 1000 would be 1.0 unsmoothed, and the first smoothed reading gives 0.2.
    EXPECT_NEAR(t.ReadGravity(1000, 0, 0).x, 0.2f, 1e-6);
    // The reading after Level repeats the first smoothed value, so nothing of the earlier one is
    // carried over.
    t.Level();
    EXPECT_NEAR(t.ReadGravity(1000, 0, 0).x, 0.2f, 1e-6) << "levelling restarts the smoothing";
}

// ---------------------------------------------------------------- geometric aid

TEST(GeometricAid, ProjectionAndTurning)
{
    TGeometricAid a;
    a.Enabled = true;
    a.Resize(800, 600);
    // The sides 800 and 600 give a diagonal of exactly 1000, and the centre is at (400, 300).
    EXPECT_FLOAT_EQ(a.Diagonal, 1000.0f);
    // Moving without a press takes the anchor along to (100, 100). The press then holds it there
    // while the radius is drawn.
    a.PointerMove({100, 100}, false, false);
    a.PointerDown({100, 100});
    a.PointerMove({200, 150}, false, true);
    EXPECT_EQ(a.Anchor, glm::vec2(100, 100)) << "the anchor stays while a radius is recorded";
    // The ruler is still level, so the pointer at (200, 150) falls straight onto the line through
    // the anchor, at y = 100.
    EXPECT_EQ(a.Projection, glm::vec2(200, 100));
    // The release comes first, since a held press would keep the anchor from moving to the centre.
    a.PointerUp();
    a.PointerMove({500, 200}, true, true);  // Ctrl + Shift: the ruler points from the centre
    EXPECT_EQ(a.Anchor, glm::vec2(400, 300));
    // The pointer is 100 right of and 100 above the centre, which counts as +45 degrees although y
    // grows downwards. It lies on the ruler itself, so its projection is the same point.
    EXPECT_NEAR(a.Angle, float(M_PI / 4), 1e-6);
    EXPECT_NEAR(a.Projection.x, 500, 1e-3);
    EXPECT_NEAR(a.Projection.y, 200, 1e-3);
}

TEST(GeometricAid, DrawnPieces)
{
    TGeometricAid a;
    a.Enabled = true;
    a.Resize(800, 600);
    auto p = a.Pieces({500, 300}, false, false, false, false);
    ASSERT_EQ(p.size(), 2u) << "ruler and the circle through the mouse";
    EXPECT_TRUE(p[0].Style.Dashed);
    EXPECT_FLOAT_EQ(p[0].Style.Color.a, 0.2f);
    EXPECT_EQ(p[0].Style.WidthPx, 4.0f);
    EXPECT_EQ(p[0].Style.Factor, 2);
    EXPECT_EQ(p[0].Style.Pattern, 0x00FF);
    // The press at (400, 400) is 100 px from the centre at (400, 300), and this is the radius
    // drawn at the end of the test.
    a.PointerDown({400, 400});
    p = a.Pieces({500, 300}, false, true, false, true);
    ASSERT_EQ(p.size(), 5u) << "ruler and four radial guides";
    EXPECT_FALSE(p[0].Style.Dashed) << "active with a recorded radius: solid";
    EXPECT_FLOAT_EQ(p[0].Style.Color.a, 0.4f);
    p = a.Pieces({500, 300}, false, false, true, false);
    ASSERT_EQ(p.size(), 2u) << "ruler and the recorded radius";
    // The pointer passed in is at (500, 300), which happens to be 100 px from the centre as well,
    // so what separates this from the circle through the mouse is the flag and not the distance.
    EXPECT_NEAR(glm::distance(p[1].Points[0], a.Center), 100.0f, 1e-3);
}

TEST(TextureVis, NegativeCountLaysOutLastFirst)
{
    std::vector<TTextureVisTexture> t;
    for (int i = 0; i < 5; ++i) t.push_back({"M" + std::to_string(i), 256, 128});
    // The count of -5 puts M4 first, at the given row of -3. Each further plane is one unit on, so
    // M0 ends at -3 + 4 = 1.
    const auto planes = TTextureVis::LayoutRow("MLPaintMap2", t, 1, -3, -5, "", false, true, 2, 2);
    ASSERT_EQ(planes.size(), 5u);
    EXPECT_EQ(planes[0].TexName, "M4 (256 x 128)");
    EXPECT_EQ(planes[4].TexName, "M0 (256 x 128)");
    EXPECT_FLOAT_EQ(planes[0].Y, -3.0f);
    EXPECT_FLOAT_EQ(planes[4].Y, 1.0f);
    EXPECT_FLOAT_EQ(planes[0].X, -1.0f) << "columns count leftwards";
    // 256 x 128 is twice as wide as high, so in a template of 2 x 2 the width is the limit and the
    // height follows as 1.
    EXPECT_FLOAT_EQ(planes[0].Width, 2.0f) << "limited to the template's width";
    EXPECT_FLOAT_EQ(planes[0].Height, 1.0f);
}

// A rebuild: rows stacked after each other, the undo planes always renewed, the texture
// planes only when asked for or when the cache option changed.
TEST(TextureVis, RebuildStacksRowsAndRenewsOnlyWhatIsAsked)
{
    auto source = [](const char* lib, int n, float column, float row, bool after) {
        TTextureVisSource s;
        s.LibName = lib;
        // The texture pointer stays null because names, sizes and places are what is checked here.
        for (int i = 0; i < n; ++i) s.Textures.push_back({lib + std::to_string(i), 64, 64, nullptr});
        s.Column = column;
        s.Row = row;
        // A source with this flag starts where the one before it ended, whatever its own row says.
        s.AfterPrevious = after;
        return s;
    };
    TTextureVis vis;
    const std::vector<TTextureVisSource> rows{source("A", 3, 0, 0, false), source("B", 2, 0, 0, true),
                                              source("C", 1, 1, -3, false)};
    std::vector<TTextureVisSource> undo{source("U", 2, 1, 5, false)};
    EXPECT_TRUE(vis.ReCreateDebugPlanes(rows, undo, true)) << "the first rebuild is a full one";
    ASSERT_EQ(vis.Planes().size(), 6u);
    // A has three planes at rows 0, 1 and 2, so plane 3 is B's first and lies at 3, although B was
    // given row 0.
    EXPECT_FLOAT_EQ(vis.Planes()[3].Y, 3.0f) << "B starts where A ended";
    EXPECT_EQ(vis.Planes()[3].LibName, "B");
    EXPECT_FLOAT_EQ(vis.Planes()[5].X, -1.0f);
    EXPECT_FLOAT_EQ(vis.Planes()[5].Y, -3.0f);
    EXPECT_EQ(vis.UndoPlanes().size(), 2u);
    EXPECT_FALSE(vis.TemplateVisible());
    // Undo planes only: the texture planes stay as they were.
    undo.push_back(source("R", 1, 10, 5, false));
    // An empty list of texture rows must not clear the planes: without a full rebuild it is not
    // used, and the six from before remain.
    EXPECT_FALSE(vis.ReCreateDebugPlanes({}, undo, true));
    EXPECT_EQ(vis.Planes().size(), 6u);
    // The undo planes are built anew from both sources, 2 + 1 = 3. Adding to the old ones would
    // give 5.
    EXPECT_EQ(vis.UndoPlanes().size(), 3u);
    // A changed cache option makes it a full rebuild.
    vis.CacheUseVisShader = true;
    EXPECT_TRUE(vis.ReCreateDebugPlanes({source("D", 1, 0, 0, false)}, undo, true));
    // A full rebuild replaces the six earlier planes with the single one of D.
    EXPECT_EQ(vis.Planes().size(), 1u);
}

} // namespace
} // namespace quillora
