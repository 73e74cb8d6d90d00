// The native side of the client: the device's activity object, the native
// plug-in classes, and messages from the native side to named scene objects.
//
// A desktop client has no native side: every call fails with NativeError and
// nothing is recorded. The simulated device (SetSide(Simulated)) stands in
// for a phone: its activity and plug-in classes are implemented in C++ and
// registered by name, and every call that reaches them is recorded with its
// converted arguments, so the paths scripts take on a phone can be run and
// checked headless.
//
// Messages from the native side may be posted from any thread; they go
// through the engine's messages to named objects (platform/engine/Messages.h),
// delivered on the main thread at the start of every frame. Everything else
// is main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Messages.h"
#include "platform/java/NativeValue.h"

namespace citadel::java {

// A native call that cannot be made: no native side, an unknown class,
// method or field. The message says which.
class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class NativeSide {
    None,       // a desktop host: nothing native to call
    Simulated,  // the simulated device
};

// One call that reached the native side.
struct NativeCall {
    std::string className;  // "" for the activity
    std::string method;
    std::vector<NativeValue> args;

    // `className.method(arg, arg)`, arguments as Describe shows them.
    std::string ToString() const;
};

// A class of the native side implemented in C++: static methods and static
// fields by name. A method receives the converted arguments and returns the
// native result (null for none).
class NativeClass {
public:
    using Method = std::function<NativeValue(const std::vector<NativeValue>&)>;

    explicit NativeClass(std::string name) : _name(std::move(name)) {}

    NativeClass& StaticMethod(std::string name, Method method);
    NativeClass& StaticField(std::string name, NativeValue value);

    const std::string& name() const { return _name; }
    // nullptr when the class has no such method / field.
    const Method* FindMethod(std::string_view name) const;
    NativeValue* FindField(std::string_view name);

private:
    std::string _name;
    std::map<std::string, Method, std::less<>> _methods;
    std::map<std::string, NativeValue, std::less<>> _fields;
};

// A component that takes messages from the native side (see SendMessage).
class NativeMessageReceiver : public engine::MessageReceiver {
public:
    virtual void OnNativeMessage(std::string_view method, const std::string& message) = 0;

private:
    void OnMessage(std::string_view method, const std::string& arg) final { OnNativeMessage(method, arg); }
};

class NativeBridge {
public:
    static NativeSide Side();
    // Switching the side forgets the registered classes, the activity's
    // methods and the record; the simulated side comes with its standard
    // activity and plug-ins (SimulatedDevice.h).
    static void SetSide(NativeSide side);
    static bool HasActivity();

    // Calls the activity's method. Throws NativeError without a native side
    // or when the activity has no such method.
    static NativeValue CallActivity(std::string_view method, std::vector<NativeValue> args = {});
    // Calls a static method of a native class. Throws NativeError without a
    // native side, or for an unknown class or method.
    static NativeValue CallStatic(std::string_view className, std::string_view method,
                                  std::vector<NativeValue> args = {});
    // Reads a static field. Throws NativeError as CallStatic does.
    static NativeValue GetStatic(std::string_view className, std::string_view field);

    // The simulated side's classes and activity methods (a registration
    // replaces one of the same name). Ignored without a native side.
    static void RegisterClass(NativeClass nativeClass);
    static void RegisterActivityMethod(std::string name, NativeClass::Method method);

    // Every call that reached the native side, oldest first.
    static const std::vector<NativeCall>& Calls();
    static void ClearCalls();

    // Queues `message` for the method `method` of the scene object named
    // `objectName`. Any thread.
    static void SendMessage(std::string objectName, std::string method, std::string message);
    // Hands every queued message to the first NativeMessageReceiver of the
    // object of that name now, without waiting for the next frame; a
    // message whose object is gone (destroyed or renamed) or takes no
    // messages is dropped with a log line. Returns the number delivered.
    // Main thread.
    static std::size_t DeliverMessages();

    // Back to a desktop host with nothing queued (engine reset, tests).
    static void Reset();
};

}  // namespace citadel::java
