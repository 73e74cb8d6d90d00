/*
 * Tests pixel textures from PNG decoding to mip generation, then the render target pool and how
 * materials refer to textures. Input files are made in memory: valid ones by libpng, and ones with
 * false size claims chunk by chunk with correct checksums, so that rejection comes from the size
 * or data checks and not from a broken container. Pixel edits stay pending until Apply rebuilds
 * the smaller levels from level zero.
 */
#include "platform/engine/PixelTexture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "EngineFixture.h"
#include "platform/engine/Material.h"
#include "platform/engine/RenderTarget.h"
#include "platform/engine/ScriptError.h"

using namespace citadel::engine;
using citadel::testing::EngineTest;

namespace {

// A PNG file written by libpng: `width` x `height` RGBA pixels, row 0 the
// top row of the file.
std::string WritePng(int width, int height, const std::vector<std::uint8_t>& rgbaTopDown) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Writing takes two calls: with a null buffer libpng just reports the size needed, and the
    // second call fills a buffer of that size. A row stride of 0 means tightly packed rows.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgbaTopDown.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgbaTopDown.data(), 0, nullptr));
    bytes.resize(size);
    return bytes;
}

// Appends the highest byte first, as PNG integers require: 4096 becomes 00 00 10 00.
void PutBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// A chunk is length, type, data and checksum. The length counts the data alone, while the CRC
// covers type and data together, which is why the two are joined first.
void PutChunk(std::string& png, const std::string& type, const std::string& data) {
    const std::string body = type + data;
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    png += body;
    PutBigEndian(png, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A well-formed file claiming a picture of the given size whose pixel data
// is a few bytes: what a decompression bomb looks like before inflating.
std::string ClaimingPng(std::uint32_t width, std::uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    // The explicit length of 5 is needed because the literal contains zero bytes, where
    // construction from a plain C string would stop.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    PutChunk(png, "IHDR", header);
    const std::string row(16, '\0');
    std::string packed(compressBound(static_cast<uLong>(row.size())), '\0');
    // Goes in as the buffer's capacity and comes back as the compressed size, which is then used
    // to cut off the unused tail.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(row.data()),
             static_cast<uLong>(row.size()));
    PutChunk(png, "IDAT", packed.substr(0, packedSize));
    PutChunk(png, "IEND", "");
    return png;
}

using PixelTextureTest = EngineTest;

}  // namespace

TEST_F(PixelTextureTest, APngDecodesWithItsBottomRowFirst) {
    // 2 x 2: top row red, green; bottom row blue, half-transparent white.
    const std::string png = WritePng(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
    std::string error;
    const auto texture = PixelTexture::FromPng(png, &error, "tile");
    ASSERT_NE(texture, nullptr) << error;
    EXPECT_EQ(texture->width(), 2);
    EXPECT_EQ(texture->name(), "tile");
    // Row 0 of the texture is the bottom one, so blue, from the file's second row, is read at y =
    // 0 and red at y = 1.
    EXPECT_EQ(texture->GetPixel(0, 0), ColorBytes(0, 0, 255, 255));
    EXPECT_EQ(texture->GetPixel(1, 0), ColorBytes(255, 255, 255, 128));
    EXPECT_EQ(texture->GetPixel(0, 1), ColorBytes(255, 0, 0, 255));
    EXPECT_EQ(texture->GetPixel(1, 1), ColorBytes(0, 255, 0, 255));
    EXPECT_FALSE(texture->hasPendingChanges());
}

TEST_F(PixelTextureTest, HostileOrDamagedPngsAreErrorsNotAllocations) {
    const std::string good = WritePng(4, 4, std::vector<std::uint8_t>(64, 7));
    // The error text is matched as a substring, so each file has to fail for its own reason.
    // 4096x4096 gets past the size limits and fails because its data is far too short, while one
    // more row already exceeds them. The last case cuts 20 bytes off a good file: the 12-byte end
    // chunk and the last 8 bytes before it.
    struct Case {
        std::string bytes;
        const char* error;
    } cases[] = {
        {ClaimingPng(100000, 100000), "over the texture limits"},
        {ClaimingPng(PixelTexture::kMaxSide + 1, 1), "over the texture limits"},
        {ClaimingPng(4096, 4097), "over the texture limits"},
        {ClaimingPng(4096, 4096), "cannot hold 4096x4096 pixels"},
        {"GIF89a", "not a readable PNG"},
        {good.substr(0, good.size() - 20), "damaged PNG"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(PixelTexture::FromPng(c.bytes, &error), nullptr) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.error << " gave: " << error;
    }
}

TEST_F(PixelTextureTest, ApplyRebuildsTheMipChainFromLevelZero) {
    // Each level halves both sides but never below 1: 4x2, 2x1, 1x1, which makes three levels.
    PixelTexture texture(4, 2, true);
    EXPECT_EQ(texture.mipCount(), 3);
    EXPECT_EQ(texture.LevelWidth(1), 2);
    EXPECT_EQ(texture.LevelHeight(1), 1);
    EXPECT_EQ(texture.LevelWidth(2), 1);
    texture.Fill({200, 100, 0, 255});
    EXPECT_TRUE(texture.SetPixel(0, 0, {0, 0, 0, 255}));
    // Valid x runs from 0 to 3, so 4 is refused with false and no exception.
    EXPECT_FALSE(texture.SetPixel(4, 0, {0, 0, 0, 255}));
    EXPECT_TRUE(texture.hasPendingChanges());
    texture.Apply();
    EXPECT_FALSE(texture.hasPendingChanges());
    // This pixel averages a 2x2 block with one black and three filled pixels: 200 * 3 / 4 = 150
    // and 100 * 3 / 4 = 75. The block beside it has no black pixel and keeps its colour.
    EXPECT_EQ(texture.GetPixel(0, 0, 1), ColorBytes(150, 75, 0, 255));
    EXPECT_EQ(texture.GetPixel(1, 0, 1), ColorBytes(200, 100, 0, 255));
    // The last level averages the two above it: (150 + 200) / 2 = 175, and (75 + 100) / 2 = 87.5,
    // which rounds up to 88.
    EXPECT_EQ(texture.GetPixel(0, 0, 2), ColorBytes(175, 88, 0, 255));
    // Level zero has 4 * 2 = 8 pixels, so a list of 3 colours is refused.
    EXPECT_FALSE(texture.SetPixels(std::vector<ColorBytes>(3), 0));
    EXPECT_THROW(PixelTexture(0, 4), citadel::ScriptError);
    EXPECT_THROW(PixelTexture(PixelTexture::kMaxSide, PixelTexture::kMaxSide), citadel::ScriptError);
}

TEST_F(PixelTextureTest, ThePoolLendsAFreeTargetOfTheSameShapeAgainAndMaterialsHoldTextures) {
    auto a = RenderTargetPool::Get(256, 128, 24);
    auto b = RenderTargetPool::Get(256, 128, 24);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->isAllocated());
    EXPECT_EQ(RenderTargetPool::lentCount(), 2u);
    // Once released, the target is free for a request with the same width, height and depth, so
    // the next line gets the same object back.
    RenderTargetPool::Release(a);
    EXPECT_EQ(RenderTargetPool::Get(256, 128, 24), a);
    EXPECT_NE(RenderTargetPool::Get(256, 128, 16), a) << "another depth is another target";
    // Three targets exist: the first two, and the one with depth 16.
    EXPECT_EQ(RenderTargetPool::size(), 3u);
    Material material("Unlit");
    material.SetTexture("_MainTex", b);
    EXPECT_EQ(material.GetTexture("_MainTex"), b);
    EXPECT_EQ(material.GetTextureName("_MainTex"), b->name());
    // Destroys the engine object while b and the material still refer to it, so the material has
    // to check that it is alive when the texture is read.
    Object::DestroyNow(b.get());
    EXPECT_EQ(material.GetTexture("_MainTex"), nullptr) << "a destroyed texture reads as none";
    b = RenderTargetPool::Get(256, 128, 24);
    EXPECT_TRUE(Object::IsAlive(b.get())) << "the pool never lends a destroyed target";
    RenderTarget::SetActive(b);
    EXPECT_EQ(RenderTarget::Active(), b);
    EXPECT_THROW(RenderTargetPool::Get(0, 10), citadel::ScriptError);
}
