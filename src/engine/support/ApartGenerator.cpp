#include "engine/support/ApartGenerator.h"

#include "engine/sim/ModPaintSim.h"

namespace quillora {

TApartGenerator::TApartGenerator(TModPaintSim& sim) : FSim(sim) {}

void TApartGenerator::RunPass(int pass, bool copyBack)
{
    if (FSim.OnConsole) FSim.OnConsole("GenerateApart #" + std::to_string(pass));
    FPass = pass;
    if (OnPass) OnPass(pass);
    FSim.Effects.ApartPass = pass;
    FSim.Effects.ApartPass4Flag = FPass4Flag ? 1 : 0;
    FSim.ProcessSetMap(FSim.DryPaintSet(), "DryAttribMap", FSim.Shader("ShGenApart"), false, copyBack);
}

void TApartGenerator::Generate(bool sequence, bool finish)
{
    if (sequence) {
        RunPass(6, true);
        RunPass(7, true);
    } else {
        RunPass(5, true);
    }
    if (finish) RunPass(3, true);
}

void TApartGenerator::GenerateAllPasses()
{
    RunPass(1, false);
    RunPass(2, true);
}

void TApartGenerator::RunPass4(bool flag)
{
    FPass4Flag = flag;
    RunPass(4, true);
}

} // namespace quillora
