/*
 * Loads the demo knight and small hand-made glTF texts, and checks the model that comes out. The
 * tests follow the way a model is used: bytes go through LoadModel, the model is instantiated as
 * game objects, its parts are combined into one skinned mesh, and that is posed by clips and drawn
 * to a picture. Broken or oversized input has to give a null model and a reason. The engine is
 * reset before and after each test, because game objects live in state that the tests share. The
 * last test compares the committed file with what its generator script writes.
 */
#include "platform/model/Model.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Renderer.h"
#include "platform/model/ModelPicture.h"
#include "support/TempDir.h"

using namespace citadel;
using namespace citadel::engine;
using citadel::model::LoadModel;
using citadel::model::ModelLimits;

namespace {

// Built from the source folder set at compile time, so the tests do not depend on the directory
// they are started in.
const std::string kKnight = std::string(CITADEL_SOURCE_DIR) + "/content/demo/Characters/Knight/knight.glb";

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // which shows up as a failed load in the tests.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Compares each axis on its own, so a failure tells which coordinate is off.
void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A one-triangle glTF text with its buffer in a data URI; `accessor`,
// `buffer` and `nodes` replace those parts of the document.
std::string Triangle(const std::string& accessor = R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"})",
                     const std::string& buffer =
                         R"({"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"})",
                     const std::string& nodes = R"([{"name":"tri","mesh":0}])") {
    // The defaults agree with each other: 3 positions of 3 floats at 4 bytes each make the 36
    // bytes that both the buffer and its view declare. A test that raises the accessor's count
    // alone therefore makes it reach past the data.
    return R"({"asset":{"version":"2.0"},"nodes":)" + nodes +
           R"(,"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"accessors":[)" + accessor +
           R"(],"bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[)" + buffer + "]}";
}

class ModelTest : public ::testing::Test {
protected:
    ModelTest() { ResetEngine(); }
    ~ModelTest() override { ResetEngine(); }
    // Read again for each test, which gives the damaged copies an intact original to start from.
    const std::string knight = ReadAll(kKnight);
};

}  // namespace

TEST_F(ModelTest, TheDemoKnightLoadsWithItsPartsBonesAndClips) {
    std::string error;
    const auto model = LoadModel(knight, "Knight", &error);
    ASSERT_NE(model, nullptr) << error;
    EXPECT_EQ(model->nodes.size(), 14u);
    EXPECT_EQ(model->skins.size(), 2u);
    ASSERT_EQ(model->parts.size(), 2u);
    const auto* body = model->FindPart("Body");
    const auto* head = model->FindPart("Head");
    ASSERT_TRUE(body && head);
    // The vertex counts here, 240 and 72, add up to the 312 that the assembled mesh must have
    // further down.
    EXPECT_EQ(body->mesh->vertexCount(), 10u * 24u);
    EXPECT_EQ(body->mesh->subMeshCount(), 2);
    EXPECT_EQ(body->boneNames.size(), 11u);
    EXPECT_EQ(head->mesh->vertexCount(), 3u * 24u);
    // The order matters too: vertices refer to bones by their place in this list.
    EXPECT_EQ(head->boneNames, (std::vector<std::string>{"Head", "Spine"}));
    EXPECT_EQ(head->materials[0]->name(), "Skin");
    // An empty text means that the mesh's own consistency check found nothing to report.
    EXPECT_EQ(body->mesh->Check(), "");
    ASSERT_EQ(model->clips.size(), 2u);
    EXPECT_EQ(model->clips[0]->name(), "idle");
    EXPECT_TRUE(model->clips[0]->loop());
    EXPECT_EQ(model->clips[1]->name(), "wave");
    EXPECT_FALSE(model->clips[1]->loop());
    EXPECT_FLOAT_EQ(model->FindClip("wave")->length(), 2.0f);
}

TEST_F(ModelTest, AxesAreMirroredAcrossX) {
    const auto model = LoadModel(knight, "Knight");
    ASSERT_NE(model, nullptr);
    // The left arm sits on glTF's +X, the engine's -X.
    ExpectNear(model->nodes[static_cast<std::size_t>(model->FindNode("UpperArm.L"))].position, {-0.22f, 0.25f, 0});
    // The nose (on the front, +Z) stays in front.
    EXPECT_GT(model->FindPart("Head")->mesh->bounds.max().z, 0.18f);
    // A glTF turn of -25 degrees about +Y is +25 here.
    BonePose pose;
    // Sampling takes these along from call to call; a new set is enough for a single sample.
    TrackCursors cursors;
    const auto wave = model->FindClip("wave");
    wave->SampleTrack(static_cast<std::size_t>(wave->FindTrack("Head")), 0.6f, pose, cursors);
    // Mirroring one axis reverses the sense of a turn about either of the others, so the sign of
    // the angle changes along with the X positions.
    EXPECT_TRUE(pose.rotation == Quaternion::AngleAxis(25, Vector3::up()));
}

TEST_F(ModelTest, TheAssembledKnightSitsOnItsSkeletonAndFollowsItsClips) {
    const auto model = LoadModel(knight, "Knight");
    ASSERT_NE(model, nullptr);
    GameObject* root = model->Instantiate();
    std::vector<std::string> missing;
    SkinnedMeshRenderer* combined = model::AssembleParts(*root, &missing);
    ASSERT_NE(combined, nullptr);
    EXPECT_TRUE(missing.empty());
    // 10 * 24 vertices of the body and 3 * 24 of the head. The submeshes add up the same way, 2
    // and 1 to 3, so each material keeps its own.
    EXPECT_EQ(combined->sharedMesh()->vertexCount(), 312u);
    EXPECT_EQ(combined->sharedMesh()->subMeshCount(), 3);
    EXPECT_EQ(combined->bones().size(), 13u);  // 11 + 2, kept per part
    // At the bind pose every vertex is where the mesh has it (mirrored).
    const auto& mesh = *combined->sharedMesh();
    std::vector<Vector3> posed = combined->PosedVertices();
    // Holds only before a clip has played, so this comparison comes ahead of the animator.
    for (std::size_t i = 0; i < posed.size(); ++i) ExpectNear(posed[i], mesh.vertices[i]);

    // Waving: the right hand (engine +X) goes above the head, the left
    // arm hangs.
    auto* animator = root->GetComponent<Animator>();
    ASSERT_TRUE(animator->Play("wave"));
    // One second is the middle of the clip, which is 2 seconds long.
    animator->Advance(1.0f);
    posed = combined->PosedVertices();
    // Starts below the model, so the first vertex above -1 takes its place.
    Vector3 highest(0, -1, 0);
    float highestLeft = -1;
    for (const Vector3& v : posed) {
        if (v.y > highest.y) highest = v;
        // The engine's left is -X, and the limit of -0.3 leaves out the trunk, so that only
        // vertices well out to that side count.
        if (v.x < -0.3f) highestLeft = std::fmax(highestLeft, v.y);
    }
    EXPECT_GT(highest.y, 1.9f);
    EXPECT_GT(highest.x, 0.0f);
    EXPECT_LT(highestLeft, 1.5f);
}

TEST_F(ModelTest, HostileOrOversizedInputsAreRefused) {
    // Writes a 32-bit number into a copy of the knight, lowest byte first as GLB stores it:
    // 0x7FFFFFF0 becomes F0 FF FF 7F. In a GLB file the version stands at offset 4 and the length
    // of the first chunk at offset 12.
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = knight;
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // Only a few hundred bytes long but 200 arrays deep, so a limit on size would not catch it;
    // the limit on nesting has to.
    const std::string deep = R"({"asset":{"version":"2.0"},"extras":)" + std::string(200, '[') + std::string(200, ']') + "}";
    ModelLimits tight;
    // The knight has 14 nodes, so the same bytes that load under the default limits are refused
    // under this one.
    tight.maxNodes = 4;
    // Each row is an input, the limits to load it with, and a part of the message it must give.
    // The row cut to 14 bytes keeps the 12-byte GLB header and just two bytes of the chunk header
    // after it.
    struct Case {
        const char* what;
        std::string bytes;
        ModelLimits limits;
        const char* error;
    } cases[] = {
        {"truncated glb", knight.substr(0, knight.size() - 100), {}, "length does not match"},
        {"glb header only", knight.substr(0, 14), {}, "truncated GLB header"},
        {"glb version 1", patched(4, 1), {}, "version 2"},
        {"json chunk past the end", patched(12, 0x7FFFFFF0), {}, "runs past"},
        {"file over the limit", knight, ModelLimits{1000}, "too large"},
        {"too many nodes", knight, tight, "too many nodes"},
        {"deep json", deep, {}, "nested deeper"},
        {"huge accessor count", Triangle(R"({"bufferView":0,"componentType":5126,"count":1000000000,"type":"VEC3"})"), {},
         "too many elements"},
        {"accessor past its data", Triangle(R"({"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"})"), {},
         "runs past its data"},
        {"external buffer", Triangle({}, R"({"byteLength":36,"uri":"../../etc/passwd"})"), {}, "not found"},
        {"node cycle", Triangle({}, {}, R"([{"name":"a","children":[1]},{"name":"b","children":[0]}])"), {}, ""},
        {"not gltf", "hello", {}, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(LoadModel(c.bytes, "m", &error, c.limits), nullptr) << c.what;
        // An empty expected text is found in any message, so rows that have one rely on the check
        // below, which asks for some reason to be given.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // The same one-triangle file, well formed, loads.
    std::string error;
    // Shows that the template itself is valid, so the refusals above come from the parts that were
    // replaced.
    const auto ok = LoadModel(Triangle(), "m", &error);
    ASSERT_NE(ok, nullptr) << error;
    EXPECT_EQ(ok->parts[0].mesh->triangleCount(), 1u);
}

TEST_F(ModelTest, ThePictureShowsTheMeshAndItsBones) {
    const auto model = LoadModel(knight, "Knight");
    ASSERT_NE(model, nullptr);
    GameObject* root = model->Instantiate();
    ASSERT_NE(model::AssembleParts(*root), nullptr);
    model::PictureOptions options;
    options.width = 64;
    options.height = 96;
    const model::Picture picture = model::DrawModelPicture(*root, options);
    EXPECT_EQ(picture.bones, 11);  // every bone but the root has a parent bone
    EXPECT_GT(picture.triangles, 40);
    // The centre column crosses the body: not the background there.
    const std::size_t middle = (48u * 64u + 32u) * 4u;
    EXPECT_NE(picture.rgba[middle + 2], 43);  // background blue byte (0.17 * 255)

    const citadel::testing::TempDir dir;
    std::string error;
    ASSERT_TRUE(model::WritePng(picture, dir / "knight.png", &error)) << error;
    // libpng wants the structure zeroed and its version set before reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir / "knight.png").c_str()));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 96u);
    // Only the header was read, so the reader has to be released by hand; finishing the read would
    // have done that.
    png_image_free(&image);
    // Missing folders are not created; the write reports failure instead.
    EXPECT_FALSE(model::WritePng(picture, dir / "missing/knight.png", &error));
}

TEST_F(ModelTest, TheCommittedKnightIsWhatTheToolWrites) {
    const citadel::testing::TempDir dir;
    const std::string out = dir / "knight.glb";
    const std::string command =
        "python3 " + std::string(CITADEL_SOURCE_DIR) + "/tools/characters/make_demo_character.py " + out;
    // Comes before the tool is run, so that a machine without Python skips the test and does not
    // fail it.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Compared byte for byte, so a change to the tool that alters its output needs the committed
    // file written anew along with it.
    EXPECT_EQ(ReadAll(out), knight);
}
