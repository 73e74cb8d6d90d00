// Pictures of the UI: every enabled panel drawn as its root's camera sees
// it, into a picture of the screen's size, with Cairo.
//
// Panels draw in their order (UIPanel::list), each panel's draw calls in
// order, each draw call's quads in order, then its glyph runs. A quad shows
// its texture's part (sprites from their atlas picture, nine quads for a
// sliced sprite) tinted by its vertex colour and faded by its alpha; a
// quad whose texture has no pixels is filled with its colour. Glyph runs
// draw their font's real glyphs. A clipping panel clips to its clip region,
// fading over its softness as the panel's soft clip does (alpha rises from
// 0 at the region's edge to 1 at the softness inside it), and a panel inside
// clipping panels is clipped by theirs too. Texels map to pixels one to one
// when the UI's scale allows, and are then copied exactly; scaled quads are
// filtered bilinearly.
//
// Over the panels go the enabled line renderers, as polylines of their
// start width shaded from their start to their end colour (through the UI
// root above them, or the main camera), and the quads of this frame's
// recorded immediate calls in the unit-square projection (screen fades), in
// their colour; the draw recorder has to be on for those.
//
// With `outline`, every drawn panel's widgets get their rectangle and name
// drawn on top (names need a font: see SnapshotOptions). Each draw call's on-render hook runs before it is drawn.
// The renderer keeps converted textures and loaded fonts between pictures;
// keep one renderer for a run. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Color.h"

namespace citadel::engine {
class PixelTexture;
}

namespace citadel::uikit {

struct SnapshotOptions {
    bool outline = false;
    // The font file outline names are written in; empty: the font of the
    // first glyph run drawn, else the labels' default font, and no names
    // when there is none.
    std::string outlineFont;
    // What lies under the UI.
    engine::Color background{0.0f, 0.0f, 0.0f, 1.0f};
};

class UISnapshot {
public:
    UISnapshot();
    ~UISnapshot();
    UISnapshot(const UISnapshot&) = delete;
    UISnapshot& operator=(const UISnapshot&) = delete;

    // Draws the UI now into the renderer's picture.
    void Render(const SnapshotOptions& options = {});
    // The last picture as PNG bytes; empty before the first Render.
    std::string EncodePng() const;
    // The last picture as a texture (row 0 at the bottom, straight alpha).
    std::shared_ptr<engine::PixelTexture> Picture() const;
    // Render, then write the PNG to `path`; false with `error` set when
    // the file cannot be written.
    bool WritePng(const std::string& path, const SnapshotOptions& options = {}, std::string* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace citadel::uikit
