#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace { namespace SEEKSCAPE_UNITY_ID {

TEST(DynamicLibrary, OnlyTheNamedFileIsLoadedNeverOneFoundBySearching)
{
    // The C library is on every search path; as a bare name it means a file in the current folder.
    std::string error;
    EXPECT_EQ(platform::load_library("libc.so.6", error), nullptr);
    EXPECT_NE(error.find("./libc.so.6"), std::string::npos) << error;

    error.clear();
    EXPECT_EQ(platform::load_library("", error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(platform::library_symbol(nullptr, "malloc"), nullptr);
    platform::unload_library(nullptr);
}

} } // namespace
