// Stand-ins for the parts of the show: each records its call in FakeCalls, so the tests see
// which parts a frame ran and in which order.
#pragma once

#include <functional>

// Called by every stub part after it has recorded itself (a test can quit from inside a part).
extern std::function<void()> PartHook;
