#pragma once
// What the targets of the player's saves share: a small campaign of each kind (two chapters, the
// second level of the first opened by the first) that progresses are attached to, and object
// streams over bytes in memory.
#include <map>
#include <memory>
#include <string>

#include "FuzzTarget.h"
#include "base/FileBuf.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "campaign/Campaign.h"

namespace fuzz {

inline const velko::XmlTree& campaign_tree(const std::string& type)
{
    static std::map<std::string, std::unique_ptr<velko::XmlTree>> trees;
    std::unique_ptr<velko::XmlTree>& tree = trees[type];
    if (!tree) {
        const std::string path = write_file(
            "campaign_" + type + ".xml",
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<root><campaign type=\"" + type +
                "\" num_fouls_for_level=\"3\" score_group0=\"10;30\">"
                "<chapter0 background=\"c0\">"
                "<level0 level_button_id=\"b0\"><action0 type=\"dialog\" fname=\"intro\"/>"
                "<action1 type=\"game\" fname=\"parlour\"/></level0>"
                "<level1 level_button_id=\"b1\" level_for_activation_0=\"0\"><action0 type=\"game\" fname=\"gallery\"/>"
                "</level1></chapter0>"
                "<chapter1 background=\"c1\"><level0 level_button_id=\"b2\"><action0 type=\"game\" fname=\"attic\"/>"
                "</level0></chapter1></campaign></root>\n");
        tree = std::make_unique<velko::XmlTree>();
        if (!tree->load(path.c_str()))
            finding("the targets' campaign does not load");
    }
    return *tree;
}

inline const velko::game::core::CampaignGraph& graph_campaign()
{
    static const velko::game::core::CampaignGraph campaign(campaign_tree("graph"));
    return campaign;
}

inline const velko::game::core::CampaignRandomLevel& random_campaign()
{
    static const velko::game::core::CampaignRandomLevel campaign(campaign_tree("random_level"));
    return campaign;
}

// An input stream over the bytes, and an output stream into memory.
struct MemoryInput {
    explicit MemoryInput(std::string_view bytes) { buffer.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
    velko::MemBuf buffer;
    velko::io::IStream in{&buffer};
};

struct MemoryOutput {
    velko::MemBuf buffer;
    velko::io::OStream out{&buffer};
    std::string bytes() const { return std::string(buffer.data(), buffer.size()); }
};

} // namespace fuzz
