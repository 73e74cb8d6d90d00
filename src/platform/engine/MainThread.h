// The thread that drives frames. Everything that touches engine objects or
// scripts runs on it; the first thread that asks becomes it unless the frame
// driver claims it explicitly.
#pragma once

namespace citadel::engine {

// Makes the calling thread the main thread.
void ClaimMainThread();
bool IsMainThread();

}  // namespace citadel::engine
