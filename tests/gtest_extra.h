// Checks GoogleTest lacks: an exception's type and message in one line.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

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

} // namespace quarvel::test

// Expects statement to throw exception_type with exactly message as what().
#define EXPECT_THROW_MSG(statement, exception_type, message)                                       \
    do {                                                                                           \
        const auto thrown =                                                                        \
            ::quarvel::test::ThrownBy<exception_type>([&] { statement; }, #statement);             \
        if (thrown) {                                                                              \
            EXPECT_EQ(std::string(thrown->what()), message) << #statement;                         \
        }                                                                                          \
    } while (false)
