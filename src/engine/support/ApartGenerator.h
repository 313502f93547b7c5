#pragma once
// TApartGenerator regenerates the apart values of the settled paint's attributes
// ("DryAttribMap" x): high at the edges of settled patches, the default inside them, so paint
// laid next to a settled edge keeps apart from it. It runs the passes of ShGenApart (edges,
// blur, remap, mask; docs/physics-pigment.md) on the dry-mask grid.
//
// GL thread only; needs the context current.

#include <functional>
#include <string>

namespace quillora {

class TModPaintSim;

class TApartGenerator {
public:
    explicit TApartGenerator(TModPaintSim& sim);

    int Pass() const { return FPass; }
    bool Pass4Flag() const { return FPass4Flag; }

    // One pass into the write copy of DryAttribMap: copied back into the read copy with
    // copyBack, else the two copies exchange roles. Console "GenerateApart #" + pass.
    void RunPass(int pass, bool copyBack);
    // sequence: passes 6 and 7, else pass 5; then with finish pass 3.
    void Generate(bool sequence, bool finish);
    // Pass 1 without copying back, then pass 2.
    void GenerateAllPasses();
    // Pass 4 with that flag (its mask range: the pass-4 ranges when set, the pass-2 ones else).
    void RunPass4(bool flag);

    // Observer: every pass as it starts (for tests and diagnostics).
    std::function<void(int pass)> OnPass;

private:
    TModPaintSim& FSim;
    int FPass = 0;
    bool FPass4Flag = false;
};

} // namespace quillora
