// The errno a SystemError carries out of an action.
#pragma once

#include <gtest/gtest.h>

#include "Foundation/SystemError.h"

namespace corvane::testsupport {

// The code of the SystemError `action` throws; 0, and a test failure, when it throws none.
template <class Action>
int systemErrorCode(Action&& action) {
    try {
        action();
    } catch (const SystemError& error) {
        return error.code;
    }
    ADD_FAILURE() << "no SystemError was thrown";
    return 0;
}

}  // namespace corvane::testsupport
