#pragma once
// Pens told apart: each pen serial has a profile of its own in the "PenID" preset set, named
// after the serial's low 32 bits in upper-case hexadecimal. A pen seen for the first time gets
// an empty profile; once the set holds more than one profile (multi-pen mode) the pen's profile
// is selected and applied whenever that pen comes to the tablet.

#include <cstdint>
#include <functional>
#include <string>

namespace quillora {

class TProfileSet;

struct TPenIDAssociation {
    int PenID = 0;
    int BrushMode = 0;
    int WetnessLevel = 0;
    int LayerIndex = 0;
    std::string DisplayProfileName;
    // Copies the four numbers, not the name.
    void Assign(const TPenIDAssociation& other);
};

// The profile name of a pen: the serial's low 32 bits as upper-case hexadecimal, no leading
// zeros ("1A2B").
std::string PenIDProfileName(std::uint64_t penID);

class TPenIDSwitcher {
public:
    // The "PenID" set the settings window's pen section edits (may be null: nothing happens).
    void Init(TProfileSet* penIDProfiles) { FProfiles = penIDProfiles; }
    TProfileSet* Profiles() const { return FProfiles; }

    bool IDInRange(int vendorID, int typeID) const
    {
        return vendorID >= VendorRangeLo && vendorID <= VendorRangeHi && typeID <= TypeRangeHi;
    }
    // A new pen: finds its profile (creating it when missing) and, in multi-pen mode, applies it.
    void ApplyIDAssociation(std::uint64_t penID, int vendorID, int typeID);

    bool MultiPenMode() const { return FMultiPenMode; }
    void SetMultiPenMode(bool on) { FMultiPenMode = on; }

    // Raised after a pen's profile was chosen (name empty when the profile existed).
    std::function<void(const TPenIDAssociation&)> OnApplyIDAssociation;
    // Raised when a new pen's profile was made: DisplayProfileName is "[ID] Pen <count>".
    std::function<void(const TPenIDAssociation&)> OnCreateIDAssociation;
    // A set that cannot be written: the reason (the profile stays in memory).
    std::function<void(const std::string&)> OnError;

    bool Enabled = true;
    int VendorRangeLo = 1;
    int VendorRangeHi = 30;
    int TypeRangeHi = 2048;

private:
    TProfileSet* FProfiles = nullptr;
    bool FMultiPenMode = false;
};

} // namespace quillora
