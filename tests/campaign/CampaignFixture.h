#pragma once
// Campaign files for tests: small trees written into the test's folder and read back, and the
// "EXPECT: ..." lines logged meanwhile.
#include <initializer_list>
#include <string>
#include <vector>

#include "base/ConfigStore.h"
#include "base/StringUtils.h"
#include "base/FreshLogTest.h"
#include "base/XmlTree.h"
#include "logic/GameTestWorld.h"

namespace campaign_files {

// A campaign file: the campaign element (and whatever else) under a neutral root.
inline std::string campaign_file(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root>\n" + body + "</root>\n";
}

// A campaign element of the type with three fouls and the chapters given.
inline std::string campaign(const std::string& type, const std::string& chapters)
{
    return "<campaign type=\"" + type + "\" num_fouls_for_level=\"3\">" + chapters + "</campaign>\n";
}

// The level ids of the texts, in order.
inline std::vector<velko::PooledString> ids(std::initializer_list<const char*> texts)
{
    std::vector<velko::PooledString> result;
    for (const char* text : texts)
        result.emplace_back(text);
    return result;
}

class CampaignTestBase : public test_support::FreshLogTest {
protected:
    void SetUp() override
    {
        FreshLogTest::SetUp();
        velko::app_config().reset_for_tests();
        velko::app_config().load_values();
    }

    void TearDown() override
    {
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }

    // The tree of a campaign file holding the body under its root.
    velko::XmlTree tree_of(const std::string& body)
    {
        const std::string path = work_path("tree.xml");
        write_file(path, campaign_file(body));
        velko::XmlTree tree;
        EXPECT_TRUE(tree.load(path.c_str()));
        return tree;
    }

    // The "EXPECT: ..." lines logged since the test began (or since the mark, a length of the log).
    std::string expectations(std::size_t mark = 0) const
    {
        return test_world::expectation_lines_since(log_text(), mark);
    }
    std::size_t log_mark() const { return log_text().size(); }
};

} // namespace campaign_files
