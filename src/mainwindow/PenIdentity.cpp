#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "mainwindow/PenIdentity.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/UIHelpers.h"
#include "input/InputManager.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"
#include "panels/FrBrush.h"
#include "panels/colors/FrColors.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/FormSettings.h"
#include "settings/PenIDSection.h"

#include <cstdio>

namespace quillora {

TPenIDSection& MakePenIDSection(TFormMain& window, TFormSettings& form)
{
    TConfigStore* store = window.Stored().FormStorage;
    const std::string folder = store ? GlobalPaths().INIFileCustomPath : std::string();
    auto* section = new TPenIDSection(form, folder);
    section->Init();
    TInputManager& input = window.InputManager();
    TPenIDSwitcher& switcher = input.PenIDSwitcher;
    switcher.Init(&section->Set());
    // Several pens' profiles: each pen brings its own from the first report on.
    switcher.SetMultiPenMode(section->Set().ProfileCount() > 1);
    switcher.OnError = [](const std::string& text) { ConsoleSay("Pen profiles not written: " + text); };
    section->OnError = switcher.OnError;
    switcher.OnCreateIDAssociation = [section](const TPenIDAssociation& a) {
        ConsoleSay("OnCreateIDAssociation " + a.DisplayProfileName);
        section->PenProfileCreated(a.DisplayProfileName);
    };
    switcher.OnApplyIDAssociation = [section](const TPenIDAssociation& a) {
        section->PenProfileApplied(!a.DisplayProfileName.empty());
    };
    // The pen's choices: the presets named like its display name, and its brush tilt when the
    // pen itself gives none.
    section->OnApplyAssociation = [&window, &input](const std::string& name, double tiltX, double tiltY) {
        if (TFrBrush* brush = window.Tools().BrushPanel(); brush && brush->Presets()) brush->Presets()->SelectProfileNamed(name);
        if (TFrColors* colors = window.Tools().ColorPanel())
            if (const int index = colors->ColorSets().FindProfile(name); index >= 0) colors->SelectColorPreset(index);
        if (!input.Stylus.GotTiltSupport() && window.Session()) {
            TBrushPose pose = window.Session()->BrushPose();
            pose.Pitch = float(tiltX);
            pose.Roll = float(tiltY);
            window.Session()->SetBrushPose(pose, false);
        }
    };
    input.Stylus.WacomPenID.OnPenIDChange = [](std::uint64_t penID) {
        char text[40];
        std::snprintf(text, sizeof text, "On PenID change $%llX", static_cast<unsigned long long>(penID));
        ConsoleSay(text);
    };
    return *section;
}

bool ClearPenIDProfiles(TFormMain& window)
{
    auto* form = dynamic_cast<TFormSettings*>(window.Commands().Hooks.Settings);
    auto* section = form ? form->findChild<TPenIDSection*>("PenIDSection") : nullptr;
    if (!section) return false;
    if (ShowOKCancelDialog(GetConfirmCaption(),
                           Tr("Clear all Pen ID profiles? The brush presets whose names begin with \"[ID]\" are deleted too."),
                           false) != mrOK)
        return false;
    const TWaitCursor wait;
    try {
        section->ClearProfiles();
        window.InputManager().PenIDSwitcher.SetMultiPenMode(false);
        if (TFrBrush* brush = window.Tools().BrushPanel(); brush && brush->Presets()) {
            TProfileSet& set = brush->Presets()->Set();
            TProfileSetUpdate update(set);
            for (int i = set.ProfileCount() - 1; i >= 0; --i)
                if (set.ProfileName(i).rfind("[ID]", 0) == 0) set.DeleteProfile(i, true);
            update.Commit();
            brush->Presets()->RebuildList();
        }
    } catch (const EQuilloraError& e) {
        ShowErrorDialog(Tr("Error"), QString::fromStdString(e.what()), false);
        return false;
    }
    ShowInfoDialog(Tr("Information"), Tr("All Pen ID profiles are cleared."), false);
    return true;
}

} // namespace quillora
