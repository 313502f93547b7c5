#pragma once
// The settling degree's slider: steps of 1/20 from 0 (no settling) to 1 (all of it).

namespace quillora {

constexpr double SettleDegreeSteps = 20.0;

} // namespace quillora
