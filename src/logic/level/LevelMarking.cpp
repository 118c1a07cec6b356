// Loading a level from its description and marking, repairing what old or hand-edited markings
// hold, writing the marking for the editor, and asking the play parameters' generators for the
// auto-marking.
#include "logic/level/LevelMarking.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <list>
#include <set>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "base/ConfigStore.h"
#include "base/Encoding.h"
#include "base/Error.h"
#include "base/File.h"
#include "base/SafeSave.h"
#include "base/Stream.h"
#include "base/StringUtils.h"
#include "base/XmlNodeReader.h"
#include "logic/game/Game.h"
#include "logic/tasks/NecessaryObjects.h"
#include "logic/tasks/TasksList.h"

namespace velko::game::logic {

namespace {

fenwix::ConfigValueReadOnly<bool> s_check_level_marking("debug/@check_level_marking", false);

// Skips a list of fixed-size records of an old marking version, in bounded steps.
void skip_records(io::IStream& in, std::size_t record_bytes)
{
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return;
    std::uint64_t remaining = std::uint64_t{count} * record_bytes;
    if (!in.check_remaining(remaining))
        return;
    char buffer[4096];
    while (remaining > 0 && in.usable()) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, sizeof buffer));
        in.read_bytes(buffer, step);
        remaining -= step;
    }
}

// A read-only buffer over bytes in memory. The marking is read field by field, a few bytes at a
// time; the general string buffer's copy loop costs more than the fields themselves.
class MemoryReadBuf : public std::streambuf {
public:
    explicit MemoryReadBuf(std::string bytes) : m_bytes(std::move(bytes))
    {
        char* begin = m_bytes.data();
        setg(begin, begin, begin + m_bytes.size());
    }

protected:
    std::streamsize xsgetn(char* out, std::streamsize n) override
    {
        const std::streamsize count = std::min<std::streamsize>(n, egptr() - gptr());
        if (count <= 0)
            return 0;
        // Fixed sizes let the copy of the common fields be inlined.
        switch (count) {
        case 1:
            *out = *gptr();
            break;
        case 4:
            std::memcpy(out, gptr(), 4);
            break;
        case 8:
            std::memcpy(out, gptr(), 8);
            break;
        default:
            std::memcpy(out, gptr(), static_cast<std::size_t>(count));
            break;
        }
        setg(eback(), gptr() + count, egptr());
        return count;
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
    {
        const pos_type failed(off_type(-1));
        if (!(which & std::ios_base::in))
            return failed;
        const off_type size = egptr() - eback();
        off_type base = 0;
        if (direction == std::ios_base::cur)
            base = gptr() - eback();
        else if (direction == std::ios_base::end)
            base = size;
        const off_type target = base + offset;
        if (target < 0 || target > size)
            return failed;
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    std::string m_bytes;
};

// Reads the body of a marking file from a copy in memory: its lists are read in small steps, and
// each would otherwise ask the file where it stands. Failures name the file.
template <class Read>
void read_marking_file(const std::string& path, Read read)
{
    std::string body;
    {
        io::IFStream file(path);
        char block[16384];
        for (std::streamsize n; (n = file.rdbuf()->sgetn(block, sizeof block)) > 0;)
            body.append(block, static_cast<std::size_t>(n));
    }
    MemoryReadBuf memory(std::move(body));
    io::IStream in(&memory);
    try {
        read(in);
    } catch (const io::Failure&) {
        const TextualErrorInfo detail("i/o error", path.c_str());
        raise(VELKO_HERE, io::Failure(detail));
    } catch (const std::runtime_error& failure) {
        throw_runtime_error(VELKO_HERE, path + ": " + failure.what());
    }
}

// The places of the marking, each read straight into a list node that is then spliced on: a place
// read whole replaces all of the fresh one, and one that fails (or raises) is dropped with the
// rest, so the list is the one the general list reader gives without a copy of every place.
void read_place_list(io::IStream& in, std::list<Place>& places)
{
    places.clear();
    std::uint32_t count = 0;
    if (!in.read_count(count, true))
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::list<Place> read(1);
        read.back().read(in);
        if (!in.usable())
            return;
        places.splice(places.end(), read);
    }
}

const std::string& generator_failure()
{
    static const std::string text =
        utf8_to_cp1251("Алгоритм авторазметки не всегда сможет заполнить уровень в соответствии с заданием (m_fname = ");
    return text;
}

const NecessaryObjects& generator_of(const PlayParams& params, const std::string& fname)
{
    if (!params.necessary_objects())
        throw_runtime_error(VELKO_HERE, "Play parameters without a task generator: " + fname);
    return *params.necessary_objects();
}

} // namespace

void LevelMarking::clear()
{
    m_windows.clear();
    m_planes.clear();
    m_places.clear();
    m_dyn_objs.clear();
    m_dyn_objs_xml.clear();
    m_music.clear();
    m_ambience.clear();
    m_next_place_id = 0;
}

void LevelMarking::load(Game& game, const std::string& fname, bool check)
{
    clear();
    m_fname = fname;
    std::optional<fenwix::xml::XmlNodeReader> description;
    load_level_xml(game, m_fname + ".xml", description);

    const std::string marking_path = m_fname + ".dat";
    if (File::exists(marking_path.c_str())) {
        read_marking_file(marking_path, [this](io::IStream& in) { read_marking(in); });

        // A damaged marking may hold a place without a position, which every placement reads.
        for (auto it = m_places.begin(); it != m_places.end();) {
            if (!it->positions().empty()) {
                ++it;
                continue;
            }
            expect_failed(("A place without a position is dropped: id = " + int_to_string(it->id())).c_str());
            it = m_places.erase(it);
        }

        if (check) {
            forget_unknown_obj_names_(game);
            correct_levels_();
            if (s_check_level_marking.value() && !check_marking(game))
                throw_runtime_error(VELKO_HERE, generator_failure() + m_fname + ")");
        }
    } else {
        m_dyn_objs = m_dyn_objs_xml;
    }

    assign_score_groups(game.objs_data_manager(), *description);
}

void LevelMarking::read_marking(io::IStream& in)
{
    unsigned char stored_version = 0;
    in.read(stored_version);
    if (stored_version == 0) {
        skip_records(in, 16);  // old rectangles
        skip_records(in, 8);   // old sizes
    }
    read_place_list(in, m_places);
    if (stored_version == 2) {
        skip_records(in, 4);
        skip_records(in, 4);
    }
    if (stored_version < 3) {
        m_dyn_objs = m_dyn_objs_xml;
    } else {
        read_dyn_obj_descs(in, m_dyn_objs);
        DynObjDescs source;
        read_dyn_obj_descs(in, source);
        // The description file changed since the marking was written: its objects win.
        if (source != m_dyn_objs_xml)
            m_dyn_objs = m_dyn_objs_xml;
    }
    if (stored_version > 3) {
        in.read(m_next_place_id);
        if (m_next_place_id < 0)
            throw_runtime_error(VELKO_HERE, "Bad marking: the next place id " + std::to_string(m_next_place_id) +
                                                " is negative");
    }
    correct_place_ids_();
}

std::int32_t LevelMarking::new_place_id()
{
    if (m_next_place_id >= place_id_end)
        throw_runtime_error(VELKO_HERE, "No place id is left to hand out in " + m_fname);
    return m_next_place_id++;
}

void LevelMarking::pass_place_id_()
{
    if (m_next_place_id >= place_id_end - 1)
        throw_runtime_error(VELKO_HERE, "Bad marking: the place id " + std::to_string(m_next_place_id) +
                                            " leaves no id to hand out");
    ++m_next_place_id;
}

void LevelMarking::write_marking(io::OStream& out) const
{
    out.write(version);
    write_places(out, m_places);
    write_dyn_obj_descs(out, m_dyn_objs);
    write_dyn_obj_descs(out, m_dyn_objs_xml);
    out.write(m_next_place_id);
}

void LevelMarking::save_marking() const
{
    const std::string path = m_fname + ".dat";
    io::OMemFileStream out;
    write_marking(out);
    // The level editor edits the game's data: the marking goes beside the level it belongs to.
    SaveOptions options;
    options.in_place = true;
    const SaveResult saved = save_file(path, out.bytes(), options);
    if (saved.failure == SaveResult::Failure::write)
        raise_save_failure(VELKO_HERE, path, saved);
    if (saved.failure == SaveResult::Failure::replace)
        throw_runtime_error(VELKO_HERE, "Could not save: " + path);
}

bool LevelMarking::check_marking(const Game& game) const
{
    const Places places(m_places.begin(), m_places.end());
    bool all = true;
    for (const PlayParams& params : m_play_params)
        all = generator_of(params, m_fname).check_marking(game, places) && all;
    return all;
}

GeneratedObjs LevelMarking::generate_objs(const Game& game) const
{
    const PlayParams& params = game.play_params();
    GeneratedObjs generated =
        generator_of(params, m_fname)
            .generate_objs(game, Places(m_places.begin(), m_places.end()), params.random_filling_percentage(),
                           params.not_everpresent_objects_percentage());
    if (!generated.tasks_list)
        throw_runtime_error(VELKO_HERE, "The task generator made no tasks list: " + m_fname);
    generated.tasks_list->set_necessary_action(params.necessary_action());
    return generated;
}

const DynObjDesc* LevelMarking::find_dyn_obj(const std::string& id) const
{
    const auto it = std::find_if(m_dyn_objs.begin(), m_dyn_objs.end(),
                                 [&](const DynObjDesc& desc) { return desc.id == id; });
    return it == m_dyn_objs.end() ? nullptr : &*it;
}

DynObjDesc* LevelMarking::find_dyn_obj(const std::string& id)
{
    return const_cast<DynObjDesc*>(static_cast<const LevelMarking&>(*this).find_dyn_obj(id));
}

const PlayParams& LevelMarking::play_params_rand() const
{
    // Asked at every choice, so that a preference set while the game runs holds for the next level.
    return choose_play_params(m_play_params, app_config().get<std::string>("debug/@play_mode_prefer", std::string()));
}

void LevelMarking::check_next_place_id_() const
{
    if (m_next_place_id >= place_id_end)
        throw_runtime_error(VELKO_HERE, "Bad marking: the next place id " + std::to_string(m_next_place_id) +
                                            " leaves no id to hand out");
}

void LevelMarking::correct_place_ids_()
{
    // Clashes are rare: without one, only the next id has to pass the ids in use.
    std::vector<std::int32_t> sorted;
    sorted.reserve(m_places.size());
    for (const Place& place : m_places)
        sorted.push_back(place.id());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
        for (auto it = std::lower_bound(sorted.begin(), sorted.end(), m_next_place_id);
             it != sorted.end() && *it == m_next_place_id; ++it)
            pass_place_id_();
        check_next_place_id_();
        return;
    }

    // A clashing place takes the first id free among those met so far, so the order matters.
    std::set<std::int32_t> ids;
    bool corrected = false;
    for (Place& place : m_places) {
        if (ids.contains(place.id())) {
            while (ids.contains(m_next_place_id))
                pass_place_id_();
            place.set_id(m_next_place_id);
            pass_place_id_();
            corrected = true;
        }
        ids.insert(place.id());
    }
    while (ids.contains(m_next_place_id))
        pass_place_id_();
    check_next_place_id_();
    if (corrected) {
        static const std::string text = utf8_to_cp1251("Есть точки разметки с одинаковым ID. ID скорректированы");
        expect_failed(text.c_str());
    }
}

void LevelMarking::correct_levels_()
{
    static const std::string same_level = utf8_to_cp1251("Есть позиции у объектов одной плоскости с одинаковым уровнем");
    static const std::string corrected = utf8_to_cp1251("Уровни позиций скорректированы");
    for (std::size_t p = 0; p < m_planes.size(); ++p) {
        const auto plane = static_cast<std::int32_t>(p);
        std::vector<Position*> positions;
        for (DynObjDesc& desc : m_dyn_objs)
            for (DynObjState& state : desc.states)
                if (state.position.plane() == plane)
                    positions.push_back(&state.position);
        for (Place& place : m_places)
            for (Position& position : place.positions())
                if (position.plane() == plane)
                    positions.push_back(&position);

        std::vector<std::int32_t> levels;
        levels.reserve(positions.size());
        for (const Position* position : positions)
            levels.push_back(position->level());
        std::sort(levels.begin(), levels.end());
        if (std::adjacent_find(levels.begin(), levels.end()) == levels.end())
            continue;

        expect_failed(same_level.c_str());
        std::stable_sort(positions.begin(), positions.end(),
                         [](const Position* a, const Position* b) { return a->level() < b->level(); });
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i]->set_level(static_cast<std::int32_t>(i));
        expect_failed(corrected.c_str());
    }
}

void LevelMarking::forget_unknown_obj_names_(const Game& game)
{
    const ObjsDataManager& data = game.objs_data_manager();
    for (Place& place : m_places)
        if (!place.obj_name().empty() && !data.exist(place.obj_name()))
            place.set_obj_name(std::string());
}

void LevelMarking::assign_score_groups(const ObjsDataManager& data)
{
    if (m_play_params.empty())
        return;
    assign_score_groups(data, fenwix::xml::XmlNodeReader(m_fname + ".xml"));
}

void LevelMarking::assign_score_groups(const ObjsDataManager& data, const fenwix::xml::XmlNodeReader& document)
{
    if (m_play_params.empty())
        return;
    // An unnumbered element serves the first generator; numbered ones serve theirs.
    generator_of(m_play_params.front(), m_fname)
        .load_score_groups(data, document, "root/level/play_params/necessary_objects", m_places);
    for (std::size_t i = 0; i < m_play_params.size(); ++i)
        generator_of(m_play_params[i], m_fname)
            .load_score_groups(data, document,
                               "root/level/play_params" + int_to_string(static_cast<std::int32_t>(i)) +
                                   "/necessary_objects",
                               m_places);
}

} // namespace velko::game::logic
