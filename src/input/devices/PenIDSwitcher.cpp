/*
 * Finds or creates the profile belonging to a pen's serial and applies it once several pens are
 * known. The serial becomes a profile name, the shared profile set is searched for it, and the
 * owner hears through callbacks what was made or chosen. A failed write is reported but stops the
 * work only when the profile did not reach the list.
 */
#include "input/devices/PenIDSwitcher.h"

#include "params/ProfileSet.h"

#include <cstdio>

namespace quillora {

void TPenIDAssociation::Assign(const TPenIDAssociation& other)
{
    PenID = other.PenID;
    BrushMode = other.BrushMode;
    WetnessLevel = other.WetnessLevel;
    LayerIndex = other.LayerIndex;
}

std::string PenIDProfileName(std::uint64_t penID)
{
    char text[16];
    // Serial 0x100001A2B gives "1A2B", so serials that differ only above bit 31 share a profile.
    std::snprintf(text, sizeof text, "%X", unsigned(penID & 0xFFFFFFFFu));
    return text;
}

void TPenIDSwitcher::ApplyIDAssociation(std::uint64_t penID, int vendorID, int typeID)
{
    if (!Enabled || !FProfiles || !IDInRange(vendorID, typeID)) return;
    const std::string name = PenIDProfileName(penID);
    TPenIDAssociation association;
    const bool existed = FProfiles->FindProfile(name) >= 0;
    if (!existed) {
        try {
            FProfiles->AddDefaultProfile(name);
        } catch (const EQuilloraError& e) {
            // Written later with the next change; the profile itself is in the list.
            if (FProfiles->FindProfile(name) < 0) {
                if (OnError) OnError(e.what());
                return;
            }
            if (OnError) OnError(e.what());
        }
        association.DisplayProfileName = "[ID] Pen " + std::to_string(FProfiles->ProfileCount());
        if (OnCreateIDAssociation) OnCreateIDAssociation(association);
        try {
            FProfiles->Flush();
        } catch (const EQuilloraError& e) {
            if (OnError) OnError(e.what());
        }
    }
    // Counted after the creation: the first pen leaves one profile and stops here, the second
    // makes two and goes on.
    FMultiPenMode = FProfiles->ProfileCount() > 1;
    if (!FMultiPenMode) return;
    if (existed) FProfiles->ApplyIfFound(name);
    if (OnApplyIDAssociation) OnApplyIDAssociation(association);
}

} // namespace quillora
