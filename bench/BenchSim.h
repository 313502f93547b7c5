#pragma once
#include <filesystem>
#include <string>
// Shared by the GPU benchmarks: a painting session with its own settings, and a cache that makes
// one fixture per key for the whole run, in the GL context another benchmark made current or,
// when none is, in one of its own.

#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/QuilloraError.h"
#include "foundation/GlobalPaths.h"
#include "gl/GLContext.h"
#include "gl/GLError.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"

#include <epoxy/egl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace quillora::bench {

// A painting session at its defaults, and its simulation module.
// The demo recording beside the factory data (data/demo next to data/Default); empty when missing.
inline std::string DemoRecording()
{
    const std::string data = FindDefaultDataFolder();
    if (data.empty()) return {};
    std::error_code ec;
    const std::filesystem::path demo = std::filesystem::canonical(std::filesystem::path(data), ec).parent_path() / "demo" / "demo.qst";
    return std::filesystem::exists(demo, ec) ? demo.string() : std::string();
}

struct TBenchSim {
    std::unique_ptr<TPaintingSession> Session;
    TModPaintSim* Sim = nullptr;

    // Makes the session at w x h (water lattice at the paint-map size). Tune, when given, changes
    // settings before the simulation reads them. Needs a context. When the session cannot be made
    // the error carries what the simulation reported (which map the GPU refused).
    void Make(int w, int h, int dryMaskRatio, const std::function<void(TSettingsModel&)>& tune = {})
    {
        TPaintingSessionOptions options;
        options.Width = w;
        options.Height = h;
        options.DryMaskRatio = dryMaskRatio;
        auto reports = std::make_shared<std::string>();
        options.BeforeInit = [&](TModPaintSim& sim) {
            sim.OnConsole = [reports](const std::string& line) { *reports += "; " + line; };
            if (tune) tune(sim.Settings());
        };
        try {
            Session = std::make_unique<TPaintingSession>(options);
        } catch (const EQuilloraError& e) {
            throw EQuilloraError(e.what() + *reports);
        }
        Sim = &Session->Sim();
        Sim->OnConsole = nullptr;   // benchmarks run quiet, as before
    }
};

// Fixtures by key, made on first use by Make; GL errors are not polled per pass, as in release.
template <class TKey, class TItem>
class TBenchCache {
public:
    using TMake = std::function<std::unique_ptr<TItem>(const TKey&)>;
    explicit TBenchCache(TMake make) : FMake(std::move(make)) {}

    // The fixture for key; null when making it failed, with the reason in Error().
    TItem* Get(const TKey& key)
    {
        try {
            if (!FOwnContext && eglGetCurrentContext() == EGL_NO_CONTEXT) FOwnContext = std::make_unique<TEGLHeadlessContext>();
            if (FOwnContext) FOwnContext->MakeCurrent();
            SetGLErrorChecking(false);
            auto& slot = FItems[key];
            if (!slot) slot = FMake(key);
            return slot.get();
        } catch (const EQuilloraError& e) {
            FError = e.what();
            return nullptr;
        }
    }
    const std::string& Error() const { return FError; }

private:
    TMake FMake;
    std::unique_ptr<TEGLHeadlessContext> FOwnContext;   // declared before the items: dies after them
    std::map<TKey, std::unique_ptr<TItem>> FItems;
    std::string FError;
};

// The 1920 x 1080 session at dry-mask ratio 2 that the paint-operation benchmarks share (settling,
// lifting, conversion, import); null with the state's error set when it cannot be made.
template <class TState>
TBenchSim* FullHDBenchSim(TState& state)
{
    static TBenchCache<int, TBenchSim> sims([](const int&) {
        auto b = std::make_unique<TBenchSim>();
        b->Make(1920, 1080, 2);
        return b;
    });
    TBenchSim* b = sims.Get(0);
    if (!b) state.SkipWithError(sims.Error().c_str());
    return b;
}

} // namespace quillora::bench
