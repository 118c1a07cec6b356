/*
 * Builds the read-only campaign model from the campaign file's flattened tree, and names levels by
 * chapter and level index. The tree is loaded at most once per process by campaign_xml, whose
 * state is a function-local static. Both kinds' default constructors read the tree from there, so
 * the first one built throws when the file cannot be opened. CampaignBase reads the header keys
 * the two kinds share; each kind then fills its own chapters and answers lookups through the two
 * templates here.
 */
#include "campaign/Campaign.h"

#include <algorithm>

#include "campaign/CampaignProgress.h"
#include "base/ConfigStore.h"
#include "base/Error.h"
#include "base/Log.h"
#include "base/XmlTree.h"

namespace velko::game::core {

namespace {

// Declared here once; the quest dialogs file lies in the same folder.
fenwix::ConfigValueReadOnly<std::string> s_levels_dir("levels/@dir", "data/logic/levels");

// Positions are the types' values.
constexpr const char* k_type_texts[] = {"empty", "graph", "random_level"};

// The flag is kept apart from the tree because a file with no attributed elements loads to an
// empty tree.
struct CampaignFile {
    XmlTree tree;
    bool loaded = false;
};

CampaignFile& campaign_file()
{
    static CampaignFile file;
    return file;
}

std::string level_id_text(std::int32_t chapter, std::int32_t level)
{
    // Chapter 2, level 11 gives "2;11"; has_level compares ids against this exact text.
    return int_to_string(chapter) + ";" + int_to_string(level);
}

// The level of the id in chapters whose kind answers levels(); for an id outside them (compared
// unsigned: a negative index is past the end) the EXPECT of the condition and the empty level.
template <class Chapters>
const LevelDescriptor& level_in(const Chapters& chapters, const PooledString& id, const char* condition)
{
    const auto [chapter, level] = parse_level_id(id.view());
    // Cast to unsigned, a negative index becomes huge, so the single comparison below refuses it
    // too: chapter -1 becomes 4294967295, which is never below the size.
    const auto c = static_cast<std::uint32_t>(chapter);
    const auto l = static_cast<std::uint32_t>(level);
    if (c >= chapters.size() || l >= chapters[c].levels().size()) {
        expect_failed(condition);
        return empty_level_descriptor();
    }
    return chapters[c].levels()[l];
}

// The levels of the chapter at the index; 0 past the last.
template <class Chapters>
std::size_t levels_in(const Chapters& chapters, std::size_t chapter)
{
    return chapter < chapters.size() ? chapters[chapter].levels_num() : 0;
}

} // namespace

CampaignType campaign_type_from_str(std::string_view text)
{
    // The matched text's index is the enum value: "random_level" sits at index 2, which is
    // CampaignType::random_level.
    for (std::size_t index = 0; index < std::size(k_type_texts); ++index) {
        if (text == k_type_texts[index])
            return static_cast<CampaignType>(index);
    }
    error_log() << "Unknown campaign/@type: \"" << text << "\"" << std::endl;
    return CampaignType::empty;
}

std::string levels_folder()
{
    return s_levels_dir.value();
}

std::string campaign_file_path()
{
    return levels_folder() + "/campaign.xml";
}

std::string quest_dialogs_file_path()
{
    return levels_folder() + "/dialogs.xml";
}

const XmlTree& campaign_xml()
{
    CampaignFile& file = campaign_file();
    if (!file.loaded) {
        const std::string path = campaign_file_path();
        // This is false only when the file cannot be opened; a file cut short by a syntax error
        // still loads, with the entries read before the error.
        if (!file.tree.load(path.c_str()))
            throw_runtime_error(VELKO_HERE, "Cannot open campaign file: " + path);
        file.loaded = true;
    }
    return file.tree;
}

void forget_campaign_xml_for_tests()
{
    campaign_file().tree.clear();
    campaign_file().loaded = false;
}

PooledString make_level_id(std::int32_t chapter, std::int32_t level)
{
    return PooledString(level_id_text(chapter, level));
}

bool is_level_id_form(std::string_view text)
{
    const auto all_digits = [](std::string_view part) {
        // Both parts must be non-empty runs of ASCII digits: "12;3" passes, while "12;" and "-1;3"
        // fail, and so does "1;2;3", whose second part holds a ";".
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t separator = text.find(';');
    return separator != std::string_view::npos && all_digits(text.substr(0, separator)) &&
           all_digits(text.substr(separator + 1));
}

std::pair<std::int32_t, std::int32_t> parse_level_id(std::string_view id)
{
    const auto pair = parse_int_pair(id);
    // The failure is only reported; callers such as level_in refuse the negative values through
    // their own range checks.
    if (pair.first < 0 || pair.second < 0)
        expect_failed("v.x() >= 0 && v.y() >= 0");
    return pair;
}

// ---- CampaignBase ------------------------------------------------------------------------------

CampaignBase::CampaignBase(const XmlTree& tree)
{
    const char* num_fouls_key = "campaign/@num_fouls_for_level";
    if (!tree.exists(num_fouls_key))
        expect_failed("xml_reader.exists(num_fouls_key)");
    // When the key is missing, the failure above is only reported, and get_uint then gives its
    // default of 0 fouls.
    m_num_fouls_for_level = tree.get_uint(num_fouls_key, 0);
    for (const std::string& key : numbered_keys(tree, "campaign/@score_group_")) {
        const auto [a, b] = parse_int_pair(tree.value_string(key.c_str()));
        // Ordered here so that each group has lower <= upper whatever order the file uses: a pair
        // read as (7, 3) becomes {3, 7}.
        m_score_groups.push_back({std::min(a, b), std::max(a, b)});
    }
}

std::vector<PooledString> CampaignBase::level_ids() const
{
    std::vector<PooledString> ids;
    for (std::size_t chapter = 0; chapter < chapters_num(); ++chapter) {
        for (std::size_t level = 0; level < levels_num(chapter); ++level)
            ids.push_back(make_level_id(static_cast<std::int32_t>(chapter), static_cast<std::int32_t>(level)));
    }
    return ids;
}

bool CampaignBase::has_level(std::string_view id) const
{
    // Only the text the campaign makes: a damaged id that happens to parse names nothing.
    const auto [chapter, level] = parse_int_pair(id);
    // The sign test comes before the casts so that a negative part cannot wrap. A chapter past the
    // last has 0 levels, so every level in it fails. The final text comparison refuses an id
    // written another way, such as "0;01", even when it parses to the same numbers.
    return chapter >= 0 && level >= 0 && static_cast<std::size_t>(level) < levels_num(static_cast<std::size_t>(chapter)) &&
           id == level_id_text(chapter, level);
}

// ---- The two kinds -----------------------------------------------------------------------------

CampaignGraph::CampaignGraph() : CampaignGraph(campaign_xml()) {}

CampaignGraph::CampaignGraph(const XmlTree& tree) : CampaignBase(tree)
{
    load_numbered(tree, "campaign/chapter", m_chapters);
}

std::unique_ptr<CampaignProgressBase> CampaignGraph::create_progress() const
{
    return std::make_unique<CampaignGraphProgress>();
}

const LevelDescriptor& CampaignGraph::level(const PooledString& id) const
{
    return level_in(m_chapters, id, "chapter < chapters().size() && level < chapters()[chapter].levels_num()");
}

std::size_t CampaignGraph::levels_num(std::size_t chapter) const
{
    return levels_in(m_chapters, chapter);
}

CampaignRandomLevel::CampaignRandomLevel() : CampaignRandomLevel(campaign_xml()) {}

CampaignRandomLevel::CampaignRandomLevel(const XmlTree& tree) : CampaignBase(tree)
{
    load_numbered(tree, "campaign/chapter", m_chapters);
}

std::unique_ptr<CampaignProgressBase> CampaignRandomLevel::create_progress() const
{
    return std::make_unique<CampaignRandomLevelProgress>();
}

const LevelDescriptor& CampaignRandomLevel::level(const PooledString& id) const
{
    return level_in(m_chapters, id, "chapter < m->chapters.size() && level < m->chapters[chapter].levels.size()");
}

std::size_t CampaignRandomLevel::levels_num(std::size_t chapter) const
{
    return levels_in(m_chapters, chapter);
}

std::unique_ptr<CampaignBase> create_campaign(CampaignType type)
{
    // The empty type and any value outside the enum fall through to the null return. Both built
    // kinds read campaign_xml(), so this throws when the campaign file cannot be opened.
    switch (type) {
    case CampaignType::graph:
        return std::make_unique<CampaignGraph>();
    case CampaignType::random_level:
        return std::make_unique<CampaignRandomLevel>();
    case CampaignType::empty:
        break;
    }
    return nullptr;
}

} // namespace velko::game::core
