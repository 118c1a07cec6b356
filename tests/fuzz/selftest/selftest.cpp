// A planted fault, for the check that a run finds what it should: behind the magic "FZ!\x7f" the input's
// next byte indexes its own bytes unchecked. Fuzzed with the others' settings it must be found, and
// the input it prints, kept as a regression input, must fail the replay.
#include <vector>

#include "FuzzTarget.h"

namespace {

volatile unsigned char g_sink;

fuzz::Outcome planted(fuzz::Input input)
{
    const std::vector<unsigned char> bytes(input.data, input.data + input.size);
    if (bytes.size() < 5 || bytes[0] != 'F' || bytes[1] != 'Z' || bytes[2] != '!' || bytes[3] != 0x7f)
        return fuzz::Outcome::read;
    g_sink = bytes[bytes[4]];  // out of bounds once the byte passes the input's end
    return fuzz::Outcome::read;
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(planted)
