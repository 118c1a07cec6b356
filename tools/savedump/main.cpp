// savedump: the saves of a run as text.
//   savedump <saves folder>    the text on standard output
#include <iostream>
#include <string>

#include "SaveDump.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: savedump <saves folder>\n";
        return 2;
    }
    std::string text, error;
    if (!savedump::Dump(argv[1], text, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    std::cout << text;
    return std::cout.flush() ? 0 : 1;
}
