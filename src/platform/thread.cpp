#include "platform/thread.h"

#include "base/cleanup.h"

#include <pthread.h>

#include <cstring>

namespace helmwise::platform {

IoResult<> run_on_own_thread(const char* name, std::size_t stack_size, std::function<void()> work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const Cleanup release([&] { pthread_attr_destroy(&attributes); });
    pthread_attr_setstacksize(&attributes, stack_size);

    auto body = [&] {
        pthread_setname_np(pthread_self(), name);
        work();
    };
    const auto start = [](void* function) -> void* {
        (*static_cast<decltype(body)*>(function))();
        return nullptr;
    };
    pthread_t thread;
    if (const int error = pthread_create(&thread, &attributes, start, &body))
        return io_failure(fmt::format("{} (os error {})", std::strerror(error), error));
    pthread_join(thread, nullptr);
    return {};
}

} // namespace helmwise::platform
