// Messages to named scene objects: a text argument for a named method of
// the object found by name, delivered on the main thread at the start of
// the next frame. Any thread may send (the native bridge answers from its
// own); the queue is drained by the frame driver.
//
// An object receives a method's messages through listeners registered on
// it or, when none of them takes the method, through its first component
// that is a MessageReceiver. The receiver is looked up by name at
// delivery: a message whose receiver was destroyed or renamed in the
// meantime, or that the receiver does not take, is dropped with a log
// line. A listener goes when its object is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Callback.h"

namespace citadel::engine {

class GameObject;

// A component that takes every message sent to its object's name.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual void OnMessage(std::string_view method, const std::string& arg) = 0;
};

class Messages {
public:
    using ListenerId = std::uint64_t;

    // Queues the message; safe from any thread.
    static void SendMessage(std::string receiver, std::string method, std::string arg);

    // Calls `handler` with the argument of every message for `method` to
    // `receiver`'s name while `receiver` lives. 0 (nothing registered) for
    // nullptr or a destroyed object.
    static ListenerId Listen(GameObject* receiver, std::string method, Callback<const std::string&> handler);
    // Unknown ids are ignored.
    static void Unlisten(ListenerId id);

    // Delivers every message queued so far (main thread; the frame driver
    // calls this each frame). Returns how many reached a listener.
    static std::size_t DeliverQueued();
    // Messages waiting for delivery.
    static std::size_t queued();
    // Drops queued messages and listeners (engine reset).
    static void Clear();
};

}  // namespace citadel::engine
