#include "playback/MapDump.h"

#include <filesystem>

#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/SimSupport.h"
#include "files/FileIOManager.h"
#include "files/TextureDump.h"
#include "foundation/QuilloraError.h"

namespace quillora {

void DumpSessionMaps(TPaintingSession& session, const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EQuilloraError("Cannot make the folder " + folder + ": " + ec.message());
    // The document's dump form with every map as floats, whole.
    const TReadBackOptions saved = TextureDumpSwitches();
    TextureDumpSwitches() = {false, true, false, false};
    struct TRestore {
        TReadBackOptions S;
        ~TRestore() { TextureDumpSwitches() = S; }
    } restore{saved};
    TModPaintSim& sim = session.Sim();
    for (TGLMatLibPingPong* set : {&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet()})
        for (int i = 0; i < set->TextureCount(); ++i)
            SaveTextureRawToFile(set->Read(i), (std::filesystem::path(folder) / set->ReadMat(i).Name()).string(), nullptr,
                                 false, false);
    SaveTextureRawToFile(sim.SupPaintMap(), (std::filesystem::path(folder) / "SupPaintMap").string(), nullptr, false, false);
}

std::unique_ptr<TFileIOManager> MakeSessionFileIO(TPaintingSession& session,
                                                  std::function<void(const std::string&)> onLog)
{
    TArtworkDocumentParts parts;
    parts.Paper = &session.Paper();
    parts.Sim = &session.Sim();
    parts.ArtworkFile = &session.ArtworkFile();
    parts.Underlay = &session.Support().Underlay;
    parts.Overlay = &session.Support().Overlay;
    parts.Converter = &session.Support().FormatConverter();
    parts.RenderArtwork = [&session](TDim2D size) {
        return session.Renderer().RenderBitmap({.Export = true, .OutputWidth = size.Width, .OutputHeight = size.Height});
    };
    auto io = std::make_unique<TFileIOManager>(parts);
    io->ZipManager.UseThread = false;
    io->OnLog = std::move(onLog);
    return io;
}

} // namespace quillora
