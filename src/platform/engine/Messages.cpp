/*
 * Carries text messages from sending threads to scene objects in two stages. Sending only puts a
 * message on a locked queue; a delivery pass later finds each receiver by name and calls its
 * matching listeners or, without any, its first receiving component. Queue and listener registry
 * are statics shared by the whole program. The registry has no lock of its own, so registering,
 * removing, delivering and clearing belong on one thread.
 */
#include "platform/engine/Messages.h"

#include <algorithm>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/LockedQueue.h"

namespace citadel::engine {
namespace {

struct Message {
    std::string receiver;
    std::string method;
    std::string arg;
};

struct Listener {
    Messages::ListenerId id;
    Handle<GameObject> receiver;
    std::string method;
    Callback<const std::string&> handler;
};

LockedQueue<Message>& Queue() {
    // Built on first use, and the language guarantees that this happens once even if several
    // threads send at the same time.
    static LockedQueue<Message> queue;
    return queue;
}

struct ListenerState {
    std::vector<Listener> listeners;
    // Starts at 1 because Listen() returns 0 for "nothing registered".
    Messages::ListenerId nextId = 1;
};

ListenerState& Listeners() {
    static ListenerState state;
    return state;
}

void Drop(const Message& m, const std::string& why) {
    EngineLog::LogWarning("message to " + m.receiver + "." + m.method + " dropped: " + why);
}

MessageReceiver* FirstReceiver(const GameObject& object) {
    // MessageReceiver is not a Component, so a dynamic_cast has to find the components that also
    // implement it.
    for (Component* c : object.GetAllComponents())
        if (auto* r = dynamic_cast<MessageReceiver*>(c)) return r;
    return nullptr;
}

// The handlers for a message, copied so a handler may (un)register others.
std::vector<Callback<const std::string&>> HandlersFor(const GameObject& receiver, const std::string& method) {
    std::vector<Callback<const std::string&>> out;
    // Compares object identity, not names, so listeners stay with their object when another one
    // has the same name.
    for (const Listener& l : Listeners().listeners)
        if (l.receiver.Get() == &receiver && l.method == method) out.push_back(l.handler);
    return out;
}

}  // namespace

void Messages::SendMessage(std::string receiver, std::string method, std::string arg) {
    Queue().Push({std::move(receiver), std::move(method), std::move(arg)});
}

Messages::ListenerId Messages::Listen(GameObject* receiver, std::string method, Callback<const std::string&> handler) {
    if (!GameObject::IsAlive(receiver)) return 0;
    auto& state = Listeners();
    const ListenerId id = state.nextId++;
    state.listeners.push_back({id, Handle<GameObject>(receiver), std::move(method), std::move(handler)});
    return id;
}

void Messages::Unlisten(ListenerId id) {
    std::erase_if(Listeners().listeners, [id](const Listener& l) { return l.id == id; });
}

std::size_t Messages::DeliverQueued() {
    // Sweeps out listeners whose object is gone before any message is matched.
    std::erase_if(Listeners().listeners, [](const Listener& l) { return !l.receiver; });
    std::size_t delivered = 0;
    for (const Message& m : Queue().TakeAll()) {
        // Looked up anew for each message, since an earlier handler may have destroyed or renamed
        // the object.
        GameObject* receiver = GameObject::Find(m.receiver);
        if (!receiver) {
            Drop(m, "no active object has that name (destroyed or renamed)");
            continue;
        }
        const auto handlers = HandlersFor(*receiver, m.method);
        // The component is only a fallback: a single matching listener keeps the message from it.
        MessageReceiver* component = handlers.empty() ? FirstReceiver(*receiver) : nullptr;
        if (handlers.empty() && !component) {
            Drop(m, "the object takes no messages of that name");
            continue;
        }
        // A receiver may destroy its own object: the memory stays for the call.
        const auto keep = receiver->weak_from_this().lock();
        // An exception is logged and skips the remaining handlers of this message, but later
        // messages still go out.
        try {
            if (component) component->OnMessage(m.method, m.arg);
            for (const auto& handler : handlers) handler(m.arg);
        } catch (...) {
            EngineLog::LogException(std::current_exception(), "message " + m.receiver + "." + m.method);
        }
        // Counts messages, not handler calls: three handlers for one message add 1, and so does a
        // message whose handler threw.
        ++delivered;
    }
    return delivered;
}

std::size_t Messages::queued() { return Queue().Size(); }

void Messages::Clear() {
    // The id counter is left running, so an id from before the reset can't remove a listener
    // registered afterwards.
    Queue().Clear();
    Listeners().listeners.clear();
}

}  // namespace citadel::engine
