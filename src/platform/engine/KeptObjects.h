// Engine objects that belong to no scene object (textures, render targets
// made by scripts): the engine holds them from creation until they are
// destroyed, as it holds scene objects, so a script's reference never
// decides their lifetime. Main thread only.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/engine/Object.h"

namespace citadel::engine {

class KeptObjects {
public:
    // Holds `object` until Drop (its destroy) or Clear. Returns it.
    template <class T>
    static std::shared_ptr<T> Keep(std::shared_ptr<T> object) {
        KeepObject(object);
        return object;
    }
    // Lets go of `object`; unknown objects are ignored.
    static void Drop(const Object* object);
    static std::size_t size();
    // Lets go of every object (engine reset).
    static void Clear();

private:
    static void KeepObject(std::shared_ptr<Object> object);
};

}  // namespace citadel::engine
