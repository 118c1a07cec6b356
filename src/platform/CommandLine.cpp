/*
 * Copies argv's arguments into a mutex-guarded vector and hands out copies, so readers never see
 * it mid-replacement.
 */
#include "platform/CommandLine.h"

#include <mutex>

namespace platform {

namespace {

std::mutex s_mutex;
std::vector<std::string> s_arguments;

} // namespace

void set_command_line(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    // A null argv yields no arguments, a null entry an empty string.
    for (int i = 1; i < argc && argv != nullptr; ++i)
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    std::lock_guard<std::mutex> lock(s_mutex);
    s_arguments = std::move(arguments);
}

std::vector<std::string> command_line()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_arguments;
}

} // namespace platform
