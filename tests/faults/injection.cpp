/*
 * Decides which file operation of a thread goes wrong. The wrappers of the system calls ask
 * `fault_for` before they act, and it counts only operations that the waiting fault can befall.
 */
#include "faults/injection.h"

#include <utility>

namespace helmwise::test {
namespace {

// One injection per thread at a time: a second would take the place of the first, and its end
// leaves none waiting.
thread_local Injection* waiting = nullptr;

bool can_befall(Fault fault, Operation operation) {
    switch (fault) {
    case Fault::failure: return true;
    case Fault::death: return operation != Operation::look;
    case Fault::full_disk: return operation == Operation::needs_room;
    case Fault::target_deleted:
    case Fault::target_displaced:
    case Fault::target_pending: return operation == Operation::replace;
    case Fault::target_pending_on_full_disk:
        return operation == Operation::replace || operation == Operation::needs_room;
    case Fault::scanner: return operation == Operation::move_folder;
    case Fault::meddling: return true;
    }
    std::unreachable();
}

} // namespace

Injection::Injection(Fault fault, int nth) : fault_(fault), nth_(nth) {
    waiting = this;
}

Injection::Injection(int nth, std::function<void()> meddle)
    : fault_(Fault::meddling), nth_(nth), meddle_(std::move(meddle)) {
    waiting = this;
}

Injection::~Injection() {
    waiting = nullptr;
}

bool Injection::waits(Fault fault) {
    return waiting && (waiting->fault_ == fault ||
                       (fault == Fault::target_pending && waiting->fault_ == Fault::target_pending_on_full_disk));
}

std::optional<Fault> Injection::fault_for(Operation operation) {
    if (!waiting || !can_befall(waiting->fault_, operation))
        return std::nullopt;
    // The names are bound by position to the private fields, so their order in the class matters.
    // They are references, and counting changes the injection itself.
    auto& [fault, nth, seen, meddle] = *waiting;
    if (fault == Fault::target_pending_on_full_disk) {
        // Only replaces are counted here. With `nth` 1, writes find room until the first replace
        // is struck and none afterwards.
        if (operation == Operation::needs_room)
            return seen >= nth ? std::optional(Fault::full_disk) : std::nullopt;
        return ++seen == nth ? std::optional(Fault::target_pending) : std::nullopt;
    }
    ++seen;
    if (fault == Fault::meddling) {
        if (seen == nth) {
            // With nothing waiting, the operations of the other program pass uncounted. The
            // injection is put back afterwards, and the operation that triggered it goes through.
            auto* const injection = std::exchange(waiting, nullptr);
            meddle();
            waiting = injection;
        }
        return std::nullopt;
    }
    // For `nth` 2 the counts 1 and 2 are refused, 3 passes, 4 and 5 are refused, and 6 passes.
    if (fault == Fault::scanner)
        return seen % (nth + 1) != 0 ? std::optional(fault) : std::nullopt;
    return seen == nth || (seen > nth && fault == Fault::full_disk) ? std::optional(fault) : std::nullopt;
}

} // namespace helmwise::test
