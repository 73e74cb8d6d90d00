/*
 * Keeps a registry of existing DrawListener objects, filled by the constructors and emptied by the
 * destructor, from which All picks the live components.
 */
#include "platform/engine/DrawListener.h"

#include <algorithm>

#include "platform/engine/Component.h"

namespace citadel::engine {
namespace {

std::vector<DrawListener*>& Listeners() {
    static std::vector<DrawListener*> listeners;
    return listeners;
}

}  // namespace

DrawListener::DrawListener() { Listeners().push_back(this); }

// A copy has its own address, so it must register itself too.
DrawListener::DrawListener(const DrawListener&) { Listeners().push_back(this); }

DrawListener::~DrawListener() { std::erase(Listeners(), this); }

std::vector<Component*> DrawListener::All() {
    std::vector<Component*> out;
    for (DrawListener* l : Listeners())
        if (auto* c = dynamic_cast<Component*>(l); c && Object::IsAlive(c)) out.push_back(c);
    return out;
}

}  // namespace citadel::engine
