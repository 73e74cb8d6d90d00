// Shared helpers of the download tests: test bytes and bounded waits.
#pragma once

#include "support/TestBytes.h"
#include "support/WaitFor.h"
