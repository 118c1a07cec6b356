/*
 * Holds the play-mode text conversions and the loading, saving and choosing of play parameter
 * sets. load_xml reads the set's attributes from the attribute tree, builds the generator for the
 * chosen mode and lets it read its own element from the document. It then fills the three shared
 * bonus records in place. write and read use the same field order, and each bonus record reads
 * into a copy or into locals, so a failed read keeps the old values. choose_play_params picks the
 * set a new game plays, by preferred mode or at random.
 */
#include "logic/level/PlayParams.h"

#include <utility>

#include "base/Encoding.h"
#include "base/Error.h"
#include "base/SharedRefs.h"
#include "base/Stream.h"
#include "base/XmlTree.h"
#include "base/XmlNodeReader.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/tasks/NecessaryObjectsDifferences.h"
#include "logic/tasks/NecessaryObjectsImages.h"
#include "logic/tasks/NecessaryObjectsKeys.h"
#include "logic/tasks/NecessaryObjectsPairs.h"
#include "logic/tasks/NecessaryObjectsTitles.h"
#include "platform/CrtRandom.h"

namespace velko::game::logic {

namespace {

struct ModeText {
    PlayMode mode;
    const char* text;
};

// One table serves both conversion directions. Each text must stay unique and match the
// description file exactly.
constexpr ModeText mode_texts[] = {
    {PlayMode::by_title, "by_title"},
    {PlayMode::search_pairs, "search_pairs"},
    {PlayMode::search_differences, "search_differences"},
    {PlayMode::by_image, "by_image"},
    {PlayMode::by_keys, "by_keys"},
};

// Only "titles" and "num" are accepted; any other text, including an empty one, raises.
SearchPairsTaskMode search_pairs_task_mode_from_str(const std::string& text)
{
    if (text == "titles")
        return SearchPairsTaskMode::titles;
    if (text == "num")
        return SearchPairsTaskMode::num;
    throw_runtime_error(VELKO_HERE, "Wrong task_mode: " + text);
}

ImageType image_type_from_str(const std::string& text)
{
    if (text == "contour")
        return ImageType::contour;
    if (text == "icon")
        return ImageType::icon;
    if (text == "part")
        return ImageType::part;
    throw_runtime_error(VELKO_HERE, "Wrong image_type: " + text);
}

// Built once, on first use, from a UTF-8 literal converted to cp1251, and then returned by
// reference.
const std::string& objs_not_valid_text()
{
    static const std::string text = utf8_to_cp1251("Объекты задания - не корректны");
    return text;
}

// Reads one record: the fields go to the target only when the whole record was read.
template <class Record, class ReadFields>
void read_whole(io::IStream& in, Record& target, ReadFields read_fields)
{
    // The fields are read into a copy, after the version byte. The copy replaces the target only
    // when the stream is still usable, so a partial record changes nothing.
    Record read = target;
    unsigned char stored_version = 0;
    in.read(stored_version);
    read_fields(read);
    if (in.usable())
        target = std::move(read);
}

} // namespace

PlayMode play_mode_from_str(const std::string& text)
{
    for (const ModeText& each : mode_texts) {
        if (text == each.text)
            return each.mode;
    }
    throw_runtime_error(VELKO_HERE, "Wrong play_mode: " + text);
}

const char* play_mode_to_str(PlayMode mode)
{
    for (const ModeText& each : mode_texts) {
        if (mode == each.mode)
            return each.text;
    }
    return "unknown";
}

// ---- Bonus records ---------------------------------------------------------------------------

void BonusGroupParams::write(io::OStream& out) const
{
    out.write(version);
    out.write(enabled);
    out.write(group_size);
    out.write(groups_num);
    out.write(score_prize);
}

void BonusGroupParams::read(io::IStream& in)
{
    read_whole(in, *this, [&in](BonusGroupParams& read) {
        in.read(read.enabled);
        in.read(read.group_size);
        in.read(read.groups_num);
        in.read(read.score_prize);
    });
}

void BonusGoodClicksParams::write(io::OStream& out) const
{
    out.write(version);
    out.write(enabled);
    // The count is written as a plain uint32, not through write_count, and read below as a plain
    // uint32 too.
    out.write(static_cast<std::uint32_t>(prizes.size()));
    for (const auto& [bad_clicks, prize] : prizes) {
        if (!out.usable())
            return;
        out.write(bad_clicks);
        out.write(prize);
    }
}

void BonusGoodClicksParams::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    // enabled and the prizes change only after the version, enabled byte and count have all been
    // read.
    bool read_enabled = enabled;
    in.read(read_enabled);
    std::uint32_t count = 0;
    in.read(count);
    if (!in.usable())
        return;
    enabled = read_enabled;
    prizes.clear();
    // A map needs no room ahead, so a damaged count costs only the reads that fail.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t bad_clicks = 0;
        std::int32_t prize = 0;
        in.read(bad_clicks);
        in.read(prize);
        if (!in.usable())
            return;
        // A repeated key overwrites, so the count read can exceed the map's final size.
        prizes[bad_clicks] = prize;
    }
}

void BonusWithoutTipsParams::write(io::OStream& out) const
{
    out.write(version);
    out.write(enabled);
    out.write(score_prize);
}

void BonusWithoutTipsParams::read(io::IStream& in)
{
    read_whole(in, *this, [&in](BonusWithoutTipsParams& read) {
        in.read(read.enabled);
        in.read(read.score_prize);
    });
}

// ---- PlayParams ------------------------------------------------------------------------------

PlayParams::PlayParams()
    : m_bonus_group_params(std::make_shared<BonusGroupParams>()),
      m_bonus_good_clicks_params(std::make_shared<BonusGoodClicksParams>()),
      m_bonus_without_tips_params(std::make_shared<BonusWithoutTipsParams>())
{
}

bool PlayParams::load_xml(const ObjsDataManager& objs_data, const std::string& level_path, const XmlTree& xml_reader,
                          const std::string& path)
{
    // The generator's settings come from the file itself, opened before anything is read.
    const fenwix::xml::XmlNodeReader document(level_path);
    return load_xml(objs_data, document, xml_reader, path);
}

bool PlayParams::load_xml(const ObjsDataManager& objs_data, const fenwix::xml::XmlNodeReader& document,
                          const XmlTree& xml_reader, const std::string& path)
{
    const std::string mode_key = path + "/@play_mode";
    // This check comes before any assignment, so a missing play mode leaves the whole set
    // unchanged.
    if (!xml_reader.exists(mode_key))
        return false;
    // Each field is set as it is read: after an error the set keeps what came before it (the level
    // reader leaves it appended).
    m_play_mode = play_mode_from_str(xml_reader.value_string(mode_key.c_str()));
    m_random_filling_percentage = xml_reader.value_float((path + "/@random_filling_percentage").c_str(), 0.0f);
    EXPECT(xml_reader.exists(path + "/@not_everpresent_objects_percentage"));
    // An absent attribute gives 0.0, replacing the constructor's 100.
    m_not_everpresent_objects_percentage =
        xml_reader.value_float((path + "/@not_everpresent_objects_percentage").c_str(), 0.0f);

    m_tasks_list_title_key = xml_reader.value_string((path + "/@tasks_list_title_key").c_str());
    // Only search_pairs and search_differences get a default key; the other modes keep an empty
    // key.
    if (m_tasks_list_title_key.empty()) {
        if (m_play_mode == PlayMode::search_pairs)
            m_tasks_list_title_key = "menu/tasks_lists/pairs";
        else if (m_play_mode == PlayMode::search_differences)
            m_tasks_list_title_key = "menu/tasks_lists/differences";
    }

    // Every mode that play_mode_from_str can return has a case, so m_necessary_objects is non-null
    // after this switch.
    switch (m_play_mode) {
    case PlayMode::by_title:
        m_necessary_objects = std::make_shared<NecessaryObjectsTitles>();
        break;
    case PlayMode::search_pairs:
        m_necessary_objects = std::make_shared<NecessaryObjectsPairs>(
            search_pairs_task_mode_from_str(xml_reader.value_string((path + "/@task_mode").c_str())));
        break;
    case PlayMode::search_differences:
        m_necessary_objects = std::make_shared<NecessaryObjectsDifferences>();
        break;
    case PlayMode::by_image:
        m_necessary_objects = std::make_shared<NecessaryObjectsImages>(
            image_type_from_str(xml_reader.value_string((path + "/@image_type").c_str())));
        break;
    case PlayMode::by_keys:
        m_necessary_objects = std::make_shared<NecessaryObjectsKeys>();
        break;
    }

    // The document is addressed from its root. For example, the path "level/play_params" becomes
    // "root/level/play_params/necessary_objects".
    m_necessary_objects->load_xml(document, "root/" + path + "/necessary_objects");
    // When this raises, the new generator, mode and texts are already stored.
    if (!m_necessary_objects->check_objs_exist(objs_data))
        throw_runtime_error(VELKO_HERE, objs_not_valid_text());

    m_necessary_action.title_key = xml_reader.value_string((path + "/necessary_action/@title_key").c_str());
    m_necessary_action.dyn_obj_id = xml_reader.value_string((path + "/necessary_action/@dyn_obj_id").c_str());

    // The bonus records are the ones this set already holds, which its copies share.
    BonusGroupParams& group_params = *m_bonus_group_params;
    const std::string group = path + "/BonusGroupParams";
    const std::string group_size = group + "/@group_size";
    const std::string groups_num = group + "/@groups_num";
    const std::string group_prize = group + "/@score_prize";
    // enabled needs all three attributes; when any is missing, the earlier numbers are kept but
    // disabled.
    group_params.enabled =
        xml_reader.exists(group_size) && xml_reader.exists(groups_num) && xml_reader.exists(group_prize);
    if (group_params.enabled) {
        group_params.group_size = xml_reader.get_uint(group_size.c_str(), 0);
        group_params.groups_num = xml_reader.get_uint(groups_num.c_str(), 0);
        group_params.score_prize = xml_reader.get_int(group_prize.c_str(), 0);
    }

    BonusGoodClicksParams& good_clicks_params = *m_bonus_good_clicks_params;
    // Prizes are read as prize0, prize1 and so on, and reading stops at the first gap. For
    // example, with prize0, prize1 and prize3 only the first two are read. Entries are added to
    // the existing map, not to a cleared one.
    for (int i = 0;; ++i) {
        const std::string prize = path + "/BonusGoodClicksParams/prize" + std::to_string(i);
        const std::string bad_clicks_max = prize + "/@bad_clicks_max";
        const std::string score_prize = prize + "/@score_prize";
        if (!xml_reader.exists(bad_clicks_max) || !xml_reader.exists(score_prize))
            break;
        good_clicks_params.prizes[xml_reader.get_uint(bad_clicks_max.c_str(), 0)] =
            xml_reader.get_int(score_prize.c_str(), 0);
    }
    // This also counts entries that were already in the shared record before this load.
    good_clicks_params.enabled = !good_clicks_params.prizes.empty();

    BonusWithoutTipsParams& without_tips_params = *m_bonus_without_tips_params;
    const std::string without_tips_prize = path + "/BonusWithoutTipsParams/@score_prize";
    without_tips_params.enabled = xml_reader.exists(without_tips_prize);
    if (without_tips_params.enabled)
        without_tips_params.score_prize = xml_reader.get_int(without_tips_prize.c_str(), 0);
    return true;
}

void PlayParams::write(io::OStream& out) const
{
    out.write(version);
    // The mode is stored as its int32 value.
    out.write(static_cast<std::int32_t>(m_play_mode));
    out.write(m_random_filling_percentage);
    out.write(m_not_everpresent_objects_percentage);
    io::write_shared_ptr(out, m_necessary_objects);
    m_necessary_action.write(out);
    out.write_string(m_tasks_list_title_key);
    m_bonus_group_params->write(out);
    m_bonus_good_clicks_params->write(out);
    m_bonus_without_tips_params->write(out);
}

void PlayParams::read(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    // The locals start from the current values. They are committed only when the stream is still
    // usable after the generator reference.
    std::int32_t mode = static_cast<std::int32_t>(m_play_mode);
    float random_filling = m_random_filling_percentage;
    float not_everpresent = m_not_everpresent_objects_percentage;
    in.read(mode);
    in.read(random_filling);
    in.read(not_everpresent);
    NecessaryObjectsPtr generator;
    io::read_shared_ptr(in, generator);
    if (!in.usable())
        return;
    m_play_mode = static_cast<PlayMode>(mode);
    m_random_filling_percentage = random_filling;
    m_not_everpresent_objects_percentage = not_everpresent;
    m_necessary_objects = std::move(generator);
    m_necessary_action.read(in);
    std::string title_key;
    // The title key changes only when the string was read whole.
    if (in.read_string(title_key) && in.usable())
        m_tasks_list_title_key = std::move(title_key);
    // Missing records are created so that each of the three reads below has an object to fill.
    if (!m_bonus_group_params)
        m_bonus_group_params = std::make_shared<BonusGroupParams>();
    if (!m_bonus_good_clicks_params)
        m_bonus_good_clicks_params = std::make_shared<BonusGoodClicksParams>();
    if (!m_bonus_without_tips_params)
        m_bonus_without_tips_params = std::make_shared<BonusWithoutTipsParams>();
    m_bonus_group_params->read(in);
    m_bonus_good_clicks_params->read(in);
    m_bonus_without_tips_params->read(in);
}

// ---- Choice of a new game --------------------------------------------------------------------

const PlayParams& choose_play_params(const std::vector<PlayParams>& choices, const std::string& preferred_mode)
{
    if (!preferred_mode.empty()) {
        // The text is converted before any lookup, so a wrong preferred mode raises even when sets
        // exist.
        const PlayMode mode = play_mode_from_str(preferred_mode);
        for (const PlayParams& each : choices) {
            if (each.play_mode() == mode)
                return each;
        }
    }
    // This is checked only after a preferred mode finds no match.
    if (choices.empty())
        throw_runtime_error(VELKO_HERE, "LevelMarking::m_play_params.empty()");
    // Example: crt_rand() returns 7 and there are 3 sets, so 7 % 3 picks the set at index 1.
    const auto draw = static_cast<std::size_t>(::platform::crt_rand());
    return choices[draw % choices.size()];
}

} // namespace velko::game::logic
