#pragma once
// One way of playing a level: the play mode, the task generator of that mode with the filling
// percentages it is handed, the tasks list's title, the level's necessary action and the settings
// of the three bonuses. A level description may hold several; a new game plays one of them.
//
// Copies share the generator and the bonus records (the pointers are copied, not the objects).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/level/NecessaryAction.h"

namespace velko {
class XmlTree;
}

namespace velko::fenwix::xml {
class XmlNodeReader;
}

namespace velko::io {
class IStream;
class OStream;
} // namespace velko::io

namespace velko::game::logic {

class NecessaryObjects;
class ObjsDataManager;

// Stored as int32; the texts are the attribute values of the description file.
enum class PlayMode : std::int32_t {
    by_title = 0,
    search_pairs = 1,
    search_differences = 2,
    by_image = 3,
    by_keys = 4,
};

// Exact, case-sensitive match of the five mode texts; anything else raises "Wrong play_mode: "
// followed by the text.
PlayMode play_mode_from_str(const std::string& text);
// The mode's text; "unknown" for a value outside the five.
const char* play_mode_to_str(PlayMode mode);

// What the player is shown in search_pairs mode.
enum class SearchPairsTaskMode : std::int32_t { titles = 0, num = 1 };
// How an object is shown in by_image mode.
enum class ImageType : std::int32_t { contour = 0, icon = 1, part = 2 };

// Every group of group_size objects taken in a row gives score_prize, at most groups_num times.
// Enabled only when the description gives all three numbers.
struct BonusGroupParams {
    static constexpr unsigned char version = 0;

    bool enabled = false;
    std::uint32_t group_size = 0;
    std::uint32_t groups_num = 0;
    std::int32_t score_prize = 0;

    bool operator==(const BonusGroupParams&) const = default;

    // Version byte, enabled byte, group_size, groups_num, score_prize.
    void write(io::OStream& out) const;
    // A failed read leaves the record as it was.
    void read(io::IStream& in);
};

// A score prize by the most bad clicks allowed for it. Enabled when some prize is given.
struct BonusGoodClicksParams {
    static constexpr unsigned char version = 0;

    bool enabled = false;
    std::map<std::uint32_t, std::int32_t> prizes;  // bad_clicks_max -> score_prize

    bool operator==(const BonusGoodClicksParams&) const = default;

    // Version byte, enabled byte, uint32 count (no marker), then each entry in ascending key
    // order: uint32 bad clicks, int32 prize.
    void write(io::OStream& out) const;
    // Empties the prizes, then keeps the entries read before a failure; a repeated key keeps the
    // later prize.
    void read(io::IStream& in);
};

// A score prize for finishing without tips. Enabled when the description gives the prize.
struct BonusWithoutTipsParams {
    static constexpr unsigned char version = 0;

    bool enabled = false;
    std::int32_t score_prize = 0;

    bool operator==(const BonusWithoutTipsParams&) const = default;

    // Version byte, enabled byte, score_prize.
    void write(io::OStream& out) const;
    // A failed read leaves the record as it was.
    void read(io::IStream& in);
};

using NecessaryObjectsPtr = std::shared_ptr<NecessaryObjects>;
using BonusGroupParamsPtr = std::shared_ptr<BonusGroupParams>;
using BonusGoodClicksParamsPtr = std::shared_ptr<BonusGoodClicksParams>;
using BonusWithoutTipsParamsPtr = std::shared_ptr<BonusWithoutTipsParams>;

class PlayParams {
public:
    static constexpr unsigned char version = 0;

    // No generator, empty texts, percentages 0 and 100, three new disabled bonus records.
    PlayParams();

    // Reads the set at the element path (such as "level/play_params" or "level/play_params1") of
    // the description's attribute tree; the generator reads its settings from the file itself,
    // opened anew. False, with nothing changed, when the element has no play mode. Raises on a wrong
    // play mode, task mode (search_pairs) or image type (by_image) and on a task whose objects the
    // objects data cannot supply; the fields read before the error keep their new values.
    bool load_xml(const ObjsDataManager& objs_data, const std::string& level_path, const XmlTree& xml_reader,
                  const std::string& path);
    // The same with the file already read into a document, which sets of one file share.
    bool load_xml(const ObjsDataManager& objs_data, const fenwix::xml::XmlNodeReader& document,
                  const XmlTree& xml_reader, const std::string& path);

    // Version byte, play_mode, random_filling_percentage, not_everpresent_objects_percentage, the
    // generator as a shared object reference, necessary_action, tasks_list_title_key, the three
    // bonus records.
    void write(io::OStream& out) const;
    // The bonus records are read into the objects the pointers hold (made when null), so that every
    // copy sharing them sees the values read.
    void read(io::IStream& in);

    PlayMode play_mode() const { return m_play_mode; }
    void set_play_mode(PlayMode mode) { m_play_mode = mode; }
    float random_filling_percentage() const { return m_random_filling_percentage; }
    void set_random_filling_percentage(float percentage) { m_random_filling_percentage = percentage; }
    float not_everpresent_objects_percentage() const { return m_not_everpresent_objects_percentage; }
    void set_not_everpresent_objects_percentage(float percentage) { m_not_everpresent_objects_percentage = percentage; }
    // Null until read or set.
    const NecessaryObjectsPtr& necessary_objects() const { return m_necessary_objects; }
    void set_necessary_objects(NecessaryObjectsPtr generator) { m_necessary_objects = std::move(generator); }
    const NecessaryAction& necessary_action() const { return m_necessary_action; }
    NecessaryAction& necessary_action() { return m_necessary_action; }
    const std::string& tasks_list_title_key() const { return m_tasks_list_title_key; }
    void set_tasks_list_title_key(std::string key) { m_tasks_list_title_key = std::move(key); }

    const BonusGroupParamsPtr& bonus_group_params() const { return m_bonus_group_params; }
    const BonusGoodClicksParamsPtr& bonus_good_clicks_params() const { return m_bonus_good_clicks_params; }
    const BonusWithoutTipsParamsPtr& bonus_without_tips_params() const { return m_bonus_without_tips_params; }

private:
    PlayMode m_play_mode = PlayMode::by_title;
    float m_random_filling_percentage = 0.0f;
    NecessaryObjectsPtr m_necessary_objects;
    NecessaryAction m_necessary_action;
    std::string m_tasks_list_title_key;
    float m_not_everpresent_objects_percentage = 100.0f;
    BonusGroupParamsPtr m_bonus_group_params;
    BonusGoodClicksParamsPtr m_bonus_good_clicks_params;
    BonusWithoutTipsParamsPtr m_bonus_without_tips_params;
};

// The play parameters a new game plays, drawn from a level's sets. A non-empty preferred mode text
// (the "debug/@play_mode_prefer" setting) is converted first (a wrong text raises) and picks the
// first set of that mode when there is one. Otherwise one set at crt_rand() % size. Raises
// "LevelMarking::m_play_params.empty()" when there is no set, also with a preferred mode.
const PlayParams& choose_play_params(const std::vector<PlayParams>& choices, const std::string& preferred_mode);

} // namespace velko::game::logic
