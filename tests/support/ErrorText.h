#pragma once
// The message of the exception of type E that an action throws, or a marker when it throws none.
#include <functional>
#include <string>

namespace test_support {

template <class E>
std::string error_text(const std::function<void()>& action)
{
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    return "<no exception>";
}

} // namespace test_support
