// "citadel avatar render": a picture of a character model as the client
// assembles it (every skinned part combined on the skeleton, bones matched
// by name), posed by one of its clips at a given time, with its bones drawn
// over the mesh. For checking content without a device.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Command.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Numbers.h"
#include "platform/engine/Renderer.h"
#include "platform/model/Model.h"
#include "platform/model/ModelPicture.h"
#include "util/file/FileTool.h"

namespace citadel::app {
namespace {

// Turns a model file into a PNG in one pass: load, instantiate, join the skinned parts, pose,
// draw, write. The parser fills a shared AvatarOptions, and the action hands it to Render, which
// stops at the first step that fails and returns the code from Fail. Optional members tell an
// option that was not given from one that was, so the defaults of PictureOptions and of the
// animator stay in force unless overridden.
struct AvatarOptions {
    std::string model;
    std::optional<std::string> clip;
    std::optional<double> time;
    std::string out;
    std::optional<std::string> size;
    std::optional<double> yaw;
    bool noBones = false;
};

// Gives each failure of this command exit code 2, the same code a malformed command line gets, so
// callers can write return Fail(...) in one step.
int Fail(const std::string& message) {
    std::fprintf(stderr, "citadel avatar render: %s\n", message.c_str());
    return 2;
}

// "WxH" with both sides in [1, 4096].
bool ParseSize(const std::string& text, int& w, int& h) {
    // Splits at the first x: "640x480" has it at index 3, giving "640" and "480". The outputs are
    // assigned only after both sides pass, so a refused size leaves w and h as they were.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const auto width = engine::ParseInt32(std::string_view(text).substr(0, x));
    const auto height = engine::ParseInt32(std::string_view(text).substr(x + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > 4096 || *height > 4096) return false;
    w = static_cast<int>(*width);
    h = static_cast<int>(*height);
    return true;
}

int Render(const AvatarOptions& o) {
    model::PictureOptions picture;
    // With no --size the parse is skipped and the picture keeps its own default width and height.
    if (o.size && !ParseSize(*o.size, picture.width, picture.height))
        return Fail("--size must be WxH with sides from 1 to 4096, not " + *o.size);
    if (o.yaw) picture.yawDegrees = static_cast<float>(*o.yaw);
    picture.drawBones = !o.noBones;
    const auto bytes = Core::FileTool::ReadBytesFromFile(o.model);
    if (!bytes) return Fail("cannot read " + o.model);
    std::string error;
    const model::ModelPtr model =
        model::LoadModel(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), "Avatar", &error);
    if (!model) return Fail(o.model + ": " + error);

    engine::GameObject* root = model->Instantiate();
    std::vector<std::string> missing;
    // Parts are joined before the animator is used, so the pose applies to the assembled skeleton.
    // Having no skinned parts is fatal, but bones that could not be matched only produce warnings
    // below and the picture is still drawn.
    if (!model::AssembleParts(*root, &missing)) return Fail(o.model + " has no skinned parts");
    for (const std::string& name : missing) std::fprintf(stderr, "citadel avatar render: no bone named %s\n", name.c_str());
    auto* animator = root->GetComponent<engine::Animator>();
    // The clip is chosen before time is advanced, so --time 1.5 moves the named clip forward by
    // 1.5 seconds in a single step.
    if (o.clip && !animator->Play(*o.clip)) return Fail("no clip named " + *o.clip);
    const float seconds = static_cast<float>(o.time.value_or(0.0));
    animator->Advance(seconds);
    const model::Picture drawn = model::DrawModelPicture(*root, picture);
    if (!model::WritePng(drawn, o.out, &error)) return Fail(error);
    // An empty state means that no clip is playing; the report then says "bind pose" instead of
    // reading a clip name.
    const auto state = animator->CurrentState();
    std::printf("%s: %s at %.3f s, %d triangles, %d bones, %dx%d -> %s\n", o.model.c_str(),
                state ? state->clipName.c_str() : "bind pose", static_cast<double>(seconds), drawn.triangles,
                drawn.bones, drawn.width, drawn.height, o.out.c_str());
    // root is a raw pointer that this function never deletes. The reset comes after the last use
    // of root and animator.
    engine::ResetEngine();
    return 0;
}

void RegisterAvatarCommand(Command& root) {
    auto& avatar = root.Subcommand("avatar", "Character model pictures");
    auto o = std::make_shared<AvatarOptions>();
    auto& render = avatar.Subcommand("render", "Writes a PNG of a character model's skinned mesh and bones at a clip time");
    render.Positional("model", o->model, "The model (.glb or .gltf)", true);
    render.Option("--clip", o->clip, "The clip to pose the model with (default: the first clip)");
    render.Option("--time", o->time, "Seconds into the clip (default 0)");
    render.Option("-o,--out", o->out, "PNG file to write");
    render.Option("--size", o->size, "Picture size WxH (default 512x512)");
    render.Option("--yaw", o->yaw, "Degrees the view turns from the front about the vertical (default 30)");
    render.Flag("--no-bones", o->noBones, "Leave the bones out");
    // Option has no way to mark itself required, unlike Positional, so a missing --out is caught
    // here, before the model is read.
    render.Action([o] { return o->out.empty() ? Fail("--out is required") : Render(*o); });
}

const CommandRegistration kRegistration{RegisterAvatarCommand};

}  // namespace
}  // namespace citadel::app
