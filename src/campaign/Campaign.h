#pragma once
// The campaign: the read-only model of the campaign file "campaign.xml" in the levels folder. Its
// kind ("campaign/@type"), the fouls a player may commit in a level, the score-prize range of each
// object score group, and its chapters with their levels. The session builds one for the whole run;
// each player's progress asks it for levels and chapters.
//
//     const CampaignType type = campaign_type_from_str(campaign_xml().value_string("campaign/@type"));
//     CampaignGraph campaign;                            // reads campaign_xml()
//     for (const PooledString& id : campaign.level_ids()) campaign.level(id).actions();
//
// A level is named by its chapter's index and its index in the chapter, decimal, joined by ";"
// ("0;3"). Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/LevelDescriptor.h"
#include "base/StringUtils.h"

namespace velko {
class XmlTree;
}

namespace velko::game::core {

class CampaignProgressBase;

enum class CampaignType : std::int32_t {
    empty = 0,
    graph = 1,
    random_level = 2,
};

// The campaign type of the text, byte for byte; any other text (the empty one too) is logged and
// taken as empty.
CampaignType campaign_type_from_str(std::string_view text);

// The configured levels folder ("levels/@dir"); empty until the application store is loaded.
std::string levels_folder();
// The levels folder followed by "/campaign.xml".
std::string campaign_file_path();
// The quest dialogs file beside it: the levels folder followed by "/dialogs.xml".
std::string quest_dialogs_file_path();

// The campaign file's tree, one for the process. The first call that loads the file keeps it; later
// calls answer it without reading again. A file that does not load throws "Cannot open campaign
// file: " + path and leaves the tree unloaded, so the next call tries again.
const XmlTree& campaign_xml();
// Tests only: forgets the tree, as a fresh process has it.
void forget_campaign_xml_for_tests();

PooledString make_level_id(std::int32_t chapter, std::int32_t level);
// Whether the text has a level id's form: decimal digits, ";", decimal digits. Ids joined into file
// names must have it.
bool is_level_id_form(std::string_view text);
// (chapter, level); a missing ";" reads the level as 0. Negative numbers are answered as read, after
// an EXPECT.
std::pair<std::int32_t, std::int32_t> parse_level_id(std::string_view id);

// The score-prize range of one object score group; lower <= upper.
struct ScoreGroup {
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    bool operator==(const ScoreGroup&) const = default;
};

class CampaignBase {
public:
    CampaignBase(const CampaignBase&) = delete;
    CampaignBase& operator=(const CampaignBase&) = delete;
    virtual ~CampaignBase() = default;

    // A new progress of the matching kind, attached to nothing.
    virtual std::unique_ptr<CampaignProgressBase> create_progress() const = 0;
    // Every level's id, chapter by chapter, level by level.
    virtual std::vector<PooledString> level_ids() const;
    // The level of the id; for an id outside the campaign an EXPECT and the empty level.
    virtual const LevelDescriptor& level(const PooledString& id) const = 0;

    virtual std::size_t chapters_num() const = 0;
    // The levels of a chapter; 0 past the last chapter.
    virtual std::size_t levels_num(std::size_t chapter) const = 0;
    // Whether the id names a level of the campaign (nothing is logged).
    bool has_level(std::string_view id) const;

    std::uint32_t num_fouls_for_level() const { return m_num_fouls_for_level; }
    const std::vector<ScoreGroup>& score_groups() const { return m_score_groups; }

protected:
    // Reads the header: "campaign/@num_fouls_for_level" and the score groups.
    explicit CampaignBase(const XmlTree& tree);

private:
    std::uint32_t m_num_fouls_for_level = 0;
    std::vector<ScoreGroup> m_score_groups;
};

// Levels offered as a graph: every uncompleted level whose prerequisites are completed, from the
// first chapter that has one.
class CampaignGraph : public CampaignBase {
public:
    // From campaign_xml().
    CampaignGraph();
    explicit CampaignGraph(const XmlTree& tree);

    std::unique_ptr<CampaignProgressBase> create_progress() const override;
    const LevelDescriptor& level(const PooledString& id) const override;
    std::size_t chapters_num() const override { return m_chapters.size(); }
    std::size_t levels_num(std::size_t chapter) const override;

    const std::vector<ChapterGraphDescriptor>& chapters() const { return m_chapters; }

private:
    std::vector<ChapterGraphDescriptor> m_chapters;
};

// One uncompleted level of the current chapter at a time, drawn at random.
class CampaignRandomLevel : public CampaignBase {
public:
    // From campaign_xml().
    CampaignRandomLevel();
    explicit CampaignRandomLevel(const XmlTree& tree);

    std::unique_ptr<CampaignProgressBase> create_progress() const override;
    const LevelDescriptor& level(const PooledString& id) const override;
    std::size_t chapters_num() const override { return m_chapters.size(); }
    std::size_t levels_num(std::size_t chapter) const override;

    const std::vector<ChapterDescriptorArray>& chapters() const { return m_chapters; }

private:
    std::vector<ChapterDescriptorArray> m_chapters;
};

// The campaign of the type, read from campaign_xml(); null for the empty type.
std::unique_ptr<CampaignBase> create_campaign(CampaignType type);

} // namespace velko::game::core
