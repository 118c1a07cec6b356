/*
 * Checks that ProcessDebugInfo, read for the running process, turns a code address in
 * DebugInfoModule.cpp into its function, file and line. The callback records its own return
 * address, which lies inside debug_info_module_call on the line that function returns as __LINE__.
 */
#include "platform/DebugInfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

// In the module built without the table of address ranges (DebugInfoModule.cpp).
int debug_info_module_call(void (*callback)());

namespace { namespace SEEKSCAPE_UNITY_ID {

std::uint64_t g_return_address = 0;

void record_return_address()
{
    // Kept as an integer, the form resolve takes.
    g_return_address = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

TEST(DebugInfo, AModuleWithoutTheTableOfAddressRangesStillGivesItsSourceLines)
{
    const int line = debug_info_module_call(&record_return_address);
    platform::ProcessDebugInfo modules(::getpid());
    ASSERT_TRUE(modules.ok());
    platform::SourceLocation where;
    ASSERT_TRUE(modules.resolve(g_return_address, true, where));
    EXPECT_EQ(where.function, "debug_info_module_call(void (*)())");
    EXPECT_EQ(std::filesystem::path(where.file).filename().string(), "DebugInfoModule.cpp") << where.file;
    EXPECT_EQ(where.line, line);
    EXPECT_GT(where.line_offset, 0u);
}

} } // namespace
