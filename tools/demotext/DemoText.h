#pragma once
// A demo file as text, one line per record, and back, byte for byte. The product version and the
// seed are not part of the text: the build takes them, so that a kept session plays with any build.
//
//   format 2                     the file's format version
//   total 50                     the update count of the run
//   marker 10 x696e74726f        a marker: update number, name in hex
//   <update> <record> <args>     a record at its update number (fillers bridge gaps above 15 by
//                                themselves; "idle" lines are fillers written out)
//   tail <bits> x<hex>           bits that are no whole record, kept as they are
//
// Records: move x y, move_by dx dy, button down|up code, activate 0|1, minimize b, key_down k,
// key_up k, char u, char8 u, close, mouse_enter, mouse_leave, loading_done, registry_read missing,
// registry_read type x.., registry_write 0|1, file_read missing, file_read x.., http id result x..,
// sync x.., wheel d, display windowed rate, close_request, idle. Lines starting with "#" are
// comments; the dump's first two name the product version (a backslash and control bytes escaped,
// \\ and \xHH) and the seed.
#include <cstdint>
#include <string>
#include <vector>

namespace demotext {

// The file's bytes as text; false with the reason when they are no demo file.
bool Dump(const std::vector<std::uint8_t>& file, std::string& text, std::string& error);
// The text as a file's bytes; false with "line N: reason" when a line cannot be read or holds a number
// its field cannot (update numbers 0 to 2^31 - 1), and when the text holds no records (the game
// reads no demo file without them).
bool Build(const std::string& text, const std::string& productVersion, std::uint32_t seed,
           std::vector<std::uint8_t>& file, std::string& error);
// The seed a dump's comment names ("# seed: N"), 0 where the text names none.
std::uint32_t DumpedSeed(const std::string& text);

} // namespace demotext
