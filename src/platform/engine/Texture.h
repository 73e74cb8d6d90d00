// What materials, cameras and widgets show: a picture of a size. A
// PixelTexture holds its pixels; a RenderTarget is what a camera draws
// into. Main thread only.
#pragma once

#include <string>

#include "platform/engine/Object.h"

namespace citadel::engine {

class Texture : public Object {
public:
    int width() const { return _width; }
    int height() const { return _height; }

protected:
    Texture(int width, int height, std::string name) : Object(std::move(name)), _width(width), _height(height) {}

private:
    int _width;
    int _height;
};

}  // namespace citadel::engine
