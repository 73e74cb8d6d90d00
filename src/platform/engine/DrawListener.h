// Components that take part in a camera's pass implement these; the pass
// finds them on the objects concerned, enabled and active ones only (see
// Camera::Render). An exception from one is logged and contained.
#pragma once

namespace citadel::engine {

class Camera;
class RenderTarget;

class DrawListener {
public:
    virtual ~DrawListener() = default;
    // This object's camera is about to draw.
    virtual void OnCameraAboutToDraw(Camera& camera) { (void)camera; }
    // A renderer of this object is about to be drawn by `camera`: once per
    // pass of each camera that sees it.
    virtual void OnBeforeDrawn(Camera& camera) { (void)camera; }
};

// A post effect on a camera's object: it gets the finished picture of each
// pass and writes the picture shown (or handed to the next effect) into
// `destination` (nullptr: the screen, or the camera's own target).
class ImageEffect {
public:
    virtual ~ImageEffect() = default;
    virtual void OnImageDrawn(RenderTarget& source, RenderTarget* destination) = 0;
};

}  // namespace citadel::engine
