#include "fuzz/targets.h"
#include "platform/environment.h"

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, std::size_t size) {
    using namespace helmwise;
    static const auto target = test::fuzz_targets().at(platform::environment_text("FUZZ_TARGET").value());
    target({bytes, size});
    return 0;
}
