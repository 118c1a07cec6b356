// demotext: a demo file as text and back.
//   demotext dump <file.dmo>                                   the text on standard output
//   demotext build <text> <out.dmo> --version V --seed S       the file, written through a temporary file
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "DemoText.h"
#include "framework/app/DemoFile.h"

namespace {

// Prints both command forms to standard error and returns 2, which keeps a wrong command line
// apart from the exit code 1 that a failing dump or build returns.
int Usage()
{
    std::cerr << "usage: demotext dump <file.dmo>\n"
                 "       demotext build <text> <out.dmo> --version <product version> --seed <seed>\n";
    return 2;
}

// Reads in binary mode so no line ending is translated and a demo file's bytes arrive unchanged;
// false when the file cannot be opened or the stream went bad while reading, while an empty file
// gives an empty string and true.
bool ReadWhole(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    // The program name is dropped, so args[0] is the command word.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "dump") {
        std::string content;
        if (!ReadWhole(args[1], content)) {
            std::cerr << args[1] << ": cannot be read\n";
            return 1;
        }
        std::string text, error;
        // The read string is copied byte for byte into the vector Dump takes.
        if (!demotext::Dump(std::vector<std::uint8_t>(content.begin(), content.end()), text, error)) {
            std::cerr << args[1] << ": " << error << "\n";
            return 1;
        }
        std::cout << text;
        // A failed write to standard output shows in the exit code as 1 even after the text was
        // produced.
        return std::cout.flush() ? 0 : 1;
    }
    // The arguments are taken only in this exact order: build, text, output, --version, V, --seed,
    // S; any other order, or one argument more or less, falls through to the usage text.
    if (args.size() == 7 && args[0] == "build" && args[3] == "--version" && args[5] == "--seed") {
        char* end = nullptr;
        // Base 0 accepts decimal, hexadecimal with 0x and octal with a leading 0; the end check
        // rejects trailing characters, and values above 0xFFFFFFFF are refused before the cast
        // below narrows the seed.
        const unsigned long long seed = std::strtoull(args[6].c_str(), &end, 0);
        if (end != args[6].c_str() + args[6].size() || seed > 0xFFFFFFFFull) {
            std::cerr << "the seed is a 32-bit number: " << args[6] << "\n";
            return 1;
        }
        std::string text, error;
        if (!ReadWhole(args[1], text)) {
            std::cerr << args[1] << ": cannot be read\n";
            return 1;
        }
        std::vector<std::uint8_t> file;
        if (!demotext::Build(text, args[4], static_cast<std::uint32_t>(seed), file, error)) {
            std::cerr << args[1] << ": " << error << "\n";
            return 1;
        }
        // Exit code 0 only when SaveDemoFileBytes reports success, 1 otherwise.
        return Zest::SaveDemoFileBytes(args[2], file) ? 0 : 1;
    }
    return Usage();
}
