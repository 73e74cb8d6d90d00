// Components that take part in a camera's pass implement these; the pass
// finds them on the objects concerned, enabled and active ones only (see
// Camera::Render). An exception from one is logged and contained.
//
// Every DrawListener is listed while it exists, so a pass visits the few
// listeners rather than every renderer.
#pragma once

#include <vector>

namespace citadel::engine {

class Camera;
class Component;
class RenderTarget;

class DrawListener {
public:
    DrawListener();
    DrawListener(const DrawListener&);
    DrawListener& operator=(const DrawListener&) = default;
    virtual ~DrawListener();
    // The listeners that are components, in the order they were made.
    static std::vector<Component*> All();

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
