/*
 * Makes a new data event for each TakeDataEvent; GiveBack clears the event, ignoring null, and
 * lets go of its reference.
 */
#include "net/FrameLink.h"

namespace GameFramework::Net::FrameLink {

void AddUpdate(const citadel::Callback<float>&) {}
void RemoveUpdate(const citadel::Callback<float>&) {}

std::shared_ptr<Common::Events::NetDataEvent> TakeDataEvent() {
    return std::make_shared<Common::Events::NetDataEvent>();
}

void GiveBack(std::shared_ptr<Common::Events::NetDataEvent> evt) {
    if (evt) evt->Clear();
}

}  // namespace GameFramework::Net::FrameLink
