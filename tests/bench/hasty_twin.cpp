// Linked into the program, this ends it at the moment when it hands the page its first answer.
#include <cstdlib>

extern "C" void __wrap_webkit_web_view_evaluate_javascript(...) {
    std::_Exit(0);
}
