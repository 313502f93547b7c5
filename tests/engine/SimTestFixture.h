#pragma once
// A painting session on a small paper for GL tests, with a disc mesh standing in for the brush.

#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/MyRect.h"
#include "engine/sim/SimStepper.h"
#include "gl/GLTestContext.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <sstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillora::test {

// A flat disc of `radius` scene units at (cx, cz), `height` above the paper (slightly, unless told).
inline std::unique_ptr<TGLMesh> MakeDisc(float cx, float cz, float radius, int segments = 24, float height = 0.01f)
{
    auto mesh = std::make_unique<TGLMesh>(std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}});
    std::vector<float> v;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 6.2831853f * float(i) / float(segments), a1 = 6.2831853f * float(i + 1) / float(segments);
        const float pts[3][2] = {{cx, cz}, {cx + radius * std::cos(a0), cz + radius * std::sin(a0)},
                                 {cx + radius * std::cos(a1), cz + radius * std::sin(a1)}};
        for (const auto& p : pts) v.insert(v.end(), {p[0], height, p[1], 0.5f, 0.5f});
    }
    mesh->SetVertices(std::move(v));
    return mesh;
}

// Every texel of level 0 as floats.
inline std::vector<float> ReadFloats(TGLTexture& t)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
    return data;
}

// Both copies ("Name.read", "Name.write") of every map a stroke's undo step keeps; the lite
// modes keep no water-flow or paint map.
using TMapState = std::map<std::string, std::vector<float>>;
inline TMapState StrokeStepMaps(TModPaintSim& sim)
{
    TMapState s;
    auto add = [&](TGLMatLibPingPong& set, const char* name) {
        s[std::string(name) + ".read"] = ReadFloats(set.Read(name));
        s[std::string(name) + ".write"] = ReadFloats(set.Write(name));
    };
    if (!sim.LiteMode()) {
        add(sim.LBMSet(), "AggreMap");
        add(sim.LBMSet(), "Dist0Map");
        add(sim.PaintMapSet(), "PaintMap");
    }
    add(sim.WetMaskSet(), "MaskMap");
    add(sim.DryPaintSet(), "DryMaskMap");
    return s;
}

// Two runs' maps, bit for bit (a NaN equals itself here, as it does in the maps' bytes).
inline void ExpectSameMaps(const TMapState& a, const TMapState& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, values] : a) {
        const std::vector<float>& other = b.at(name);
        ASSERT_EQ(values.size(), other.size()) << name;
        EXPECT_EQ(std::memcmp(values.data(), other.data(), values.size() * sizeof(float)), 0) << name;
    }
}

inline void FillValue(TGLTexture& t, const glm::vec4& v)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = v[int(i % 4)];
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(data)));
}

// Every texel takes value(x, y), through float (an 8-bit map rounds it as the driver does).
inline void FillWith(TGLTexture& t, const std::function<glm::vec4(int, int)>& value)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) {
            const glm::vec4 v = value(x, y);
            for (int k = 0; k < 4; ++k) data[(std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4 + std::size_t(k)] = v[k];
        }
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(data)));
}

// The window side as a log: what the engine asked of it, one line a call.
class TRecordingEngineHost : public THeadlessEngineHost {
public:
    std::vector<std::string> Calls;
    void OnUndoBufferStackChange(bool isPart2, bool recreate) override
    {
        Calls.push_back(std::string("stack ") + (isPart2 ? "1" : "0") + (recreate ? "1" : "0"));
    }
    void PushPauseGPU() override { Calls.push_back("push"); }
    void PopPauseGPU() override { Calls.push_back("pop"); }
    void ShowNotification(std::string_view title, std::string_view message) override
    {
        Calls.push_back("notify " + std::string(title) + ": " + std::string(message));
    }
    void SetBrushHintShowForEyeDropper(bool on) override { Calls.push_back(on ? "hint dropper" : "hint brush"); }
    // What the RGBA question answers (the headless answer by default).
    bool AnswerRGBA = false;
    bool AskSwitchToRGBAMode(std::string_view feature) override
    {
        Calls.push_back("ask rgba: " + std::string(feature));
        return AnswerRGBA;
    }
    void ReportError(std::string_view message, std::string_view tip) override
    {
        Calls.push_back("error " + std::string(message) + " / " + std::string(tip));
    }
    void RecoverFromBrushDown() override { Calls.push_back("brush up"); }
    void ResetView() override { Calls.push_back("reset view"); }
};

class TSimSuite : public TGLSuite {
protected:
    TRecordingEngineHost Host;
    // The session and its settings, engine switches and simulation (set by InitSim).
    std::unique_ptr<TPaintingSession> Session;
    TSettingsModel* Model = nullptr;
    TEngineSettings* Engine = nullptr;
    TModPaintSim* Sim = nullptr;
    std::unique_ptr<TGLMesh> Disc;
    std::vector<std::string> Console;

    void TearDown() override
    {
        Disc.reset();
        Session.reset();
        TGLSuite::TearDown();
    }

    static TPaintingSessionOptions Options(int w, int h, int lbmRatio = 1, int dryMaskRatio = 1)
    {
        TPaintingSessionOptions o;
        o.Width = w;
        o.Height = h;
        o.LBMRatio = lbmRatio;
        o.DryMaskRatio = dryMaskRatio;
        return o;
    }
    // A new session of w x h; beforeInit runs once Model, Engine and Sim are set and before the
    // simulation reads them (settings the maps and programs are made with).
    void InitSim(TPaintingSessionOptions options, const std::function<void()>& beforeInit = {})
    {
        Disc.reset();
        Session.reset();
        options.Host = &Host;
        options.BeforeInit = [&](TModPaintSim& sim) {
            Sim = &sim;
            Model = &sim.Settings();
            Engine = &sim.Engine();
            Sim->OnConsole = [this](const std::string& s) { Console.push_back(s); };
            if (beforeInit) beforeInit();
        };
        Session = std::make_unique<TPaintingSession>(options);
    }
    void InitSim(int w = 96, int h = 64, int lbmRatio = 1, int dryMaskRatio = 1, const std::function<void()>& beforeInit = {})
    {
        InitSim(Options(w, h, lbmRatio, dryMaskRatio), beforeInit);
    }
    // A wet brush on the paper with a disc footprint of `radius` scene units at the centre.
    void StartStroke(float radius = 1.0f)
    {
        Disc = MakeDisc(0.0f, 0.0f, radius);
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(*Disc);
        TSimBrushInput& b = Sim->Brush;
        b.Stroking = b.TouchesPaper = true;
        b.WetnessOrStrength = 1.0f;
        b.MasterWetnessOrStrength = 1.0f;
        b.LoadWetness = 1.0f;
        b.Pressure = 1.0f;
        b.TipColor = {0.2f, 0.4f, 0.6f, 1.0f};
        b.DepositRect = {-radius, -radius, radius, radius};
        b.StrokeRect = b.DepositRect;
    }
};

template <class TParam>
class TSimSuiteWithParam : public TSimSuite, public ::testing::WithParamInterface<TParam> {};

} // namespace quillora::test

namespace quillora::test {

// The "uniform <type> <name>;" declarations of program texts, in order, without repeats.
inline std::vector<std::pair<std::string, std::string>> DeclaredUniforms(std::initializer_list<std::string_view> texts)
{
    std::vector<std::pair<std::string, std::string>> decls;
    for (std::string_view text : texts) {
        std::istringstream in{std::string(text)};
        std::string word, type, name;
        while (in >> word) {
            if (word != "uniform" || !(in >> type >> name)) continue;
            if (!name.empty() && name.back() == ';') name.pop_back();
            if (std::find(decls.begin(), decls.end(), std::pair{type, name}) == decls.end()) decls.push_back({type, name});
        }
    }
    return decls;
}

// A fragment program that declares these uniforms and adds each into its output, so the driver
// keeps them all active and their bound values can be read back.
inline std::string StandInFragment(const std::vector<std::pair<std::string, std::string>>& decls)
{
    std::ostringstream d, use;
    for (const auto& [type, name] : decls) {
        d << "uniform " << type << " " << name << ";\n";
        if (type == "sampler2D") use << "    acc += texture(" << name << ", vec2(0.5));\n";
        else if (type == "float") use << "    acc.x += " << name << ";\n";
        else if (type == "int") use << "    acc.x += float(" << name << ");\n";
        else if (type == "vec2") use << "    acc.xy += " << name << ";\n";
        else if (type == "vec3") use << "    acc.xyz += " << name << ";\n";
        else if (type == "vec4") use << "    acc += " << name << ";\n";
        else if (type == "mat4") use << "    acc += " << name << "[0];\n";
    }
    return "#version 330 core\n" + d.str() + "out vec4 FragColor;\nvoid main()\n{\n    vec4 acc = vec4(0.0);\n" +
           use.str() + "    FragColor = acc;\n}\n";
}

inline const char* StandInVertex =
    "#version 330 core\nlayout(location = 0) in vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n";

// Reads back what a handler bound on a stand-in program.
class TBindingProbe {
public:
    std::unique_ptr<TGLSLShader> Program;
    // The component's handler on a stand-in declaring `decls`; applied (program current).
    void Bind(TGLSLShader& component, const std::vector<std::pair<std::string, std::string>>& decls)
    {
        if (Program) Program->UnApply();
        Program = std::make_unique<TGLSLShader>(component.Name());
        Program->SetTag(component.Tag());
        Program->SetSources(StandInVertex, StandInFragment(decls));
        Program->OnApply = component.OnApply;
        EXPECT_TRUE(Program->Apply());
    }
    glm::vec4 Uniform(const char* name)
    {
        glm::vec4 v(0.0f);
        const GLint at = glGetUniformLocation(Program->ProgramId(), name);
        EXPECT_GE(at, 0) << name;
        if (at >= 0) glGetUniformfv(Program->ProgramId(), at, &v[0]);
        return v;
    }
    GLuint SamplerTexture(const char* name)
    {
        GLint unit = -1, id = 0;
        glGetUniformiv(Program->ProgramId(), glGetUniformLocation(Program->ProgramId(), name), &unit);
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        glActiveTexture(GL_TEXTURE0);
        return GLuint(id);
    }
    ~TBindingProbe()
    {
        if (Program) Program->UnApply();
    }
};

// Bounding box of the texels of a w x h grid for which marked(x, y) holds; empty when none.
template <class TMarked>
TMyRect MarkedBox(int w, int h, TMarked marked)
{
    TMyRect r{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (marked(x, y)) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.Right < 0 ? TMyRect{} : r;
}

} // namespace quillora::test
