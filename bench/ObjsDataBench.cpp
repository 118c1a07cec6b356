// The catalogue's full read of 500 generated objects (400 static, 50 animated with two states, 50
// compound with two states, 100 shadows) against loading the same four files into plain XML trees,
// the part of the work the reader cannot avoid. Target: at most 2x the reference.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "campaign/ObjsDataReader.h"
#include "base/ConfigStore.h"
#include "base/XmlTree.h"

namespace {

namespace sfs = std::filesystem;

// Builds a temporary catalogue of four XML files once, then times three ways through it: a fresh
// reader's full read, a reread into a reader that already holds the records, and bare tree loads
// of the same files. The Catalogue constructor writes the files and points the app configuration
// at their folders before any reader runs, so each benchmark calls catalogue() before it reads.
// These counts fix both the size of each file and the object total that BM_ReadAll checks.
constexpr int static_count = 400;
constexpr int animated_count = 50;
constexpr int compound_count = 50;
constexpr int shadow_count = 100;

// Builds one self-closing presentation element whose junction point and keys cycle with the index:
// index 100 gives junction point "3;18" (100 % 97, 100 % 41), key0 "group2" and key1 "colour0".
std::string presentation(const std::string& file, int index)
{
    return "<presentation file_name=\"" + file + "\" title_key=\"obj/" + file + "\" junction_point=\"" +
           std::to_string(index % 97) + ";" + std::to_string(index % 41) + "\" key0=\"group" +
           std::to_string(index % 7) + "\" key1=\"colour" + std::to_string(index % 5) + "\" takeable=\"true\"/>";
}

// Opens an entry tagged obj plus its index and writes the fields every kind shares; the caller
// adds the body and the closing tag. Tags restart at obj0 in each file.
std::string entry_head(int index, const std::string& name)
{
    return "  <obj" + std::to_string(index) + ">\n    <name value=\"" + name + "\"/>\n    <group value=\"room" +
           std::to_string(index % 9) + "\"/>\n    <randomable value=\"true\"/>\n";
}

std::string document(const std::string& root, const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<" + root + ">\n" + entries + "</" + root + ">\n";
}

// The missing folders are made first, since the shadows file sits two levels under the images
// folder; the stream is a temporary, so the file is closed before the function returns.
void write(const sfs::path& path, const std::string& text)
{
    sfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The four files in a fresh folder, and the configuration pointing at it.
class Catalogue {
public:
    Catalogue()
    {
        std::string pattern = (sfs::temp_directory_path() / "seekscape-objs-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so the new folder's name ends up in
        // pattern itself; on failure the errno text goes into the exception.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error(pattern + ": " + std::strerror(errno));
        m_root = pattern;

        std::string statics;
        for (int i = 0; i < static_count; ++i) {
            const std::string name = "object" + std::to_string(i);
            statics += entry_head(i, name) + "    " + presentation(name + ".png", i) + "\n  </obj" +
                       std::to_string(i) + ">\n";
        }
        std::string animated;
        for (int i = 0; i < animated_count; ++i) {
            const std::string name = "animated" + std::to_string(i);
            animated += entry_head(i, name) + "    <AnimatedObj>\n";
            // Each animated object gets two states, each with its own presentation and an
            // animation strip.
            for (int s = 0; s < 2; ++s) {
                const std::string state = name + "_" + std::to_string(s);
                animated += "      <state" + std::to_string(s) + " animation_time=\"1.5\" obj_new_position_delta=\"3;4\">" +
                            presentation(state + ".png", i) + "<animation file_name=\"" + state +
                            "_anim.png\" num_rows=\"4\"/></state" + std::to_string(s) + ">\n";
            }
            animated += "    </AnimatedObj>\n  </obj" + std::to_string(i) + ">\n";
        }
        std::string compound;
        for (int i = 0; i < compound_count; ++i) {
            const std::string name = "compound" + std::to_string(i);
            compound += entry_head(i, name) + "    <CompoundObj>\n      " + presentation(name + ".png", i) + "\n";
            for (int s = 0; s < 2; ++s) {
                // item_obj_name names object i + s, at most object50, so it always names one of
                // the 400 static entries.
                compound += "      <state" + std::to_string(s) + " item_obj_name=\"object" + std::to_string(i + s) +
                            "\">" + presentation(name + "_" + std::to_string(s) + ".png", i) + "</state" +
                            std::to_string(s) + ">\n";
            }
            compound += "    </CompoundObj>\n  </obj" + std::to_string(i) + ">\n";
        }
        std::string shadows;
        // Shadows are single elements with attributes only, and BM_ReadAll's object count leaves
        // them out.
        for (int i = 0; i < shadow_count; ++i) {
            shadows += "  <obj" + std::to_string(i) + " file_name=\"shadow" + std::to_string(i) +
                       ".png\" junction_point=\"" + std::to_string(i) + ";-3\" num_rows=\"2\"/>\n";
        }

        m_files[0] = objects() + "/Static.xml";
        m_files[1] = objects() + "/Animated.xml";
        m_files[2] = objects() + "/Compound.xml";
        m_files[3] = images() + "/shadows/shadows.xml";
        write(m_files[0], document("static", statics));
        write(m_files[1], document("animated", animated));
        write(m_files[2], document("compound", compound));
        write(m_files[3], document("shadows", shadows));

        // The reader finds the files only through these two settings, so both are set, and the
        // values loaded, before any benchmark reads.
        velko::app_config().set("data/@objects_folder", objects());
        velko::app_config().set("data/@objects_images_folder", images());
        velko::app_config().load_values();
    }
    ~Catalogue()
    {
        // Removal errors go into the error code rather than an exception, since a destructor must
        // not throw.
        std::error_code ignored;
        sfs::remove_all(m_root, ignored);
    }

    std::string objects() const { return (m_root / "objects").string(); }
    std::string images() const { return (m_root / "images").string(); }
    const std::string& file(int index) const { return m_files[index]; }

private:
    sfs::path m_root;
    std::string m_files[4];
};

const Catalogue& catalogue()
{
    // Built on the first call and kept until exit, so the files are written once for all three
    // benchmarks and outside any timed loop.
    static const Catalogue made;
    return made;
}

void BM_ReadAll(benchmark::State& state)
{
    catalogue();
    std::size_t filed = 0;
    for (auto _ : state) {
        velko::game::core::ObjsDataReader reader;
        reader.read_all();
        filed = reader.data().contents().objs.size();
        benchmark::DoNotOptimize(filed);
    }
    // 400 static + 50 animated + 50 compound = 500; shadows are not among the objects. If the loop
    // never ran, filed stays 0 and the run is marked failed.
    if (filed != static_count + animated_count + compound_count)
        state.SkipWithError("the catalogue lacks objects");
    state.counters["objects"] = static_cast<double>(filed);
}
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMillisecond);

// Every reread updates the records in place.
void BM_ReadAllAgain(benchmark::State& state)
{
    catalogue();
    // The first read happens before timing, so each timed pass rereads into records that exist
    // already.
    velko::game::core::ObjsDataReader reader;
    reader.read_all();
    for (auto _ : state) {
        reader.read_all();
        benchmark::DoNotOptimize(reader.data().contents().objs.size());
    }
}
BENCHMARK(BM_ReadAllAgain)->Unit(benchmark::kMillisecond);

void BM_PlainTreeLoad(benchmark::State& state)
{
    const Catalogue& files = catalogue();
    for (auto _ : state) {
        std::size_t values = 0;
        for (int i = 0; i < 4; ++i) {
            velko::XmlTree tree;
            // A failed load marks the whole run as failed; values sums each tree's entries only so
            // the loads are not optimised away.
            if (!tree.load(files.file(i).c_str()))
                state.SkipWithError("a file did not load");
            values += tree.values().size();
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_PlainTreeLoad)->Unit(benchmark::kMillisecond);

} // namespace
