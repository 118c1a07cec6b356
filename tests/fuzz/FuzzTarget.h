#pragma once
// What every fuzz target shares. A target is one file, tests/fuzz/<name>.cpp, whose function takes
// one input and answers whether the reader took it (read) or refused it cleanly (refused):
//
//     fuzz::Outcome read_it(fuzz::Input input) { ...; return fuzz::Outcome::read; }
//     SEEKSCAPE_FUZZ_TARGET(read_it)
//
// Built for libFuzzer (the fuzz tree) the macro makes LLVMFuzzerTestOneInput; built into the replay
// program of the normal tree it registers the function under the target's name. Either way the
// input runs through fuzz::run: a fresh work folder, the generator seeded, and every exception but
// the readers' own failures (the library's exceptions, the throw functions' standard errors, the
// conversions' domain errors) counted as a finding.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

enum class Outcome { read, refused };

struct Input {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    std::string bytes() const { return std::string(reinterpret_cast<const char*>(data), size); }
    std::string_view view() const { return {reinterpret_cast<const char*>(data), size}; }
    // The input cut at the first byte equal to the separator: the first part, and the rest in rest.
    std::string_view split(char separator, std::string_view& rest) const;
};

// A fault of the reader that no exception type tells: a round trip that does not compare equal, a
// state the reader promises never to leave. Thrown by the targets through fuzz::finding.
class Finding : public std::exception {
public:
    explicit Finding(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

[[noreturn]] void finding(const std::string& text);
// Whether the exception is one of the readers' own failures (the library's exceptions, the throw
// functions' and the conversions' standard errors), which callers handle.
bool is_readers_failure(const std::exception& failure);
// Runs the step, passing over a reader's own failure (a typed read of a value that is no number, say);
// any other exception goes on. Whether the step went through.
template <class Step>
bool attempt(Step step)
{
    try {
        step();
        return true;
    } catch (const std::exception& failure) {
        if (!is_readers_failure(failure))
            throw;
        return false;
    }
}

// A finding unless the condition holds.
inline void check(bool condition, const char* what)
{
    if (!condition)
        finding(what);
}

// The folder of this input's files: emptied before each input, inside the process's temporary root
// (tmpfs when there is one), where the user's folders (XDG, HOME) point too. Ends with "/".
const std::string& work_folder();
// The program's own folder as the readers see it: "<root>/game/", the program being "<root>/game/fuzz".
const std::string& program_folder();
// Writes the bytes to the file under work_folder() (its folders made) and answers its whole path.
std::string write_file(const std::string& name, std::string_view bytes);
// The same under program_folder(), for readers that look beside the program.
std::string write_program_file(const std::string& name, std::string_view bytes);
// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

using Function = Outcome (*)(Input);

// Sets up the process once (folders, logs off, silent message boxes); runs by itself when needed.
void set_up_process();
// Makes the program's folder the working folder, as the game's is (run does it for each input).
void enter_program_folder();
// libFuzzer's arguments with every path made whole and the findings kept in the starting folder
// unless an -artifact_prefix says otherwise, since the inputs run in the program's folder.
char** absolute_arguments(int* argc, char** argv);
// One input through the target: the work folder emptied, the generator seeded, the readers'
// failures answered as refused. A finding is thrown on as Finding (or whatever escaped).
Outcome run(Function function, const std::uint8_t* data, std::size_t size);
// Why the last input run was refused: the reader's failure, or its own answer.
std::string& last_refusal();
// libFuzzer's entry: run, with whatever escapes it printed (its type and text) before the process
// aborts, so that libFuzzer saves the input as a crash.
void entry(Function function, const std::uint8_t* data, std::size_t size);

// Registration for the replay program; unused by the fuzz tree.
struct Registration {
    Registration(const char* name, Function function);
};
// Every target registered, by name.
const std::map<std::string, Function>& registered_targets();

// Seeds made by the game's own writers and taken from the demo (tools/fuzzseeds): each a file name
// and its bytes. Binary ones are committed as hex text.
struct Seed {
    std::string name;
    std::string bytes;
};
struct SeedSources {
    std::string demo;    // <build>/demo/
    std::string sounds;  // the sound generator's samples, <build>/fixtures/sounds/
};
using SeedMaker = std::vector<Seed> (*)(const SeedSources&);
struct SeedRegistration {
    SeedRegistration(const char* name, SeedMaker maker);
};
const std::map<std::string, SeedMaker>& registered_seed_makers();
// A file of the demo (or any file) as a seed; raises when it cannot be read.
Seed file_seed(const std::string& name, const std::string& path);

// The input an input file holds: a ".hex" file is hex text (pairs of digits, blanks between them
// free, "#" starting a comment to the end of its line), any other file its bytes as they are.
std::string input_of_file(const std::string& path);
// The hex text of bytes, after one comment line: 32 bytes a line.
std::string hex_text(const std::string& comment, std::string_view bytes);

} // namespace fuzz

#define SEEKSCAPE_FUZZ_CAT2(a, b) a##b
#define SEEKSCAPE_FUZZ_CAT(a, b) SEEKSCAPE_FUZZ_CAT2(a, b)
#define SEEKSCAPE_FUZZ_TEXT2(a) #a
#define SEEKSCAPE_FUZZ_TEXT(a) SEEKSCAPE_FUZZ_TEXT2(a)

#ifdef SEEKSCAPE_FUZZ_REPLAY
#define SEEKSCAPE_FUZZ_TARGET(function)                                                                          \
    static const ::fuzz::Registration SEEKSCAPE_FUZZ_CAT(g_fuzz_registration_, SEEKSCAPE_FUZZ_NAME)(            \
        SEEKSCAPE_FUZZ_TEXT(SEEKSCAPE_FUZZ_NAME), &function);
#define SEEKSCAPE_FUZZ_SEEDS(maker)                                                                              \
    static const ::fuzz::SeedRegistration SEEKSCAPE_FUZZ_CAT(g_fuzz_seeds_, SEEKSCAPE_FUZZ_NAME)(                \
        SEEKSCAPE_FUZZ_TEXT(SEEKSCAPE_FUZZ_NAME), &maker);
#else
#define SEEKSCAPE_FUZZ_SEEDS(maker) [[maybe_unused]] static const ::fuzz::SeedMaker g_fuzz_seed_maker = &maker;
#define SEEKSCAPE_FUZZ_TARGET(function)                                                                          \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                                 \
    {                                                                                                            \
        *argv = ::fuzz::absolute_arguments(argc, *argv);                                                         \
        ::fuzz::set_up_process();                                                                                \
        return 0;                                                                                                \
    }                                                                                                            \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                            \
    {                                                                                                            \
        ::fuzz::entry(&function, data, size);                                                                    \
        return 0;                                                                                                \
    }
#endif
