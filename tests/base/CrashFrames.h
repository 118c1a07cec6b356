#pragma once
// A function that faults, for the crash handler's tests, built in a module of its own with the whole
// debugging information (the test programs' own sources carry only the lines'), so that the call
// stack can show its parameters.

namespace crash_test {

struct Box {
    int width;
    int height;
};

// Reads through every pointer: bad is read last, and faults when it points nowhere.
int read_through(int count, const int* valid, const int* bad, const char* label, const Box* box);

} // namespace crash_test
