/*
 * Turns drawing requests into DrawCommand records and keeps the immediate-mode state. A call first
 * updates the state it owns, if any; then, while recording is on, it fills a command and hands it
 * to DrawRecorder::Record, which stamps the frame and camera. Describe turns a stored command into
 * text. The state lives in two function-local statics and a culling flag, without locks, and
 * Immediate::Reset returns all three to their defaults.
 */
#include "platform/engine/Drawing.h"

#include <charconv>

#include "platform/engine/EngineLog.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Time.h"

namespace citadel::engine {
namespace {

// Clear and BeginFrame empty only commands. The camera is set whether recording is on or not, so
// switching on in the middle of a pass still stamps the right one.
struct RecorderState {
    bool recording = false;
    std::vector<DrawCommand> commands;
    InstanceId camera = 0;
};

RecorderState& Recorder() {
    static RecorderState state;
    return state;
}

// The current matrix is kept apart from the stack, which holds only saved ones, so the depth is 0
// until the first push.
struct ImmediateState {
    std::vector<Matrix4x4> stack;
    Matrix4x4 current = Matrix4x4::identity();
    bool open = false;
};

ImmediateState& Gl() {
    static ImmediateState state;
    return state;
}

bool g_invertCulling = false;

// Shortest round-trip text of a number, never in a locale's format.
std::string Num(float v) {
    char buffer[32];
    // to_chars writes no terminator, so the string is built from the range up to end.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// A surface without a name shows its id: id 7 at 640x360 reads "#7 640x360".
std::string Surface(const SurfaceRef& s) {
    if (s.id == 0) return "screen";
    return (s.name.empty() ? "#" + std::to_string(s.id) : s.name) + " " + std::to_string(s.width) + "x" +
           std::to_string(s.height);
}

std::string MaterialText(const DrawCommand& c) {
    return c.material ? c.material->shaderName() + " pass " + std::to_string(c.pass) : std::string("none");
}

const char* PrimitiveName(Primitive p) {
    switch (p) {
        case Primitive::Lines: return "Lines";
        case Primitive::LineStrip: return "LineStrip";
        case Primitive::Triangles: return "Triangles";
        case Primitive::TriangleStrip: return "TriangleStrip";
        case Primitive::Quads: return "Quads";
    }
    return "?";
}

// For operations that carry no data. The flag is tested before a command is built, so nothing is
// constructed while recording is off.
void RecordOp(DrawOp op) {
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = op;
    DrawRecorder::Record(std::move(c));
}

void RecordVector(DrawOp op, Vector3 v) {
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = op;
    c.vertex = v;
    DrawRecorder::Record(std::move(c));
}

// The command holds its own copy, so later changes to the caller's material do not rewrite what
// was recorded.
std::shared_ptr<const Material> Snapshot(const Material* material) {
    return material ? Material::Copy(*material, material->name()) : nullptr;
}

bool CheckOpen(const char* call) {
    if (Gl().open) return true;
    EngineLog::LogWarning(std::string(call) + " outside Begin/End is ignored");
    return false;
}

}  // namespace

// No texture gives id 0, which Surface prints as "screen". Name and size are copied, so a command
// can still be described after the texture is gone.
SurfaceRef SurfaceRef::Of(const Texture* texture) {
    if (!texture) return {};
    return {texture->instanceId(), texture->name(), texture->width(), texture->height()};
}

std::string DrawCommand::Describe() const {
    switch (op) {
        case DrawOp::CameraPass: return "CameraPass -> " + Surface(destination);
        // A plain copy from the screen into a 640x360 target named A reads "Blit screen -> A
        // 640x360"; the material part appears only when one was given.
        case DrawOp::Blit:
            return "Blit " + Surface(source) + " -> " + Surface(destination) +
                   (material ? " with " + MaterialText(*this) : std::string());
        case DrawOp::MaterialPass: return "MaterialPass " + MaterialText(*this);
        case DrawOp::Projector: return "Projector " + MaterialText(*this) + " ignore " + std::to_string(mask);
        case DrawOp::InvertCulling: return std::string("InvertCulling ") + (flag ? "on" : "off");
        case DrawOp::PushMatrix: return "PushMatrix";
        case DrawOp::PopMatrix: return "PopMatrix";
        case DrawOp::LoadIdentity: return "LoadIdentity";
        case DrawOp::LoadOrtho: return "LoadOrtho";
        case DrawOp::MultMatrix: return "MultMatrix";
        case DrawOp::Begin: return std::string("Begin ") + PrimitiveName(primitive);
        case DrawOp::Vertex: return "Vertex " + Num(vertex.x) + " " + Num(vertex.y) + " " + Num(vertex.z);
        case DrawOp::TexCoord: return "TexCoord " + Num(vertex.x) + " " + Num(vertex.y);
        case DrawOp::VertexColor:
            return "Color " + Num(color.r) + " " + Num(color.g) + " " + Num(color.b) + " " + Num(color.a);
        case DrawOp::End: return "End";
    }
    return "?";
}

// Switching off also empties the list, so read the commands first.
void DrawRecorder::SetRecording(bool on) {
    Recorder().recording = on;
    if (!on) Recorder().commands.clear();
}

bool DrawRecorder::recording() { return Recorder().recording; }

// This is the live list, which Clear, BeginFrame and SetRecording(false) empty; copy what has to
// last longer.
const std::vector<DrawCommand>& DrawRecorder::commands() { return Recorder().commands; }

std::vector<std::string> DrawRecorder::Lines() {
    std::vector<std::string> out;
    out.reserve(commands().size());
    for (const DrawCommand& c : commands()) out.push_back(c.Describe());
    return out;
}

std::vector<DrawCommand> DrawRecorder::OfKind(DrawOp op) {
    std::vector<DrawCommand> out;
    for (const DrawCommand& c : commands())
        if (c.op == op) out.push_back(c);
    return out;
}

void DrawRecorder::Clear() { Recorder().commands.clear(); }

void DrawRecorder::Record(DrawCommand command) {
    auto& state = Recorder();
    // Tested here as well because Record is public and can be reached without the callers' own
    // check.
    if (!state.recording) return;
    // Frame and camera are overwritten here, so whatever a caller put in them is lost.
    command.frame = Time::frameCount();
    command.camera = state.camera;
    state.commands.push_back(std::move(command));
}

void DrawRecorder::BeginFrame() { Recorder().commands.clear(); }

InstanceId DrawRecorder::currentCamera() { return Recorder().camera; }

void DrawRecorder::SetCurrentCamera(InstanceId camera) { Recorder().camera = camera; }

void Draw::Blit(const Texture* source, RenderTarget* destination, const Material* material, int pass) {
    // Allocation and the change of active target happen with the recorder on or off; only the
    // command below depends on it.
    if (destination) destination->Allocate();
    // A target not held by shared ownership cannot stay active past the call.
    RenderTarget::SetActive(destination ? std::static_pointer_cast<RenderTarget>(destination->weak_from_this().lock())
                                        : nullptr);
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = DrawOp::Blit;
    c.source = SurfaceRef::Of(source);
    c.destination = SurfaceRef::Of(destination);
    c.material = Snapshot(material);
    c.pass = pass;
    DrawRecorder::Record(std::move(c));
}

void Draw::MaterialPass(const Material& material, int pass) {
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = DrawOp::MaterialPass;
    c.material = Snapshot(&material);
    c.pass = pass;
    DrawRecorder::Record(std::move(c));
}

void Draw::SetInvertCulling(bool inverted) {
    // Setting the same value again records nothing: from off, the calls true, true, false leave
    // two commands, on and off.
    if (g_invertCulling == inverted) return;
    g_invertCulling = inverted;
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = DrawOp::InvertCulling;
    c.flag = inverted;
    DrawRecorder::Record(std::move(c));
}

bool Draw::invertCulling() { return g_invertCulling; }

void Immediate::PushMatrix() {
    Gl().stack.push_back(Gl().current);
    RecordOp(DrawOp::PushMatrix);
}

void Immediate::PopMatrix() {
    auto& gl = Gl();
    // The early return keeps back() away from an empty vector and records nothing, so each
    // recorded pop is one that took effect.
    if (gl.stack.empty()) {
        EngineLog::LogWarning("PopMatrix on an empty matrix stack is ignored");
        return;
    }
    gl.current = gl.stack.back();
    gl.stack.pop_back();
    RecordOp(DrawOp::PopMatrix);
}

void Immediate::LoadIdentity() {
    Gl().current = Matrix4x4::identity();
    RecordOp(DrawOp::LoadIdentity);
}

void Immediate::LoadOrtho() {
    // Replaces the current matrix instead of multiplying onto it; the saved ones on the stack are
    // untouched.
    Gl().current = Matrix4x4::Ortho(0, 1, 0, 1, -1, 100);
    RecordOp(DrawOp::LoadOrtho);
}

void Immediate::MultMatrix(const Matrix4x4& m) {
    // The new matrix goes on the right: LoadIdentity, then A, then B leaves identity * A * B. The
    // command keeps only the factor m, not the product.
    Gl().current = Gl().current * m;
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = DrawOp::MultMatrix;
    c.matrix = m;
    DrawRecorder::Record(std::move(c));
}

void Immediate::Begin(Primitive primitive) {
    // A nested Begin leaves the first primitive open with its own kind. The next End closes it,
    // and a second End is then ignored with a warning.
    if (Gl().open) {
        EngineLog::LogWarning("Begin inside Begin/End is ignored");
        return;
    }
    Gl().open = true;
    if (!DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = DrawOp::Begin;
    c.primitive = primitive;
    DrawRecorder::Record(std::move(c));
}

void Immediate::Vertex(Vector3 v) {
    if (CheckOpen("Vertex")) RecordVector(DrawOp::Vertex, v);
}

void Immediate::TexCoord(float x, float y) {
    if (CheckOpen("TexCoord")) RecordVector(DrawOp::TexCoord, Vector3(x, y, 0));
}

// The type is qualified because inside this class Color names the method.
void Immediate::Color(engine::Color color) {
    // CheckOpen comes first, so a misplaced call is warned about even while recording is off.
    if (!CheckOpen("Color") || !DrawRecorder::recording()) return;
    DrawCommand c;
    c.op = DrawOp::VertexColor;
    c.color = color;
    DrawRecorder::Record(std::move(c));
}

void Immediate::End() {
    if (!CheckOpen("End")) return;
    Gl().open = false;
    RecordOp(DrawOp::End);
}

int Immediate::matrixDepth() { return static_cast<int>(Gl().stack.size()); }

bool Immediate::inPrimitive() { return Gl().open; }

Matrix4x4 Immediate::matrix() { return Gl().current; }

// Assigning fresh states also switches recording off, sets the current camera to 0 and releases
// the material copies held by the commands.
void Immediate::Reset() {
    Gl() = ImmediateState{};
    g_invertCulling = false;
    Recorder() = RecorderState{};
}

}  // namespace citadel::engine
