// Registers the list components' and small widgets' component types and
// script bindings (called by RegisterUIFrameworkBindings).
#pragma once

void RegisterListBindings();
