// Checks GoogleTest lacks: an exception's type and message in one line, and long texts
// compared without a line-by-line diff.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::test {

// Runs f and returns the E it throws, or nothing (with a test failure) when it throws none.
// Any other exception is a failure too.
template <class E, class F> std::optional<E> ThrownBy(F&& f, const char* what) {
    try {
        f();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << " threw something else: " << e.what();
        return std::nullopt;
    }
    ADD_FAILURE() << what << " threw nothing";
    return std::nullopt;
}

// Whether actual and expected are the same bytes; when not, their sizes, the first byte
// where they differ (its offset and line), and a short excerpt of each from that line's
// start. GoogleTest's own report diffs the texts line by line, which for a listing of
// megabytes takes minutes and gigabytes.
::testing::AssertionResult SameListing(const char* actualExpression, const char* expectedExpression,
                                       std::string_view actual, std::string_view expected);

} // namespace quarvel::test

// Expects two listings (or any long texts) to be the same bytes, reporting a difference
// briefly (see SameListing).
#define EXPECT_SAME_LISTING(actual, expected)                                                      \
    EXPECT_PRED_FORMAT2(::quarvel::test::SameListing, actual, expected)

// Expects statement to throw exception_type with exactly message as what().
#define EXPECT_THROW_MSG(statement, exception_type, message)                                       \
    do {                                                                                           \
        const auto thrown =                                                                        \
            ::quarvel::test::ThrownBy<exception_type>([&] { statement; }, #statement);             \
        if (thrown) {                                                                              \
            EXPECT_EQ(std::string(thrown->what()), message) << #statement;                         \
        }                                                                                          \
    } while (false)
