#include "kit/native.h"
#include "platform/environment.h"

#include <gmock/gmock.h>

#include <cstdio>

int main(int argc, char** argv) {
    // The tests edit the user's variables and end processes by name.
    if (!helmwise::platform::environment_text("HELMWISE_SANDBOX")) {
        std::fputs("Run this through tests/sandbox.\n", stderr);
        return 2;
    }
    helmwise::test::prepare_process();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
