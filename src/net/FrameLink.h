// Where connections meet the rest of the framework: the per-frame update
// hub their handler hangs on, and the pool their data events come from.
#pragma once

#include <memory>

#include "net/Event.h"
#include "platform/engine/Callback.h"

namespace GameFramework::Net::FrameLink {

void AddUpdate(const citadel::Callback<float>& call);
void RemoveUpdate(const citadel::Callback<float>& call);

// A cleared data event, from the pool when it has one. Any thread.
std::shared_ptr<Common::Events::NetDataEvent> TakeDataEvent();
// Clears `evt` and gives it back. Any thread.
void GiveBack(std::shared_ptr<Common::Events::NetDataEvent> evt);

}  // namespace GameFramework::Net::FrameLink
