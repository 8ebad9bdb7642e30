// A controller double for running the test program in-process: doRadar returns whatever the
// test scripts, and init may be told not to reset the overshoot, so every check can be made to
// fail with a known value.
#pragma once

namespace scripted_controller {

// What every doRadar call returns.
extern double reportedRate;
// Whether init resets overShootDeg, as the real one does.
extern bool initResets;

}  // namespace scripted_controller
