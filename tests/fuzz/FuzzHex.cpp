// The input files of the fuzz scripts (tools/fuzz), in both directions:
//
//     fuzz_hex decode <folder> <file>...     each file's input (hex text decoded, other files as they
//                                            are) into <folder>/<its name without ".hex">
//     fuzz_hex encode <comment> <file>       the file's bytes as hex text after one comment line
//     fuzz_hex seed <file>                   "text" when the file may be kept as text, else "hex"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "FuzzTarget.h"

namespace {

namespace sfs = std::filesystem;

int decode(int argc, char** argv)
{
    const sfs::path folder = argv[2];
    std::error_code ignored;
    sfs::create_directories(folder, ignored);
    for (int i = 3; i < argc; ++i) {
        sfs::path name = sfs::path(argv[i]).filename();
        if (name.extension() == ".hex")
            name.replace_extension();
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << fuzz::input_of_file(argv[i]);
        if (!out) {
            std::fprintf(stderr, "fuzz_hex: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}

bool is_text(const std::string& bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7f)
            return false;
    }
    return !bytes.empty();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "decode") == 0)
        return decode(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "encode") == 0) {
        std::cout << fuzz::hex_text(argv[2], fuzz::read_file(argv[3]));
        return std::cout ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "seed") == 0) {
        std::cout << (is_text(fuzz::read_file(argv[2])) ? "text" : "hex") << "\n";
        return 0;
    }
    std::fprintf(stderr, "usage: fuzz_hex decode <folder> <file>... | encode <comment> <file> | seed <file>\n");
    return 2;
}
