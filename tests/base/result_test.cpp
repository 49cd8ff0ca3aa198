/*
 * Checks that a conversion between result types keeps the value or the error.
 */
#include "base/result.h"
#include "kit/expect.h"

namespace helmwise::test {
namespace {

// A result tested as a bool tells whether it holds a value; that must not slip in as the value
// itself.
static_assert(!std::constructible_from<Result<bool>, Result<>>);
static_assert(!std::constructible_from<Result<bool>, Result<int, Failure>>);

TEST(Result, AFalseValueStaysFalseWhenTheErrorBecomesPlainer) {
    Result<bool, Failure> answer = false;
    EXPECT_FALSE(must(Result<bool>(answer)));
    EXPECT_FALSE(must(explain(answer, "{}")));

    answer = std::unexpected(Failure{"cause"});
    EXPECT_EQ(error_of(Result<bool>(answer)), "cause");
}

} // namespace
} // namespace helmwise::test
