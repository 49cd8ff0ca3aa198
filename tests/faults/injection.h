#pragma once

#include <functional>
#include <optional>

// Makes file operations go wrong. The linker sends the program's system calls through injection_<system>.cpp.
namespace helmwise::test {

/// A write that is struck gets half done.
enum class Fault {
    /// The Nth operation fails, and no other. One that needs room says that the disk is full.
    failure,
    /// The Nth operation that needs room finds none, nor does any after it.
    full_disk,
    /// The process ends at the Nth operation that alters the disk. Ending at a look before it would leave the same.
    death,
    /// The Nth ReplaceFileW fails with its target deleted.
    target_deleted,
    /// The Nth ReplaceFileW fails with its target under another name and the replacement held open by somebody.
    target_displaced,
    /// The Nth replace fails with its target deleted while somebody still holds it open, so that nothing can take its
    /// name for as long as the fault waits. A rename onto a file, which is the replace of Linux, is made to fail so
    /// too.
    target_pending,
    /// As `target_pending`, and from that replace on no operation finds room.
    target_pending_on_full_disk,
    /// Each rename of a folder is refused N times before it goes through, as while a virus scanner reads in it.
    scanner,
    /// Another program has its way just before the Nth operation, which then goes through.
    meddling,
};

inline constexpr int exit_code_of_death = 77;

enum class Operation { look, change, needs_room, replace, move_folder };

/// A fault that lies in wait on this thread for as long as the object lives.
class Injection {
public:
    /// `nth` counts from 1.
    Injection(Fault fault, int nth);
    /// The other program does `meddle`: nothing that it does is counted or struck.
    Injection(int nth, std::function<void()> meddle);
    Injection(const Injection&) = delete;
    ~Injection();

    /// False when there were fewer operations.
    bool has_struck() const { return seen_ >= nth_; }

    /// Whether a fault of that kind waits on this thread.
    static bool waits(Fault fault);

    /// Counts an operation that this thread is about to perform, and says what befalls it.
    static std::optional<Fault> fault_for(Operation operation);

private:
    Fault fault_;
    int nth_;
    int seen_ = 0;
    std::function<void()> meddle_;
};

} // namespace helmwise::test
