#pragma once
// Level files written by the tests of the level description and marking: description texts built
// from small helpers, marking files written through the object streams, and a fixture with a game whose
// creator the tests can ask what the reader asked of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/FreshLogTest.h"
#include "base/Stream.h"
#include "logic/GameTestWorld.h"
#include "logic/level/LevelMarking.h"
#include "platform/CrtRandom.h"

namespace level_files {

namespace logic = velko::game::logic;

// A play parameters element by title with no task titles (any catalogue serves); the percentage
// tells the elements apart.
inline std::string play_params_xml(const std::string& name, int percentage, const std::string& inner = "")
{
    return "<" + name + " play_mode=\"by_title\" random_filling_percentage=\"" + std::to_string(percentage) +
           "\" not_everpresent_objects_percentage=\"50\"><necessary_objects num=\"1\" output_group=\"1\">" + inner +
           "</necessary_objects></" + name + ">";
}

// A description: the level element with a prize and default results, then the body.
inline std::string level_xml(const std::string& body, const std::string& level_attributes = " prize=\"100\"",
                             const std::string& results = "<results-default result_default=\"7\" "
                                                          "result_default_delta=\"2\"/>")
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><level" + level_attributes + ">" + results +
           body + "</level></root>\n";
}

inline std::string window_xml(int index, const std::string& position, const std::string& dimensions)
{
    return "<window" + std::to_string(index) + " position=\"" + position + "\" dimensions=\"" + dimensions + "\"/>";
}

inline std::string plane_xml(int index, const std::string& dimensions)
{
    return "<plane" + std::to_string(index) + " dimensions=\"" + dimensions + "\"/>";
}

// A state with its presentation's file name, plane, anchor and level, and what else it holds.
inline std::string state_xml(int index, const std::string& file_name, int plane, const std::string& position,
                             int level, const std::string& extra_attributes = "", const std::string& inner = "")
{
    const std::string tag = "state" + std::to_string(index);
    return "<" + tag + " plane_index=\"" + std::to_string(plane) + "\" position=\"" + position + "\" level=\"" +
           std::to_string(level) + "\"" + extra_attributes + "><presentation file_name=\"" + file_name + "\"/>" +
           inner + "</" + tag + ">";
}

inline std::string dyn_obj_xml(int index, const std::string& id, const std::string& states,
                               const std::string& extra_attributes = "", const std::string& inner = "")
{
    const std::string tag = "dyn_obj" + std::to_string(index);
    return "<" + tag + " id=\"" + id + "\"" + extra_attributes + "><name value=\"" + id + "_data\"/>" + inner + states +
           "</" + tag + ">";
}

// One window and one plane of 1024 x 768 and one play parameters element.
inline std::string simple_body() { return play_params_xml("play_params", 50) + window_xml(0, "0;0", "1024;768") +
                                          plane_xml(0, "1024;768"); }

using test_world::write_text;

// A marking file: the stream header, then the body bytes.
inline void write_marking_file(const std::string& path, const std::string& body)
{
    velko::io::OFStream out(path);
    out.write_bytes(body.data(), body.size());
    out.close();
}

using test_world::expectation_lines;

// A game on a small catalogue and level, the log fresh for each test.
class LevelFileTest : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        m_world = std::make_unique<test_world::GameTestWorld>(work_path("levels"));
        platform::crt_srand(1);
        velko::detail::reset_logging_for_tests();
    }

    void TearDown() override
    {
        m_world.reset();
        FreshLogTest::TearDown();
    }

    logic::Game& game() { return m_world->game; }
    test_world::TestGameCreator& creator() { return m_world->creator; }
    const logic::ObjsDataManager& data() { return m_world->game.objs_data_manager(); }

    // Writes the description as work/levels/<name>.xml; the level's path without extension.
    std::string write_level(const std::string& name, const std::string& text)
    {
        const std::string path = work_path("levels/" + name);
        write_text(path + ".xml", text);
        return path;
    }

    // The "EXPECT: ..." lines logged since the test began.
    std::string expectations() const { return expectation_lines(log_text()); }

    std::unique_ptr<test_world::GameTestWorld> m_world;
};

} // namespace level_files
