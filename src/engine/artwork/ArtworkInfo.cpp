/*
 * Keeps the artwork-wide settings consistent and turns them, together with the dimensions and the
 * layer list, into INI text and back. Setters bring derived values and the second copy of the
 * render mode up to date first and call a change handler, where they have one, afterwards. Both
 * readers fill a copy of the caller's content and return it, so a refused file throws with the
 * caller's value unchanged. The version number, read first by each, decides in the INI reader
 * which keys count. The writer and that reader meet only through key names, so a key must change
 * in both.
 */
#include "engine/artwork/ArtworkInfo.h"

#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/TextEncoding.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

namespace quillora {

TRenderMode MakeRenderMode(TAlphaMode a, TPaperTexMode t, TPaperColorMode c) { return {a, t, c}; }

// The flag picks between full texture and none; mark-only texture can be had only through
// MakeRenderMode.
TRenderMode MakeRenderModeTexFlag(TAlphaMode a, bool noPaperTex, TPaperColorMode c)
{
    return {a, noPaperTex ? TPaperTexMode::ptNoPaperTex : TPaperTexMode::ptFullPaperTex, c};
}

TRenderMode MakeOutputRenderMode(TAlphaMode a, bool paperLeftOut)
{
    if (paperLeftOut) return {a, TPaperTexMode::ptNoPaperTex, TPaperColorMode::pcNoColor};
    return {a, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcFullColor};
}

void TGranulationParam::SetUserGranulation(float x)
{
    UserGranulation = x;
    Recompute();
}

void TGranulationParam::SetTexBias(float x)
{
    TexBias = x;
    Recompute();
}

// Both derived fields come from UserGranulation alone, so a direct write to that field leaves them
// stale until a setter runs.
void TGranulationParam::Recompute()
{
    MarkTexDeg = UserGranulation;
    // The floor of 0.01 holds Pale_Mod at 0.495 for a granulation up to 0.505; above that it falls
    // in a straight line, to 0.25 at 0.75 and 0 at 1.
    Pale_Mod = float(0.5 - 0.5 * std::max(0.01, 2.0 * (double(UserGranulation) - 0.5)));
}

// The floor stands first in std::max on purpose to keep: a NaN argument compares false and gives
// 1e-6 too.
void TGranulationParam::SetBlank_Mod(float blank_mod) { Blank_Mod = std::max(1e-6f, blank_mod); }

// NotBlank is worked out only here, so the colour has to be changed through this method and not by
// writing BaseColorRaw. Alpha is forced to 1, which lets GetBaseColorVector use alpha 0 as the
// sign of a hidden colour.
void TBaseColor::SetBaseColor(TColor color)
{
    BaseColorRaw = ColorToVector4f(color);
    BaseColorRaw.w = 1.0f;
    NotBlank = BaseColorRaw.x < 1.0f || BaseColorRaw.y < 1.0f || BaseColorRaw.z < 1.0f;
}

// Relies on this struct's own copy of the render mode, which TArtworkInfo's mode setters write
// along with theirs. Tint-only and no-colour modes hide the colour without touching the user's
// choice.
bool TBaseColor::Shows() const
{
    return BaseColorEnabled && NotBlank &&
           (RenderMode.PaperColorMode == TPaperColorMode::pcFullColor ||
            RenderMode.PaperColorMode == TPaperColorMode::pcBaseColorOnly);
}

TVector4f TBaseColor::GetBaseColorVector() const { return Shows() ? BaseColorRaw : TVector4f{1.0f, 1.0f, 1.0f, 0.0f}; }

TColor TBaseColor::GetBaseColor() const { return Vector4fToColor(GetBaseColorVector()); }

// A hidden colour becomes transparent white only in an export with an alpha mode. On screen, or in
// an export without alpha, the ground has to be opaque, so it is solid white.
TVector4f TBaseColor::GetBaseColorForFinalComp(bool isExport) const
{
    if (Shows()) return BaseColorRaw;
    if (isExport && RenderMode.AlphaMode != TAlphaMode::amNoAlpha) return {1.0f, 1.0f, 1.0f, 0.0f};
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

// The names are string literals, so the pointer stays valid for the whole run; a value outside the
// enumeration gives "None".
const char* TQuarterModeMan::ModeName(TQuarterMode m)
{
    switch (m) {
    case TQuarterMode::qmFlips: return "Flips";
    case TQuarterMode::qmRotate90: return "Rotate 90";
    case TQuarterMode::qmRotate90Flips: return "Rotate 90 Flip";
    }
    return "None";
}

bool TQuarterModeMan::QuaterModeRequireSquare() const
{
    return FQuarterMode == TQuarterMode::qmRotate90 || FQuarterMode == TQuarterMode::qmRotate90Flips;
}

// Fills the corner transforms first, from the quarter alone, and then the rotation terms from the
// mode. LS is written only for qmRotate90Flips, so a record used again keeps its earlier LS in the
// other modes.
void TQuarterModeMan::GetParam(TQuarter q, TQuarterParam& p) const
{
    // Each vector maps x to x * scale + offset, and y likewise. A leaves both alone, B mirrors x,
    // C mirrors y and D mirrors both; with B, x = 0.25 becomes 0.75.
    const TVector4f A{1, 0, 1, 0}, B{-1, 1, 1, 0}, C{1, 0, -1, 1}, D{-1, 1, -1, 1};
    // E mirrors y and F mirrors x, each about 0.75 instead of 0.5 because the offset is 1.5: 0.5
    // becomes 1.0.
    const TVector4f E{1, 0, -1, 1.5f}, F{-1, 1.5f, 1, 0};
    using enum TQuarter;
    // The painted quarter gets the identity A, its neighbour across the vertical axis B, the one
    // across the horizontal axis C and the opposite one D.
    switch (q) {
    case qtTopRight: p.TL = B; p.TR = A; p.BL = D; p.BR = C; break;
    case qtBottomRight: p.TL = D; p.TR = C; p.BL = B; p.BR = A; break;
    case qtTopLeft: p.TL = A; p.TR = B; p.BL = C; p.BR = D; break;
    case qtBottomLeft: p.TL = C; p.TR = D; p.BL = A; p.BR = B; break;
    case qtUndefined: break;
    }
    // Quarters on one diagonal rotate the other way round from those on the other.
    const bool diagonalA = q == qtTopRight || q == qtBottomLeft;
    switch (FQuarterMode) {
    case TQuarterMode::qmFlips: p.Transpose = {0, 0, 0, 0}; break;
    case TQuarterMode::qmRotate90:
    case TQuarterMode::qmRotate90Flips: {
        if (q == qtUndefined) break;
        // The size of the Transpose terms also tells the two rotating modes apart: 1 for plain
        // rotation, 2 for rotation with flips.
        const float k = FQuarterMode == TQuarterMode::qmRotate90 ? 1.0f : 2.0f;
        p.Transpose = diagonalA ? TVector4f{k, 0, 0, k} : TVector4f{0, k, k, 0};
        if (FQuarterMode == TQuarterMode::qmRotate90Flips) p.LS = diagonalA ? F : E;
        break;
    }
    }
}

// Starts from a zeroed record, so with no current quarter the result is all zeros in every mode.
TQuarterParam TQuarterModeMan::GetParam() const
{
    TQuarterParam p;
    GetParam(FCurrentQuarter, p);
    return p;
}

// Setting the mode already in force does nothing: no question about the paper and no handler call.
// The field is stored before ApplyQuarterMode because that method reads it for both the square
// test and the mode's name.
void TQuarterModeMan::SetQuarterMode(TQuarterMode m)
{
    if (m == FQuarterMode) return;
    FQuarterMode = m;
    ApplyQuarterMode();
    if (OnQuarterModeChange) OnQuarterModeChange();
}

// Switching off also forgets the current quarter. Switching on does not run ApplyQuarterMode, so
// it never asks about square paper by itself.
void TQuarterModeMan::SetEnabled(bool b)
{
    FEnabled = b;
    if (!b) SetCurrentQuarter(TQuarter::qtUndefined);
}

// Does nothing while quarter mode is off. The question about square paper needs a mode that
// rotates by 90 degrees, AutoSetSquarePaper and a size handler; if the user declines, the mode
// still stays selected and idle mode is still reset.
void TQuarterModeMan::ApplyQuarterMode()
{
    if (!FEnabled) return;
    if (QuaterModeRequireSquare() && AutoSetSquarePaper && OnGetPaperSize) {
        int w = 0, h = 0;
        bool raw = false;
        OnGetPaperSize(w, h, raw);
        if (w != h) {
            // The longer side is used, so the paper would grow and not be cropped. The number is
            // shown in the panels' unit: 1920 x 1080 gives 1920 with raw pixels, or 1920 / 64 = 30
            // tiles.
            int s = std::max(w, h);
            if (!raw) s /= 64;
            char text[160];
            std::snprintf(text, sizeof text, "The Quarter Mode %s requires square paper. Do you want to make paper %d x %d?",
                          GetModeName(), s, s);
            if (OnConfirmSquarePaper && OnConfirmSquarePaper(text) && OnMakeSquare) OnMakeSquare();
        }
    }
    if (OnResetIdle) OnResetIdle();
}

// TBaseColor alone starts disabled; an artwork starts with it enabled, though nothing shows until
// a colour other than white is set.
TArtworkInfo::TArtworkInfo() { BaseColor.BaseColorEnabled = true; }

// Both copies of the mode are written before the handler runs, so a handler that asks BaseColor
// already gets an answer for the new mode.
void TArtworkInfo::SetAlphaMode(TAlphaMode a)
{
    RenderMode_.AlphaMode = a;
    BaseColor.RenderMode.AlphaMode = a;
    if (OnAlphaModeChange) OnAlphaModeChange();
}

void TArtworkInfo::SetPaperTexMode(TPaperTexMode t)
{
    RenderMode_.PaperTexMode = t;
    BaseColor.RenderMode.PaperTexMode = t;
    // Without paper texture GetMarkTexDeg gives 0, while the user's granulation is kept and
    // returns with the texture.
    GranulationParam.SetDisabled(t == TPaperTexMode::ptNoPaperTex);
}

// Replaces all three parts in both copies at once. Unlike SetAlphaMode it calls no handler, and so
// neither do TempApplyRenderMode and RestoreRenderMode, which go through it.
void TArtworkInfo::SetRenderMode(const TRenderMode& m)
{
    RenderMode_ = m;
    BaseColor.RenderMode = m;
    GranulationParam.SetDisabled(m.PaperTexMode == TPaperTexMode::ptNoPaperTex);
}

TColor TArtworkInfo::PaperTint() const
{
    return RenderMode_.PaperColorMode == TPaperColorMode::pcFullColor ? PaperTint_ : ColorWhite;
}

namespace {
// Fades the highlight in over the lower half of the texture degree: a nominal 0.8 gives 0.4 at
// degree 0.25 and the full 0.8 from 0.5 upwards. The two branches meet at 0.5, so there is no
// jump.
float Highlight(float nominal, float degree) { return degree < 0.5f ? float(double(nominal) * 2.0 * degree) : nominal; }
} // namespace

float LegacyTextureDegree(float level)
{
    // Levels beyond the table (and NaN) take the strongest degree; the range is checked before
    // the level is made a whole number, which only a value near the table may become.
    if (!(level >= -0.5f && level <= 3.5f)) return 1.05f;
    // Under the default rounding mode halves go to the even number, so 2.5 counts as level 2,
    // while 3.5 becomes 4 and takes the default branch.
    switch (int(std::nearbyint(level))) {
    case 0: return 0.0f;
    case 1: return 0.3f;
    case 2: return 0.55f;
    case 3: return 0.8f;
    default: return 1.05f;
    }
}

// Maps legacy levels first, then derives the raw degree and the highlight from the mapped value:
// level 2 is stored as 0.55, which gives the full nominal highlight. The early return compares the
// incoming value with the mapped one, so passing level 2 again runs the handler again.
void TArtworkInfo::SetTextureDegree(float x)
{
    if (x == TextureDegree_) return;
    TextureDegree_ = x > 1.0f ? LegacyTextureDegree(x) : x;
    RawTextureDegree = TextureDegree_;
    TextureHighLightMod = Highlight(NorminalHLDeg, RawTextureDegree);
    if (OnTextureDegreeChange) OnTextureDegreeChange();
}

// Has no test for an unchanged value, so each call reports a change. It shares the texture handler
// because the highlight is derived from both the nominal value and the texture degree.
void TArtworkInfo::SetNominalHighlightDegree(float x)
{
    NorminalHLDeg = x;
    TextureHighLightMod = Highlight(x, RawTextureDegree);
    if (OnTextureDegreeChange) OnTextureDegreeChange();
}

// Mark-only mode gives 0 as well; just the full-texture mode lets the degree through.
float TArtworkInfo::TextureDegreeWithToggle() const
{
    return RenderMode_.PaperTexMode != TPaperTexMode::ptFullPaperTex ? 0.0f : RawTextureDegree;
}

void TArtworkInfo::TempApplyRenderMode(const TRenderMode& renderMode)
{
    assert(!AlreadyTempAppliedRenderMode && "TArtworkInfo::TempApplyRenderMode: a temporary mode is in force");
    // There is room for one saved mode only. A nested call would save the temporary mode over the
    // real one, which is what the assertion above guards in debug builds.
    SavedRenderMode = RenderMode_;
    SetRenderMode(renderMode);
    AlreadyTempAppliedRenderMode = true;
}

// Needs a TempApplyRenderMode before it: SavedRenderMode is applied without looking at the flag,
// so a lone call would bring back whatever was saved last.
void TArtworkInfo::RestoreRenderMode()
{
    AlreadyTempAppliedRenderMode = false;
    SetRenderMode(SavedRenderMode);
}

// ---- The artwork information file ---------------------------------------------------------

namespace {

constexpr std::string_view Main = "Main";

// Builds the per-layer keys, counting from 0: "Ly", 2 and "Wet" give "Ly2Wet".
std::string Indexed(std::string_view prefix, int i, std::string_view suffix = {})
{
    return std::string(prefix) + std::to_string(i) + std::string(suffix);
}

// A value the artwork's size or layer stack depends on: missing gives the default, anything
// present that is not a whole number is refused (a default would hide the damage).
int StrictInteger(const TMemIniFile& ini, std::string_view key, int def)
{
    if (!ini.ValueExists(Main, key)) return def;
    // The smallest int is the fallback that marks unreadable text, so a file that stores exactly
    // this number is refused too.
    constexpr int bad = std::numeric_limits<int>::min();
    const int v = ini.ReadInteger(Main, key, bad);
    if (v == bad)
        throw EBadArtworkInfoError("Artwork information: \"" + std::string(key) + "\" is not a whole number: \"" +
                                   ini.ReadString(Main, key, "") + "\"");
    return v;
}

float StrictFloat(const TMemIniFile& ini, std::string_view key, float def)
{
    if (!ini.ValueExists(Main, key)) return def;
    const double v = ini.ReadFloat(Main, key, std::numeric_limits<double>::quiet_NaN());
    // The test is negated because comparisons with NaN are false: unreadable text, infinity and
    // values too large for a float all end up here.
    if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
        throw EBadArtworkInfoError("Artwork information: \"" + std::string(key) + "\" is not a number: \"" +
                                   ini.ReadString(Main, key, "") + "\"");
    return float(v);
}

// A value beyond a float's range is as unreadable as text: it gives the default.
float ReadSingle(const TMemIniFile& ini, std::string_view key, float def)
{
    const double v = ini.ReadFloat(Main, key, def);
    return std::fabs(v) <= double(std::numeric_limits<float>::max()) ? float(v) : def;
}

// The texture degree: 0..1, or an older file's level (above 1), of which no more than a few
// were ever written; a larger value is damage and refuses the file.
float ReadTextureDegree(const TMemIniFile& ini)
{
    // A missing key gives 0.5. Levels above 1 are passed on unmapped, since SetTextureDegree does
    // the mapping.
    const float v = StrictFloat(ini, "TextureDegree", 0.5f);
    if (!(v >= 0.0f && v <= MaxLegacyTextureLevel))
        throw EBadArtworkInfoError("Artwork information: \"TextureDegree\" " + ini.ReadString(Main, "TextureDegree", "") +
                                   " is outside 0.." + std::to_string(int(MaxLegacyTextureLevel)));
    return v;
}

// Turns the dimension error into the artwork one, so callers of the readers have a single type to
// catch for bad values.
void CheckDimensions(const TPaintSimDimensons& d)
{
    try {
        TPaintSimDimensons::CheckValues(d.TargetPaintMapDim.Width, d.TargetPaintMapDim.Height, d.LBMRatio,
                                        d.DryMaskRatio, d.OutputScale);
    } catch (const EBadDimensionsError& e) {
        throw EBadArtworkInfoError(std::string("Artwork information: ") + e.what());
    }
}

// Must pass before ResizeLayers, where a negative count would turn into a huge unsigned size. The
// minimum of 1 is also what makes Layers[0] valid in the reader.
void CheckLayerCount(int n)
{
    if (n < MinLayerCount || n > MaxLayerCount)
        throw EBadArtworkInfoError("Artwork information: layer count " + std::to_string(n) + " is outside 1.." +
                                   std::to_string(MaxLayerCount));
}

// The copy the reader works on must not call the live panels' handlers.
void DropHandlers(TArtworkInfo& info)
{
    // The list has to cover each handler of both types: one added there and not cleared here would
    // be copied, and a setter used while reading could call into a live panel. The content
    // returned has empty handlers too, so assigning its Info over a live one would detach the
    // panels.
    info.OnLayerCountChange = nullptr;
    info.OnAlphaModeChange = nullptr;
    info.OnTextureDegreeChange = nullptr;
    TQuarterModeMan& q = info.QuarterModeMan;
    q.OnConfirmSquarePaper = nullptr;
    q.OnMakeSquare = nullptr;
    q.OnQuarterModeChange = nullptr;
    q.OnResetIdle = nullptr;
    q.OnGetPaperSize = nullptr;
}

// Cuts from the end or appends empty layers; layers that stay keep their values. Going from 2 to 4
// adds "Layer 3" and "Layer 4". The content flags are cleared by hand because a new entry starts
// with both set.
void ResizeLayers(TArtworkInfoContent& c, int count)
{
    const int old = int(c.Layers.size());
    c.Layers.resize(std::size_t(count));
    for (int i = old; i < count; ++i) {
        c.Layers[std::size_t(i)].Name = DefaultLayerName(i);
        c.Layers[std::size_t(i)].WetLayer = c.Layers[std::size_t(i)].DryLayer = false;
    }
    if (c.ActiveLayerIndex >= count) c.ActiveLayerIndex = 0;
}

} // namespace

std::string DefaultLayerName(int layerIndex) { return "Layer " + std::to_string(layerIndex + 1); }

// The version decides the encoding and whether ModeKept is written; the other keys are the same
// for each version, and older versions are left to ignore what they do not know.
std::string WriteArtworkInfoText(const TArtworkInfoContent& c, int v)
{
    const TArtworkInfo& a = c.Info;
    const TPaintSimDimensons& d = c.Dimensions;
    TMemIniFile ini;
    // Line ends as the format has always had them; readers take either.
    ini.SetText("[Main]\r\n");
    ini.SetEncoding(v < 12 ? TIniEncoding::ieCp1252 : TIniEncoding::ieUTF8);
    ini.SetHasBOM(v >= 12);
    auto f = [&ini](std::string_view k, float x) { ini.WriteFloat(Main, k, double(x)); };
    auto i = [&ini](std::string_view k, int x) { ini.WriteInteger(Main, k, x); };
    auto b = [&ini](std::string_view k, bool x) { ini.WriteBool(Main, k, x); };
    // The older layout is code page 1252 text: a character the code page lacks is written as
    // "?" by the format, here, not lost by the store (which would rather change encoding).
    auto s = [&ini, v](std::string_view k, const std::string& text) {
        ini.WriteString(Main, k, v < 12 ? Cp1252ToUtf8(Utf8ToCp1252(text)) : text);
    };
    const int n = int(c.Layers.size());

    i("FileVersion", v);
    i("Width", d.TargetPaintMapDim.Width);
    i("Height", d.TargetPaintMapDim.Height);
    i("LBMRatio", d.LBMRatio);
    f("OutputScale", d.OutputScale);
    i("DryMaskRatio", d.DryMaskRatio);
    i("Mode", a.SystemMode);
    // Tied to the newest version, now 29: raising that constant also moves the first version that
    // writes this key.
    if (v >= ArtworkInfoNewestVersion) b("ModeKept", true);
    f("LayerBlend0", a.LayerBlend[0]);
    f("LayerBlend1", a.LayerBlend[1]);
    f("LayerBlend2", a.LayerBlend[2]);
    f("LayerCount", float(n));
    for (int k = 0; k < n; ++k) {
        i(Indexed("LayerColor", k), c.Layers[std::size_t(k)].Color);
        // The same alpha is written again as LayerOpacity_ further down, and that later key is the
        // one ReadArtworkInfoText takes.
        f(Indexed("LayerAlpha", k), c.Layers[std::size_t(k)].Alpha);
    }
    // The colour the user chose, whether or not it shows now: its switch is saved beside it.
    i("BaseColor", a.BaseColor.UserColor());
    b("BaseColorEnabled", a.BaseColor.BaseColorEnabled);
    // With an index outside the layer list both active-layer flags are written as false instead of
    // reading past the vector.
    const bool hasActive = c.ActiveLayerIndex >= 0 && c.ActiveLayerIndex < n;
    b("ActWet", hasActive && c.Layers[std::size_t(c.ActiveLayerIndex)].WetLayer);
    b("ActDry", hasActive && c.Layers[std::size_t(c.ActiveLayerIndex)].DryLayer);
    for (int k = 0; k < n; ++k) {
        b(Indexed("Ly", k, "Wet"), c.Layers[std::size_t(k)].WetLayer);
        b(Indexed("Ly", k, "Dry"), c.Layers[std::size_t(k)].DryLayer);
    }
    f("Granulation", a.GranulationParam.UserGranulation);
    f("EdgeDarkening", a.EdgeDarkening);
    f("EdgeRoughness", a.EdgeRoughness);
    f("TextureDegree", a.TextureDegree_);
    i("PaperTint", a.PaperTint_);  // the user's tint, shown or not
    i("DataFormat", a.DataFormat);
    s("PaperProfile", a.PaperProfileName);
    s("BigRefFile", a.BigReference.Filename);
    f("BigRefPosX", a.BigReference.Position.x);
    f("BigRefPosY", a.BigReference.Position.y);
    f("BigRefScale", a.BigReference.Scale);
    f("BigRefAlpha", a.BigReference.Alpha);
    f("BigRefLightbox", a.BigReference.Lightbox);
    f("PaperDryTouch", a.PaperDryTouchRemap);
    i("ArtworkAlphaMode", a.ArtworkAlphaMode);
    f("GranulationBias", a.GranulationParam.TexBias);
    b("GranulationPerLayer", a.GranulationParam.PerLayer);
    const TReferenceImageSettings& r = a.ReferenceImages;
    i("OverlayLightBoxLevel", r.OverlayLightBoxLevel);
    i("OverlayBlendMode", r.OverlayBlendMode);
    b("UnderlayVexelMode", r.UnderlayVexelMode);
    f("OverlayAlpha", r.OverlayAlpha);
    b("OverlayVisible", r.OverlayVisible);
    f("UnderlayAlpha", r.UnderlayAlpha);
    b("UnderlayVisible", r.UnderlayVisible);
    // The enumerator's ordinal goes into the file, so the order of TQuarterMode is part of the
    // format.
    i("QuarterMode", int(a.QuarterModeMan.QuarterMode()));
    b("QuarterModeEnabled", a.QuarterModeMan.Enabled());
    // An unknown state (-1) leaves the key out, and the reader turns the missing key back into -1.
    if (a.StreakAdjusted >= 0) b("StreakAdjusted", a.StreakAdjusted != 0);
    for (int k = 0; k < n; ++k) {
        const TArtworkLayerEntry& l = c.Layers[std::size_t(k)];
        s(Indexed("LayerName_", k), l.Name);
        f(Indexed("LayerOpacity_", k), l.Alpha);
        b(Indexed("LayerVisible_", k), l.Visible);
    }
    return ini.Text();
}

// Works through the keys in a fixed order: version, dimensions, layer count, then the settings. A
// block for a newer version is skipped as a whole and leaves the copied value in place, unless an
// else branch sets one; inside a block a missing key takes the default given there, not the
// current value.
TArtworkInfoContent ReadArtworkInfoText(std::string_view bytes, const TArtworkInfoContent& current)
{
    TMemIniFile ini;
    ini.SetText(bytes);  // UTF-8 when valid, else code page 1252
    TArtworkInfoContent c = current;
    // Has to come before the first setter, since SetTextureDegree and SetQuarterMode below call
    // handlers.
    DropHandlers(c.Info);
    TArtworkInfo& a = c.Info;

    // A file without a version counts as 0 and so takes the oldest branch at each test below.
    const int v = StrictInteger(ini, "FileVersion", 0);
    if (v < 0) throw EBadArtworkInfoError("Artwork information: file version " + std::to_string(v) + " is negative");
    a.ArtworkFileVersion = v;

    TPaintSimDimensons& d = c.Dimensions;
    d.TargetPaintMapDim.Width = StrictInteger(ini, "Width", 256);
    d.TargetPaintMapDim.Height = StrictInteger(ini, "Height", 256);
    d.LBMRatio = StrictInteger(ini, "LBMRatio", 1);
    d.OutputScale = StrictFloat(ini, "OutputScale", 4.0f);
    d.DryMaskRatio = StrictInteger(ini, "DryMaskRatio", 4);
    CheckDimensions(d);

    // Before version 14 the count is always three, even if the file has a LayerCount key.
    int count = 3;
    if (v >= 14) {
        // Only a missing count takes the open painting's; a stored one, -1 included, is checked.
        count = ini.ValueExists(Main, "LayerCount") ? StrictInteger(ini, "LayerCount", 0) : int(c.Layers.size());
    }
    CheckLayerCount(count);
    ResizeLayers(c, count);

    a.BaseColor.SetBaseColor(ini.ReadInteger(Main, "BaseColor", ColorWhite));
    a.BaseColor.SetBaseColorEnabled(ini.ReadBool(Main, "BaseColorEnabled", true));
    a.LayerBlend[0] = ReadSingle(ini, "LayerBlend0", 0.5f);
    a.LayerBlend[1] = ReadSingle(ini, "LayerBlend1", 0.0f);
    a.LayerBlend[2] = ReadSingle(ini, "LayerBlend2", 0.0f);
    if (v >= 4) {
        const int mode = ini.ReadInteger(Main, "Mode", -1);
        // -1 stands for a missing or unreadable mode and falls back to the older yes/no key;
        // without that key too, the painting gets the full mode. Other numbers outside 0..3 refuse
        // the file.
        if (mode == -1)
            a.SetLiteMode(ini.ReadBool(Main, "LiteMode", false));
        else if (mode < SystemModeLite || mode > SystemModeFullExtra)
            throw EBadArtworkInfoError("Artwork information: \"Mode\" " + std::to_string(mode) + " is no system mode");
        else
            a.SystemMode = mode;
        a.SystemModeKept = mode != -1 && ini.ReadBool(Main, "ModeKept", false);
        for (int k = 0; k < count; ++k) c.Layers[std::size_t(k)].Color = ini.ReadInteger(Main, Indexed("LayerColor", k), 0);
    } else {
        a.SetLiteMode(ini.ReadBool(Main, "LiteMode", false));
        // These files hold a single paint colour, which goes to the first layer; the others keep
        // the colours they came with.
        c.Layers[0].Color = ini.ReadInteger(Main, "DepositColor", 0);
    }
    a.DataFormat = ini.ReadInteger(Main, "DataFormat", 0);
    a.PaperProfileName = ini.ReadString(Main, "PaperProfile", "");

    TArtworkLayerEntry& act = c.Layers[std::size_t(c.ActiveLayerIndex)];
    act.WetLayer = ini.ReadBool(Main, "ActWet", true);
    act.DryLayer = ini.ReadBool(Main, "ActDry", true);
    for (int k = 0; k < count; ++k) {
        c.Layers[std::size_t(k)].WetLayer = ini.ReadBool(Main, Indexed("Ly", k, "Wet"), true);
        c.Layers[std::size_t(k)].DryLayer = ini.ReadBool(Main, Indexed("Ly", k, "Dry"), true);
    }

    if (v >= 6) {
        a.GranulationParam.SetUserGranulation(ReadSingle(ini, "Granulation", 0.2f));
        a.EdgeDarkening = ReadSingle(ini, "EdgeDarkening", 0.5f);
        a.EdgeRoughness = ReadSingle(ini, "EdgeRoughness", 0.5f);
        // The range is checked before the value is mapped: a stored 3 becomes 0.8, while 101 or -1
        // refuses the file before the setter runs.
        a.SetTextureDegree(ReadTextureDegree(ini));
        a.PaperTint_ = ini.ReadInteger(Main, "PaperTint", ColorWhite);
    }
    if (v >= 11) {
        TBigReference& r = a.BigReference;
        r.Filename = ini.ReadString(Main, "BigRefFile", "");
        r.Position = {ReadSingle(ini, "BigRefPosX", 0.0f), ReadSingle(ini, "BigRefPosY", 0.0f)};
        r.Scale = ReadSingle(ini, "BigRefScale", 1.0f);
        r.Alpha = ReadSingle(ini, "BigRefAlpha", 1.0f);
        r.Lightbox = ReadSingle(ini, "BigRefLightbox", 5.0f);
    }
    if (v >= 16) a.SetPaperDryTouchRemap(ReadSingle(ini, "PaperDryTouch", 1.0f));
    if (v >= 20) {
        a.ArtworkAlphaMode = ini.ReadInteger(Main, "ArtworkAlphaMode", ArtworkAlphaPreMultipliedRGBA);
        c.ColoursNeedOldRGBConversion = false;
    } else {
        // Files before version 20 need two things together: the alpha mode that derives alpha from
        // RGB, and the flag that has their colours converted.
        a.ArtworkAlphaMode = ArtworkAlphaFromRGB;
        c.ColoursNeedOldRGBConversion = true;
    }
    // Before version 23 the bias is a fixed 0.2, not the open painting's value; from 23 on a
    // missing key gives 0.5.
    a.GranulationParam.SetTexBias(v >= 23 ? ReadSingle(ini, "GranulationBias", 0.5f) : 0.2f);
    if (v >= 24) {
        a.GranulationParam.SetPerLayer(ini.ReadBool(Main, "GranulationPerLayer", false));
        c.PerLayerGranulationSwitch = a.GranulationParam.PerLayer;
    } else {
        c.PerLayerGranulationSwitch = false;
    }
    TReferenceImageSettings& r = a.ReferenceImages;
    if (v >= 25) r.OverlayLightBoxLevel = ini.ReadInteger(Main, "OverlayLightBoxLevel", -1);
    if (v >= 26) {
        r.OverlayBlendMode = ini.ReadInteger(Main, "OverlayBlendMode", 0);
        r.UnderlayVexelMode = ini.ReadBool(Main, "UnderlayVexelMode", true);
    }
    if (v >= 28) {
        r.OverlayAlpha = ReadSingle(ini, "OverlayAlpha", 1.0f);
        r.OverlayVisible = ini.ReadBool(Main, "OverlayVisible", true);
        r.UnderlayAlpha = ReadSingle(ini, "UnderlayAlpha", 1.0f);
        r.UnderlayVisible = ini.ReadBool(Main, "UnderlayVisible", true);
    }
    if (TConsole* console = Console())
        console->DebugMsg("Read OverlayLightBoxLevel = " + std::to_string(r.OverlayLightBoxLevel), 7);

    // A loaded mode that needs a square paper never asks to change the paper.
    TQuarterModeMan& q = a.QuarterModeMan;
    q.AutoSetSquarePaper = false;
    const int qm = ini.ReadInteger(Main, "QuarterMode", 0);
    // An ordinal outside 0..2 falls back to flips, the mode that works on paper of any shape; it
    // is checked before the cast so no undefined enumerator gets in.
    q.SetQuarterMode(qm >= 0 && qm <= int(TQuarterMode::qmRotate90Flips) ? TQuarterMode(qm) : TQuarterMode::qmFlips);
    q.SetEnabled(ini.ReadBool(Main, "QuarterModeEnabled", false));
    // Existence is tested first because a plain false would hide the third state, a file that does
    // not say.
    a.StreakAdjusted = ini.ValueExists(Main, "StreakAdjusted") ? (ini.ReadBool(Main, "StreakAdjusted", false) ? 1 : 0) : -1;
    q.AutoSetSquarePaper = true;

    // These keys are read for all versions, so a file without them gives default names, full
    // opacity and visible layers instead of keeping the open painting's.
    for (int k = 0; k < count; ++k) {
        TArtworkLayerEntry& l = c.Layers[std::size_t(k)];
        l.Name = ini.ReadString(Main, Indexed("LayerName_", k), DefaultLayerName(k));
        l.Alpha = ReadSingle(ini, Indexed("LayerOpacity_", k), 1.0f);
        l.Visible = ini.ReadBool(Main, Indexed("LayerVisible_", k), true);
    }
    return c;
}

// Reads nine values in a fixed order and ignores whatever follows. All are read before the copy is
// made, and the layer list and the settings without a line here stay as in the current content.
TArtworkInfoContent ReadArtworkInfoPlainText(std::string_view text, const TArtworkInfoContent& current)
{
    std::istringstream in{std::string(text)};
    // Keeps the point as the decimal sign: under a global locale with a decimal comma, "0.5" would
    // otherwise stop at the point.
    in.imbue(std::locale::classic());
    int version = 0, w = 0, h = 0, lbm = 0, dry = 0, mode = 0;
    double scale = 0, blend0 = 0, blend1 = 0;
    // One value a line; a line without its number is a damaged file.
    auto need = [&in](auto& value, const char* what) {
        // Any white space separates values, and a number too large for its type fails like a
        // missing one. A width of "12.5" reads as 12, and the error then names the height, which
        // finds ".5".
        if (!(in >> value)) throw EBadArtworkInfoError(std::string("Artwork information text: no ") + what);
    };
    need(version, "file version");
    need(w, "width");
    need(h, "height");
    need(lbm, "LBM ratio");
    need(scale, "output scale");
    need(dry, "dry-mask ratio");
    need(mode, "mode");
    need(blend0, "layer blend");
    need(blend1, "second layer blend");

    TArtworkInfoContent c = current;
    DropHandlers(c.Info);
    c.Dimensions.TargetPaintMapDim = {w, h};
    c.Dimensions.LBMRatio = lbm;
    c.Dimensions.OutputScale = float(scale);
    c.Dimensions.DryMaskRatio = dry;
    CheckDimensions(c.Dimensions);
    // Only 1 means lite here; any other number gives the full mode.
    c.Info.SetLiteMode(mode == 1);
    c.Info.LayerBlend[0] = float(blend0);
    c.Info.LayerBlend[1] = float(blend1);
    c.Info.ArtworkFileVersion = version;
    // This form has no streak entry, so the state is reset to "not said" instead of keeping the
    // open painting's.
    c.Info.StreakAdjusted = -1;
    c.Info.DataFormat = 0;
    return c;
}

} // namespace quillora
