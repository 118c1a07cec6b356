/*
 * Gives each process its own temporary root holding work, program and user folders, emptied and
 * rebuilt before every input, and runs each input through a target. Exceptions are sorted into
 * refusals (the readers' own failures) and findings that abort the process. folders() makes the
 * root on first use and registers its removal at exit, done only by the process that made it.
 * set_up_process runs once, pointing HOME and XDG at the root and silencing logs and message
 * boxes. run then empties the folders, enters the program folder and seeds the generator before
 * each input. Besides these, it keeps the name registries of targets and seed makers and turns
 * bytes into and out of hex text.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <typeinfo>

#include <unistd.h>

#include "base/Error.h"
#include "base/Log.h"
#include "platform/CrtRandom.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

namespace fuzz {

namespace sfs = std::filesystem;

namespace {

struct Folders {
    pid_t owner = 0;      // the process that made them; a forked child leaves them at its exit
    std::string root;     // the process's own, removed at exit
    std::string work;     // the input's files
    std::string program;  // the program's folder
};

void remove_root();

Folders make_folders()
{
    // A folder given by the scripts (tmpfs under build-fuzz runs) or tmpfs, else the system's
    // temporary folder; one per process, so parallel jobs never share files.
    std::string base;
    // Chosen in order: the variable when set and not empty, then /dev/shm when writable, then the
    // system's temporary folder.
    if (const char* given = std::getenv("SEEKSCAPE_FUZZ_TMP"); given && *given)
        base = given;
    else if (::access("/dev/shm", W_OK) == 0)
        base = "/dev/shm";
    else
        base = platform::temp_folder();
    // mkdtemp rewrites the six X in place, so pattern then holds the folder made; without it no
    // input could run, so failure aborts.
    std::string pattern = (sfs::path(base) / "seekscape-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "fuzz: cannot make a temporary folder under %s\n", base.c_str());
        std::abort();
    }
    Folders folders;
    folders.owner = ::getpid();
    // The root ends with "/" so names are appended directly; work and game sit side by side, which
    // write_file's "../work/" relies on.
    folders.root = pattern + "/";
    folders.work = folders.root + "work/";
    folders.program = folders.root + "game/";
    return folders;
}

Folders& folders()
{
    // Never destroyed: the removal at exit runs after the static destructors.
    static Folders* const made = [] {
        auto* f = new Folders(make_folders());
        // Registered inside the one-time initialiser, so remove_root is queued once, and only
        // after the root exists.
        std::atexit(&remove_root);
        return f;
    }();
    return *made;
}

void remove_root()
{
    // A forked child inherits this handler and the owner's pid, so in the child the pids differ
    // and nothing is removed.
    if (::getpid() != folders().owner)
        return;
    std::error_code ignored;
    sfs::remove_all(folders().root, ignored);
}

const char* const user_folders[] = {"home", "config", "data", "state", "cache", "runtime"};

// Every folder an input may write to starts empty.
void fresh_folders()
{
    const Folders& f = folders();
    std::error_code ignored;
    // Every entry of the root goes, then each folder is made again; create_directories also
    // remakes the root itself if it is gone.
    for (const sfs::directory_entry& entry : sfs::directory_iterator(f.root, ignored))
        sfs::remove_all(entry.path(), ignored);
    sfs::create_directories(f.work, ignored);
    sfs::create_directories(f.program, ignored);
    for (const char* name : user_folders)
        sfs::create_directories(f.root + name, ignored);
}

std::map<std::string, Function>& targets()
{
    // A function-local static, so registrations from static constructors elsewhere always find the
    // map built, whatever the order of initialisation.
    static std::map<std::string, Function> registered;
    return registered;
}

bool readers_failure(const std::exception& failure)
{
    if (dynamic_cast<const velko::Exception*>(&failure) != nullptr)
        return true;
    // The throw functions' and the conversions' errors are the standard classes themselves; a class
    // derived from them (out_of_range from a checked index, say) is a fault of the reader.
    const std::type_info& type = typeid(failure);
    // typeid gives the exact dynamic type, so derived classes fail this: std::invalid_argument,
    // though a logic_error, counts as a finding.
    return type == typeid(std::runtime_error) || type == typeid(std::logic_error) ||
           type == typeid(std::domain_error);
}

} // namespace

std::string_view Input::split(char separator, std::string_view& rest) const
{
    const std::string_view all = view();
    // "ab,cd,e" cut at ',' answers "ab" with rest "cd,e"; "ab," answers "ab" with rest empty, the
    // same as when no separator is found.
    const std::size_t at = all.find(separator);
    if (at == std::string_view::npos) {
        rest = {};
        return all;
    }
    rest = all.substr(at + 1);
    return all.substr(0, at);
}

void finding(const std::string& text)
{
    throw Finding(text);
}

const std::string& work_folder()
{
    return folders().work;
}

const std::string& program_folder()
{
    return folders().program;
}

std::string write_file(const std::string& name, std::string_view bytes)
{
    // Relative to the program folder: "<root>/game/../work/name", which the normalising in
    // write_program_file turns into "<root>/work/name".
    return write_program_file("../work/" + name, bytes);
}

std::string write_program_file(const std::string& name, std::string_view bytes)
{
    const sfs::path path = sfs::path(folders().program) / name;
    std::error_code ignored;
    // The name may hold folders of its own; they are made first.
    sfs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so a failed flush counts too.
    if (!out) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return path.lexically_normal().string();
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that does not open gives an empty stream, hence the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void enter_program_folder()
{
    // Made anew for each input, so entered anew.
    if (::chdir(folders().program.c_str()) != 0) {
        std::fprintf(stderr, "fuzz: cannot enter %s\n", folders().program.c_str());
        std::abort();
    }
}

char** absolute_arguments(int* argc, char** argv)
{
    // libFuzzer writes its findings and corpus files by these paths; the inputs run in the
    // program's folder, so each is made whole first, and the findings go to the folder of the start.
    static std::vector<std::string> texts;
    // Static so the strings and pointers outlive the call, since libFuzzer keeps using the argv
    // answered.
    static std::vector<char*> pointers;
    std::error_code ignored;
    const std::string start = sfs::current_path(ignored).string();
    bool prefix = false;
    texts.clear();
    for (int i = 0; i < *argc; ++i) {
        std::string argument = argv[i];
        static const char* const path_flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                                 "-seed_inputs=", "-features_dir=", "-mutation_graph_file="};
        // Arguments after the program's own that are no flags (corpus folders, inputs) are made
        // whole against the starting folder.
        if (i > 0 && !argument.empty() && argument[0] != '-') {
            argument = sfs::absolute(argument, ignored).string();
        } else {
            for (const char* flag : path_flags) {
                const std::size_t length = std::strlen(flag);
                // Only a flag with a relative value is rewritten; an absolute or empty value is
                // kept as it is.
                if (argument.compare(0, length, flag) == 0 && argument.size() > length && argument[length] != '/') {
                    const bool folder = argument.back() == '/';
                    argument = flag + (sfs::path(start) / argument.substr(length)).string() + (folder ? "/" : "");
                }
            }
        }
        // rfind from 0 is a prefix test, made on the argument as rewritten.
        prefix = prefix || argument.rfind("-artifact_prefix=", 0) == 0;
        texts.push_back(argument);
    }
    // The trailing "/" matters: libFuzzer appends the crash file's name straight to the prefix.
    if (!prefix)
        texts.push_back("-artifact_prefix=" + start + "/");
    // Pointers taken only after every string is in place, since growing texts could move the
    // strings' characters.
    pointers.clear();
    for (std::string& text : texts)
        pointers.push_back(text.data());
    // argv ends with a null pointer, which argc does not count.
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    return pointers.data();
}

void set_up_process()
{
    // The initialiser runs once per process, although both LLVMFuzzerInitialize and run call this.
    static const bool done = [] {
        const Folders& f = folders();
        // The folders are made before the variables point at them.
        fresh_folders();
        // Nothing reaches the user's own folders.
        ::setenv("HOME", (f.root + "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (f.root + "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (f.root + "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (f.root + "state").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (f.root + "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (f.root + "runtime").c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::set_program_path(f.program + "fuzz");
        // Logs off: the global record's suspension disables every line before it is formatted.
        ++velko::channel_levels("!").suspension;
        platform::set_message_box_handler(
            [](const platform::MessageBoxRequest&) { return platform::MessageAnswer::NotShown; });
        velko::set_interactive(false);
        return true;
    }();
    (void)done;
}

Outcome run(Function function, const std::uint8_t* data, std::size_t size)
{
    set_up_process();
    fresh_folders();
    enter_program_folder();
    // Kept when the target itself answers refused; replaced below when a reader's failure is
    // caught.
    last_refusal() = "the reader's own answer";
    // The same seed for every input, so a saved input replays the same way.
    platform::crt_srand(1);
    try {
        return function(Input{data, size});
    } catch (const Finding&) {
        throw;
    } catch (const std::exception& failure) {
        if (!readers_failure(failure))
            throw;
        last_refusal() = velko::type_name(typeid(failure)) + ": " + failure.what();
        return Outcome::refused;
    }
}

bool is_readers_failure(const std::exception& failure)
{
    return readers_failure(failure);
}

std::string& last_refusal()
{
    static std::string text;
    return text;
}

void entry(Function function, const std::uint8_t* data, std::size_t size)
{
    try {
        // Whatever escapes aborts the process; the outcome itself is of no use here.
        run(function, data, size);
    } catch (const Finding& found) {
        std::fprintf(stderr, "==fuzz== finding: %s\n", found.what());
        std::abort();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "==fuzz== finding: an exception escaped the reader: %s: %s\n",
                     velko::type_name(typeid(failure)).c_str(), failure.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "==fuzz== finding: an exception of no standard class escaped the reader\n");
        std::abort();
    }
}

Registration::Registration(const char* name, Function function)
{
    // A second registration under the same name replaces the first.
    targets()[name] = function;
}

const std::map<std::string, Function>& registered_targets()
{
    return targets();
}

namespace {
std::map<std::string, SeedMaker>& seed_makers()
{
    static std::map<std::string, SeedMaker> registered;
    return registered;
}
} // namespace

SeedRegistration::SeedRegistration(const char* name, SeedMaker maker)
{
    seed_makers()[name] = maker;
}

const std::map<std::string, SeedMaker>& registered_seed_makers()
{
    return seed_makers();
}

Seed file_seed(const std::string& name, const std::string& path)
{
    std::error_code error;
    // The error_code form answers false for a missing path instead of raising.
    if (!sfs::is_regular_file(path, error))
        throw std::runtime_error("no file " + path);
    return {name, read_file(path)};
}

std::string hex_text(const std::string& comment, std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "# " + comment + "\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
        // A line break after every 32nd byte and after the last, a space otherwise: bytes 0a ff 10
        // give "0a ff 10\n"; no bytes give the comment line alone.
        text += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
    }
    return text;
}

std::string input_of_file(const std::string& path)
{
    const std::string content = read_file(path);
    // Only the exact lowercase ".hex" is read as hex text.
    if (sfs::path(path).extension() != ".hex")
        return content;
    std::string bytes;
    int high = -1;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '#') {
            // Stops at the newline; the loop's ++i then steps past it.
            while (i < content.size() && content[i] != '\n')
                ++i;
            continue;
        }
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        // Any other character, blanks included, is passed over.
        if (digit < 0)
            continue;
        // high holds the first digit of a pair until its second comes: "4A" gives one byte of 74;
        // a lone last digit is dropped.
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    return bytes;
}

} // namespace fuzz
