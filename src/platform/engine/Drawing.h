// What effects ask the renderer to do, and the recorder that keeps it.
//
// Nothing is drawn headless. Every drawing request goes through the calls
// below: copies between pictures (Blit, optionally through a material
// pass), material passes, projector draws, the immediate-mode calls
// (matrix stack, Begin/Vertex/Color/End) and the camera passes themselves.
// While the recorder is on, each request becomes one DrawCommand with the
// frame, the camera whose pass is under way (0 outside one), the pictures
// involved and a copy of the material as it was at the call, so a test can
// check exactly what an effect asked for, frame by frame. The list holds
// the current frame's commands: it is emptied when a frame begins. While
// the recorder is off a request costs a branch.
//
// Immediate mode keeps its own state whether recording or not: a matrix
// stack (PopMatrix on an empty stack is ignored and logged) and the open
// primitive (Vertex and Color outside Begin/End are ignored and logged).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Color.h"
#include "platform/engine/Material.h"
#include "platform/engine/Matrix4x4.h"
#include "platform/engine/Object.h"
#include "platform/engine/Vector.h"

namespace citadel::engine {

class RenderTarget;
class Texture;

enum class DrawOp : int {
    CameraPass,    // a camera drew the scene into `destination`
    Blit,          // `source` copied into `destination`, through `material` when set
    MaterialPass,  // `material` made current with `pass` for the next geometry
    Projector,     // a projector drew `material` onto what it covers (mask: layers ignored)
    InvertCulling, // back-face culling turned around (flag) or back
    PushMatrix,
    PopMatrix,
    LoadIdentity,
    LoadOrtho,     // the unit square, (0, 0) bottom-left to (1, 1) top-right
    MultMatrix,
    Begin,         // primitive
    Vertex,
    TexCoord,      // vertex.x, vertex.y
    VertexColor,   // color
    End,
};

enum class Primitive : int { Lines = 0, LineStrip = 1, Triangles = 2, TriangleStrip = 3, Quads = 4 };

// A picture named in a command: id 0 is the screen (or none).
struct SurfaceRef {
    InstanceId id = 0;
    std::string name;
    int width = 0;
    int height = 0;
    static SurfaceRef Of(const Texture* texture);
};

struct DrawCommand {
    DrawOp op = DrawOp::CameraPass;
    std::int64_t frame = 0;
    InstanceId camera = 0;
    SurfaceRef source;
    SurfaceRef destination;
    std::shared_ptr<const Material> material;
    int pass = -1;
    Primitive primitive = Primitive::Lines;
    Vector3 vertex;
    Color color;
    Matrix4x4 matrix;
    std::int32_t mask = 0;
    bool flag = false;

    // One line, e.g. "Blit A 1280x720 -> B 640x360 material Fx/Bloom pass 0";
    // the screen reads "screen".
    std::string Describe() const;
};

class DrawRecorder {
public:
    // Off until switched on (and after ResetEngine).
    static void SetRecording(bool on);
    static bool recording();
    // The current frame's commands, oldest first.
    static const std::vector<DrawCommand>& commands();
    // Describe() of each.
    static std::vector<std::string> Lines();
    // Only the commands of one kind.
    static std::vector<DrawCommand> OfKind(DrawOp op);
    static void Clear();
    // Adds one command (stamped with the frame and the current camera)
    // when recording.
    static void Record(DrawCommand command);
    // Called by the frame driver as a frame begins.
    static void BeginFrame();
    // The camera whose pass is under way (0: none); set by Camera::Render.
    static InstanceId currentCamera();
    static void SetCurrentCamera(InstanceId camera);
};

class Draw {
public:
    // Copies `source` (nullptr: the screen) into `destination` (nullptr:
    // the screen), through `material`'s `pass` when a material is given
    // (pass -1: every pass). The destination becomes the active target.
    static void Blit(const Texture* source, RenderTarget* destination, const Material* material = nullptr,
                     int pass = -1);
    // Makes `material`'s `pass` current for the immediate calls that follow.
    static void MaterialPass(const Material& material, int pass);
    // Turns back-face culling around (for mirrored views); recorded when it
    // changes.
    static void SetInvertCulling(bool inverted);
    static bool invertCulling();
};

// Immediate-mode drawing (see above).
class Immediate {
public:
    static void PushMatrix();
    static void PopMatrix();
    static void LoadIdentity();
    static void LoadOrtho();
    static void MultMatrix(const Matrix4x4& m);
    static void Begin(Primitive primitive);
    static void Vertex(Vector3 v);
    static void Vertex(float x, float y, float z) { Vertex(Vector3(x, y, z)); }
    static void TexCoord(float x, float y);
    static void Color(engine::Color c);
    static void End();
    // Depth of the matrix stack and whether a primitive is open.
    static int matrixDepth();
    static bool inPrimitive();
    // The current matrix (identity, or the unit-square projection after
    // LoadOrtho, times what was multiplied on).
    static Matrix4x4 matrix();
    // Empties the stack and closes any primitive (ResetEngine).
    static void Reset();
};

}  // namespace citadel::engine
