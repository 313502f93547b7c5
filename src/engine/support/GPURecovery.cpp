/*
 * Answers a GPU error by making the layers' textures anew from copies read back beforehand.
 * DoOnGPUException reports the error, ends a running stroke, frees spare undo storage and calls
 * RecreateTextures; if that fails, it writes the copies to disk and has the paper remade through
 * RecoverToValidDim. FKept links the steps: RecreateTextures fills it and WriteRecoveryDumps saves
 * from it, so the dump has to come after the attempt.
 */
#include "engine/support/GPURecovery.h"

#include "engine/artwork/Paper.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "engine/undo/UndoTextureStore.h"
#include "foundation/Files.h"
#include "params/EngineHost.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace quillora {

namespace fs = std::filesystem;

struct TGPURecovery::TKept {
    TMapRef Map;
    bool Dump = false;  // the read copy of a map (write copies and scratch maps are not dumped)
    TGPUTextureBuffer Texels;
};

TGPURecovery::TGPURecovery(TSimSupport& support) : FSupport(support) {}
// TKept is complete only from here on, and destroying FKept needs it complete.
TGPURecovery::~TGPURecovery() = default;

std::vector<TGPURecovery::TMapRef> TGPURecovery::Maps()
{
    std::vector<TMapRef> maps;
    TModPaintSim& sim = FSupport.Sim();
    TPaper* paper = FSupport.Paper();
    // Names double as relative dump paths, such as Ly00/PaintMap; Ly00 is the folder when there is
    // no paper.
    const std::string active = paper ? TCustomPaintLayer::GetFolderName(paper->LayerManager.ActiveLayerIndex()) : "Ly00";
    for (TGLMatLibPingPong* set : {&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet(), &sim.FlowMaskSet()})
        for (int i = 0; i < set->TextureCount(); ++i) {
            const std::string name = set->RawPing().At(i).Name();
            // The entries follow the current read and write roles, so the list is out of date
            // after the next flip.
            maps.push_back({active + "/" + name, &set->Read(i)});
            maps.push_back({active + "/" + name + ".write", &set->Write(i)});
        }
    for (TGLMaterialLibrary* lib : {&sim.MLPaintMap2(), &sim.MLWetMask2(), &sim.MLTempSDF()})
        for (int i = 0; i < lib->Count(); ++i) maps.push_back({active + "/" + lib->At(i).Name(), &lib->At(i).Texture()});
    if (paper)
        for (int l = 0; l < paper->LayerManager.Count(); ++l) {
            // The active layer's maps are already listed from the simulation's sets and libraries.
            if (l == paper->LayerManager.ActiveLayerIndex()) continue;
            TGLMaterialLibrary& lib = paper->LayerManager.Layer(l).MatLib();
            for (int i = 0; i < lib.Count(); ++i)
                maps.push_back({TCustomPaintLayer::GetFolderName(l) + "/" + lib.At(i).Name(), &lib.At(i).Texture()});
        }
    return maps;
}

bool TGPURecovery::RecreateTextures()
{
    TModPaintSim& sim = FSupport.Sim();
    auto report = [&sim](const std::string& s) { if (sim.OnConsole) sim.OnConsole(s); };
    FKept.clear();
    try {
        for (const TMapRef& m : Maps()) {
            // A map without storage has nothing to save and is not given any here.
            if (!m.Texture->IsAllocated() || m.Texture->Width() <= 0 || m.Texture->Height() <= 0) continue;
            TKept k;
            k.Map = m;
            // The suffix added by Maps decides this: a .write copy is restored like the others but
            // not dumped.
            k.Dump = m.Name.find(".write") == std::string::npos;
            k.Texels.Init(false, nullptr);
            k.Texels.ReadFromGPU(*m.Texture, -1, -1);
            FKept.push_back(std::move(k));
        }
    } catch (const EQuilloraError& e) {
        // No texture has been released yet; FKept still holds the maps read before the failure,
        // and these can be dumped.
        report(std::string("GPU recovery: the maps cannot be read back: ") + e.what());
        return false;
    }
    try {
        // Called only once all maps are read back, and before the first one is released.
        if (OnBeforeRecreate) OnBeforeRecreate();
        for (TKept& k : FKept) {
            TGLTexture& t = *k.Map.Texture;
            // The old texture goes before the new one is filled, so the GPU need not hold both at
            // once.
            t.Release();
            t.Handle();
            k.Texels.WriteToTexture(t, -1, -1);
            // This filter samples the smaller levels too, so they have to be built again from the
            // restored texels.
            if (t.MinFilter() == TGLMinFilter::miLinearMipmapLinear) t.GenerateMipmaps();
        }
    } catch (const EQuilloraError& e) {
        report(std::string("GPU recovery: the maps cannot be made anew: ") + e.what());
        return false;
    }
    report("GPU recovery: " + std::to_string(FKept.size()) + " maps made anew and restored");
    return true;
}

std::string TGPURecovery::WriteRecoveryDumps(const std::string& folder)
{
    std::error_code ec;
    int written = 0;
    for (const TKept& k : FKept) {
        if (!k.Dump) continue;
        const fs::path path = fs::path(folder) / (k.Map.Name + ".raw");
        fs::create_directories(path.parent_path(), ec);
        try {
            std::ostringstream out;
            // The header of a texture dump: width and height, little-endian int32.
            const std::int32_t size[2] = {k.Texels.Width(), k.Texels.Height()};
            // Shifting out single bytes makes the order independent of the machine: a width of
            // 1024 is written as 00 04 00 00.
            for (std::int32_t v : size)
                for (int b = 0; b < 4; ++b) out.put(char((std::uint32_t(v) >> (8 * b)) & 0xFFu));
            k.Texels.SaveToStream(out);
            WriteFileAside(path.string(), out.str());
            ++written;
        } catch (const std::exception&) {
            // A map that cannot be written is left out; the others may still save the work.
        }
    }
    // An empty result tells the caller that no map was saved.
    return written > 0 ? folder : std::string();
}

void TGPURecovery::DoOnGPUException(const std::string& errorMsg)
{
    TModPaintSim& sim = FSupport.Sim();
    TEngineHost& host = sim.Engine().Host();
    ++FErrorCount;
    const std::string message = std::string(GPUErrorTitle) + " " + errorMsg;
    if (sim.OnConsole) sim.OnConsole(message + " " + GPURecoverTip);
    host.ReportError(message, GPURecoverTip);

    // The stroke ends where it is: its paint so far stays and is one undo step.
    if (sim.Brush.Stroking || FSupport.UndoManager().StrokeInProgress()) {
        host.RecoverFromBrushDown();
        FSupport.EndStrokeWithoutPainting();
        if (OnEndStroke) OnEndStroke();
    }

    // Storage kept for the undo steps to come goes first: the fault may be exhausted memory.
    FSupport.UndoStore().ReleaseSpares();
    if (RecreateTextures()) return;

    // The maps cannot be kept on the GPU: save what was read back, then the safe size.
    std::string root = RecoveryRoot;
    if (root.empty()) {
        std::error_code ec;
        root = (fs::temp_directory_path(ec) / "Quillora recovery").string();
    }
    // Milliseconds in the folder name keep a later failure from writing over an earlier dump.
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    // Saved before RecoverToValidDim, so the dump exists even when that call throws and the user
    // is asked to restart.
    FLastDumpFolder = WriteRecoveryDumps((fs::path(root) / ("Recovery " + std::to_string(stamp))).string());
    try {
        FSupport.RecoverToValidDim();
    } catch (const EQuilloraError& e) {
        if (sim.OnConsole) sim.OnConsole(std::string("Not able to recover: ") + e.what());
        if (host.AskRestartApp("Recovery failed.\n\nRestart the app?")) host.RestartApp();
        return;
    }
    // The remade paper may have another size than the view was set for.
    host.ResetView();
    const std::string where = FLastDumpFolder.empty() ? std::string("The maps could not be saved.")
                                                      : "The maps of every layer were saved in " + FLastDumpFolder + ".";
    // Read after the recovery, so the message gives the new size.
    const TDim2D size = sim.Dimensons().TargetPaintMapDim;
    const std::string made = "The paper was made anew at " + std::to_string(size.Width) + " x " + std::to_string(size.Height) + ". ";
    host.ShowNotification("GPU recovery", made + where);
    if (sim.OnConsole) sim.OnConsole("GPU recovery: " + made + where);
}

} // namespace quillora
