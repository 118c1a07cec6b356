#pragma once
// Runs of the demo's generators for the tests: a demo folder of one's own with the text files of demo/
// linked in as the build links them, the generators run there as the build runs them, and the files
// they wrote. Header-only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace generator_runs {

namespace sfs = std::filesystem;

// Starts the program (the arguments start with its path) with its standard output and error in the
// files; wait with test_support::wait_for_child.
inline pid_t start_program(std::vector<std::string> arguments, const std::string& output, const std::string& errors)
{
    return test_support::start_child([&] {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0)
            return 127;
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 127;
    });
}

inline std::string read_bytes(const sfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Links every file of demo/ into the folder, one link per file, as the build does.
inline void link_demo_text(const sfs::path& folder)
{
    const sfs::path source = SEEKSCAPE_DEMO_SOURCE;
    for (const sfs::directory_entry& entry : sfs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        const sfs::path link = folder / sfs::relative(entry.path(), source);
        sfs::create_directories(link.parent_path());
        sfs::create_symlink(entry.path(), link);
    }
}

// The files the generators wrote below the folder (links are the demo's text), by relative path.
inline std::map<std::string, std::string> written_files(const sfs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const sfs::directory_entry& entry : sfs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink() || !entry.is_regular_file())
            continue;
        files[sfs::relative(entry.path(), folder).generic_string()] = read_bytes(entry.path());
    }
    return files;
}

} // namespace generator_runs
