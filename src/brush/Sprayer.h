#pragma once
// TSprayer: what the brush panel sets of the airbrush that sprays ink drops in sprayer mode:
// how widely the drops scatter, how many leave per second, how much their sizes vary, and
// whether they gather at the centre. The particle source reads these values.

namespace quillora {

class TSprayer {
public:
    // Velocity dispersion of the drops; the source keeps four times the panel's 0..1 value.
    void SetDispersion(float v) { FDispersion = 4 * v; }
    float Dispersion() const { return FDispersion / 4; }
    float SourceDispersion() const { return FDispersion; }
    float Emission = 0.5f;        // 0..1 of the source's full rate
    float SizeVariation = 0.5f;   // 0..1
    bool Gaussian = false;        // drops concentrated at the centre

private:
    float FDispersion = 2;
};

} // namespace quillora
