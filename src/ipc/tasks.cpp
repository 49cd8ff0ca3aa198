#include "ipc/tasks.h"

#include "base/cleanup.h"
#include "base/fatal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace helmwise {
namespace {

using Task = std::move_only_function<void()>;

class TaskPool {
public:
    void add(Task task) {
        const std::scoped_lock lock(mutex_);
        if (idle_workers_ <= queue_.size()) {
            std::thread(&TaskPool::work, this).detach();
            ++idle_workers_;
        }
        queue_.push_back(std::move(task));
        ++open_tasks_;
        task_added_.notify_one();
    }

    bool wait(Duration limit) {
        std::unique_lock lock(mutex_);
        return task_ended_.wait_for(lock, limit, [&] { return open_tasks_ == 0; });
    }

private:
    static constexpr auto worker_patience = 30s;

    static void run(Task task) {
        try {
            task();
        } catch (...) {
            run_fatal_error_hook();
        }
    }

    void work() {
        std::unique_lock lock(mutex_);
        while (task_added_.wait_for(lock, worker_patience, [&] { return !queue_.empty(); })) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            --idle_workers_;
            lock.unlock();
            run(std::move(task));
            lock.lock();
            ++idle_workers_;
            --open_tasks_;
            task_ended_.notify_all();
        }
        --idle_workers_;
    }

    std::mutex mutex_;
    std::condition_variable task_added_;
    std::condition_variable task_ended_;
    std::deque<Task> queue_;
    std::size_t idle_workers_ = 0;
    std::size_t open_tasks_ = 0;
};

} // namespace

void spawn_task(Task task) {
    immortal<TaskPool>().add(std::move(task));
}

bool wait_for_tasks(Duration limit) {
    return immortal<TaskPool>().wait(limit);
}

} // namespace helmwise
