// Runs a scenario's robot steps inside a test: a step that fails leaves a
// screenshot in ROBOT_OUT and fails the test instead of throwing out of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/setup/robot/Robot.h"

namespace robot {

inline bool Steps(const std::function<void()>& steps) {
    try {
        steps();
        return true;
    } catch (const RobotError& e) {
        const char* out = std::getenv("ROBOT_OUT");
        Screenshot(WinPath(out ? out : ".") + "\\failure.bmp");
        ADD_FAILURE() << e.what;
        return false;
    }
}

}  // namespace robot
