// Runs every fuzz target's function over its committed inputs: each seed must be read (and, where
// the target writes it again, compare equal), each regression input must be read or refused as the
// reader's own failure. One test per target and kind, so ctest names the target that fails.
//
//     fuzz_inputs                          the tests
//     fuzz_inputs --replay <target> <file>...   the files through the target, as a finding is
//                                          reproduced; exit 1 when one is a finding
//     fuzz_inputs --write-seeds <seeds folder> <demo folder> <sounds folder> [target...]
//                                          the seeds the game's writers make (tools/fuzzseeds)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CampaignTargets.h"
#include "FuzzTarget.h"
#include "base/SharedRefs.h"
#include "campaign/CampaignProgress.h"
#include "base/Error.h"
#include "framework/app/Buffer.h"
#include "framework/app/DemoFile.h"
#include "support/ChildProcess.h"

namespace {

namespace sfs = std::filesystem;

std::vector<std::string> files_in(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ignored;
    for (const sfs::directory_entry& entry : sfs::directory_iterator(folder, ignored)) {
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Empty when the file passes; otherwise what went wrong.
std::string problem_of(fuzz::Function function, const std::string& file, bool must_read)
{
    const std::string input = fuzz::input_of_file(file);
    try {
        const fuzz::Outcome outcome =
            fuzz::run(function, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        if (must_read && outcome != fuzz::Outcome::read)
            return "refused (" + fuzz::last_refusal() + "), but a seed must read";
        return {};
    } catch (const fuzz::Finding& found) {
        return found.what();
    } catch (const std::exception& failure) {
        return "an exception escaped the reader: " + velko::type_name(typeid(failure)) + ": " + failure.what();
    } catch (...) {
        return "an exception of no standard class escaped the reader";
    }
}

class InputsTest : public ::testing::Test {
public:
    InputsTest(fuzz::Function function, std::string folder, bool seeds)
        : m_function(function), m_folder(std::move(folder)), m_seeds(seeds) {}

    void TestBody() override
    {
        ASSERT_NE(m_function, nullptr) << "the target's file registers no function";
        const std::vector<std::string> files = files_in(m_folder);
        if (m_seeds) {
            EXPECT_FALSE(files.empty()) << "no seeds in " << m_folder;
        }
        for (const std::string& file : files)
            EXPECT_EQ(problem_of(m_function, file, m_seeds), "") << file;
    }

private:
    fuzz::Function m_function;
    std::string m_folder;
    bool m_seeds;
};

// ---- The mends made where the readers were built, held by their targets -------------------------

// The target's answer to an input made here; a finding fails the test.
fuzz::Outcome outcome_of(const std::string& target, const std::string& input)
{
    const auto found = fuzz::registered_targets().find(target);
    if (found == fuzz::registered_targets().end()) {
        ADD_FAILURE() << "no target " << target;
        return fuzz::Outcome::refused;
    }
    try {
        return fuzz::run(found->second, reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    } catch (const std::exception& failure) {
        ADD_FAILURE() << target << ": " << failure.what();
        return fuzz::Outcome::refused;
    }
}

// Elements nested 10,000 deep, an attribute at every level: read without recursing, in time.
TEST(KnownMends, XmlNestedTenThousandDeepLoads)
{
    std::string text = "<?xml version=\"1.0\"?>\n";
    for (int level = 0; level < 10000; ++level)
        text += "<a v=\"" + std::to_string(level) + "\">";
    for (int level = 0; level < 10000; ++level)
        text += "</a>";
    EXPECT_EQ(outcome_of("xml_parser", text), fuzz::Outcome::read);
    EXPECT_EQ(outcome_of("xml_tree", text), fuzz::Outcome::read);
}

// A damaged save's level ids name a level far past the campaign: read, attached and asked about,
// it makes no record of that size.
TEST(KnownMends, ProgressWithAHugeLevelIndexReadsWithoutItsRecords)
{
    namespace core = velko::game::core;
    fuzz::set_up_process();
    fuzz::enter_program_folder();
    const core::CampaignGraph& campaign = fuzz::graph_campaign();
    std::shared_ptr<core::CampaignProgressBase> progress = campaign.create_progress();
    progress->attach(&campaign, nullptr);
    progress->reset(campaign);
    const velko::PooledString far("0;2000000000");
    progress->set_level_id_curr(far);
    progress->on_action_started(far, 0);
    progress->on_action_done(far, 0);
    EXPECT_TRUE(progress->level_records().size() <= campaign.chapters_num());
    fuzz::MemoryOutput output;
    velko::io::write_shared_ptr(output.out, progress);
    EXPECT_EQ(outcome_of("progress", output.bytes()), fuzz::Outcome::read) << fuzz::last_refusal();
}

// A record whose size claims 2^31 bytes, with a few after it: nothing of that size is made.
TEST(KnownMends, DemoFileWithARecordOfTwoGigabytesReadsAsItsBits)
{
    for (const int kind : {15, 18}) {
        Zest::Buffer events;
        std::int32_t time = 0;
        Zest::WriteDemoTimeTo(events, time, 0);
        events.WriteNumBits(0, 1);
        events.WriteNumBits(kind, 5);
        if (kind == 15)
            events.WriteNumBits(1, 1);  // found
        events.WriteLong(std::numeric_limits<std::int32_t>::min());
        events.WriteLong(0x01020304);
        Zest::DemoFileContents demo;
        demo.mProductVersion = "1.0";
        demo.mTotalUpdates = 1;
        demo.mEvents.assign(events.GetData(), events.GetData() + events.GetDataLen());
        const std::vector<std::uint8_t> file = Zest::EncodeDemoFile(demo);
        // Decoded, the record is no whole record: its bits are kept as the file's tail.
        EXPECT_EQ(outcome_of("demo_file", std::string(file.begin(), file.end())), fuzz::Outcome::read) << kind;
    }
}

int replay(int argc, char** argv);

// The input a run of the planted target finds (its magic, then an index past the end), kept as a
// regression file, fails the replay; the committed seed does not.
TEST(PlantedFault, ItsFoundInputKeptAsARegressionFileFailsTheReplay)
{
    // The folders are made here, so that they are there (and stay) for every child, also when this
    // test runs alone. Each file is written by the child that replays it: a replay empties them.
    fuzz::set_up_process();
    const auto replayed = [](const std::string& comment, const std::string& input) {
        return test_support::run_in_child([&] {
            const std::string file = fuzz::work_folder() + "../input.hex";
            std::ofstream(file) << fuzz::hex_text(comment, input);
            std::string arguments[] = {"fuzz_inputs", "--replay", "selftest", file};
            char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), arguments[3].data()};
            return replay(4, argv);
        });
    };
    EXPECT_EQ(replayed("selftest: no magic", "FZ!x plain text"), 0);
    EXPECT_NE(replayed("selftest: the planted out-of-bounds read", std::string("FZ!\x7f\xff", 5)), 0);
}

int replay(int argc, char** argv)
{
    const auto& targets = fuzz::registered_targets();
    const auto found = targets.find(argv[2]);
    if (found == targets.end()) {
        std::fprintf(stderr, "fuzz_inputs: no target %s\n", argv[2]);
        return 2;
    }
    int findings = 0;
    std::vector<std::string> files;
    for (int i = 3; i < argc; ++i)
        files.push_back(sfs::absolute(argv[i]).string());
    for (int i = 3; i < argc; ++i) {
        const std::string problem = problem_of(found->second, files[i - 3], false);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[2], argv[i], problem.c_str());
            ++findings;
        }
    }
    return findings == 0 ? 0 : 1;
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

// Writes the seeds of every target with a seed maker (or of those named) into their folders, in place
// of the seeds made before; text seeds as they are, binary ones as hex text.
int write_seeds(int argc, char** argv)
{
    // Taken whole before the work folder becomes the working folder.
    const std::string out = sfs::absolute(argv[2]).string();
    const fuzz::SeedSources sources{sfs::absolute(argv[3]).string() + "/", sfs::absolute(argv[4]).string() + "/"};
    const std::vector<std::string> chosen(argv + 5, argv + argc);
    fuzz::set_up_process();
    fuzz::enter_program_folder();
    int failures = 0;
    for (const auto& [name, maker] : fuzz::registered_seed_makers()) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), name) == chosen.end())
            continue;
        std::vector<fuzz::Seed> seeds;
        try {
            seeds = maker(sources);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "%s: no seeds: %s\n", name.c_str(), failure.what());
            ++failures;
            continue;
        }
        // The seeds made here are made anew; those taken from a corpus ("corpus-...") stay.
        const sfs::path folder = sfs::path(out) / name;
        std::error_code ignored;
        for (const std::string& file : files_in(folder.string())) {
            if (sfs::path(file).filename().string().rfind("corpus-", 0) != 0)
                sfs::remove(file, ignored);
        }
        sfs::create_directories(folder);
        for (const fuzz::Seed& seed : seeds) {
            const bool text = is_text(seed.bytes);
            const sfs::path path = folder / (text ? seed.name : seed.name + ".hex");
            std::ofstream file(path, std::ios::binary);
            file << (text ? seed.bytes : fuzz::hex_text(seed.name, seed.bytes));
            if (!file) {
                std::fprintf(stderr, "%s: cannot write %s\n", name.c_str(), path.c_str());
                ++failures;
            }
        }
        std::printf("%s: %zu seeds\n", name.c_str(), seeds.size());
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--replay") == 0)
        return replay(argc, argv);
    if (argc >= 5 && std::strcmp(argv[1], "--write-seeds") == 0)
        return write_seeds(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    const std::string files = SEEKSCAPE_FUZZ_FILES;
    std::vector<std::string> names;
    std::istringstream table(SEEKSCAPE_FUZZ_NAMES);
    for (std::string name; std::getline(table, name, ',');)
        names.push_back(name);
    names.push_back("selftest");
    const auto& targets = fuzz::registered_targets();
    for (const std::string& name : names) {
        const auto found = targets.find(name);
        const fuzz::Function function = found == targets.end() ? nullptr : found->second;
        for (const bool seeds : {true, false}) {
            const std::string folder = files + (seeds ? "/seeds/" : "/regress/") + name;
            ::testing::RegisterTest(seeds ? "FuzzSeeds" : "FuzzRegressions", name.c_str(), nullptr, nullptr,
                                    __FILE__, __LINE__, [=]() -> ::testing::Test* {
                                        return new InputsTest(function, folder, seeds);
                                    });
        }
    }
    return RUN_ALL_TESTS();
}
