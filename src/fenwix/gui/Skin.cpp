#include "fenwix/gui/Skin.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <ostream>
#include <string_view>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/PropertyManager.h"
#include "base/StringUtils.h"
#include "fenwix/AnimationData.h"
#include "base/ConfigAttribute.h"
#include "fenwix/IntList.h"
#include "fenwix/PropertyHolders.h"
#include "fenwix/ResourceManager.h"
#include "framework/app/ZestAppBase.h"
#include "framework/display/DDImage.h"
#include "base/XMLParser.h"

namespace velko::fenwix {

namespace {

// ---- Module state ----

struct SkinModule {
    std::shared_ptr<Skin> resources_skin;
    std::shared_ptr<Skin> common_skin;
    std::string skin_file;
    std::string common_skin_file;
    std::string resources_file = "properties/resources.xml";
    std::string data_folder = "data/";
    math::Dimensions2<std::int32_t> screen_size;
    // A screen went since the cache last let go of what nobody holds.
    std::atomic<bool> screen_gone{false};
    // A level or a mini-game went since the free memory last went back to the system.
    std::atomic<bool> level_gone{false};
    std::atomic<std::uint64_t> free_memory_given_back{0};
};

SkinModule& module()
{
    static SkinModule state;
    return state;
}

// ---- Flattening ----

// Appends the text narrowed as narrow_string narrows it; plain ASCII, what skin files mostly hold,
// is copied straight.
void append_narrow(std::string& out, std::u16string_view text)
{
    // One pass that copies and notes whether any unit was not ASCII; such a text is done again.
    const std::size_t at = out.size();
    out.resize(at + text.size());
    char* to = out.data() + at;
    char16_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        seen |= text[i];
        to[i] = static_cast<char>(text[i]);
    }
    if (seen >= 0x80) {
        out.resize(at);
        out += narrow_string(text);
    }
}

std::string narrow_value(const std::u16string& text)
{
    std::string out;
    append_narrow(out, text);
    return out;
}

// Every attribute of every start tag under section/tag/@attribute, every text run under its
// section; a later key replaces an earlier one. The parser's errors end the reading silently.
template <class Map, class Convert>
void flatten(const std::string& path, Map& map, Convert convert)
{
    if (path.empty())
        return;
    Zest::XMLParser parser;
    if (!parser.OpenFile(path))
        return;
    Zest::XMLItem item;
    std::string key;
    // Where the next key most likely goes: just after the last one. The attributes of a tag come in
    // name order, so each of them but the first lands there, and so do most tags after a sibling;
    // a wrong guess costs a comparison or two before the ordinary search.
    auto next = map.end();
    while (parser.NextItem(&item)) {
        if (item.mKind == Zest::XMLItem::Start) {
            if (item.mAttributes.empty())
                continue;
            key.clear();
            append_narrow(key, item.mSection);
            key += '/';
            append_narrow(key, item.mValue);
            key += "/@";
            const std::size_t prefix = key.size();
            for (const auto& [name, value] : item.mAttributes) {
                key.resize(prefix);
                append_narrow(key, name);
                next = std::next(map.insert_or_assign(next, key, convert(value)));
            }
        } else if (item.mKind == Zest::XMLItem::Text) {
            key.clear();
            append_narrow(key, item.mSection);
            next = std::next(map.insert_or_assign(next, key, convert(item.mValue)));
        }
    }
}

// ---- Text forms ----

// A third number makes the text no pair.
math::Point2<std::int32_t> skin_pair(const std::string& text)
{
    std::int32_t numbers[3];
    if (parse_skin_int_list(text, numbers) != 2)
        return {};
    return {numbers[0], numbers[1]};
}

Zest::Color skin_color(const std::string& text)
{
    std::int32_t numbers[5];
    const std::size_t count = parse_skin_int_list(text, numbers);
    if (count < 3)
        return Zest::Color(0, 0, 0, 255);
    return Zest::Color(numbers[0], numbers[1], numbers[2], count >= 4 ? numbers[3] : 255);
}

bool is_true(std::string text)
{
    to_lower(text);
    return text == "true";
}

// Floats beyond the int32 range would make the conversion undefined.
std::int32_t truncate_to_int(float value)
{
    if (!(value > -2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= 2147483648.0f)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Every occurrence of the key, searched again after each replacement from where a new one could
// start; a value that holds its own key is passed over, so the replacing ends. An empty key
// replaces nothing. A replacement that would make the text longer than the limit is not made, and
// the answer is false.
template <class Text>
bool replace_all(Text& text, const Text& key, const Text& value, std::size_t limit)
{
    if (key.empty())
        return true;
    const bool holds_key = value.find(key) != Text::npos;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(key, from)) != Text::npos;) {
        if (value.size() > key.size() && text.size() - key.size() + value.size() > limit)
            return false;
        text.replace(at, key.size(), value);
        // Nothing before the match changed, so no earlier occurrence can start before the last
        // key.size() - 1 characters in front of it.
        from = holds_key ? at + value.size() : (at + 1 >= key.size() ? at + 1 - key.size() : 0);
    }
    return true;
}

// Pairs whose values hold the keys of later pairs multiply the text with every pair: a text grown
// past this (and past a few times its own length) is data gone wrong, and stops growing there.
constexpr std::size_t replaced_text_limit = std::size_t{1} << 16;

template <class Text, class Pairs>
Text replaced(Text text, const Pairs& replacements, const std::string& what)
{
    const std::size_t limit = std::max(replaced_text_limit, 4 * text.size());
    for (const auto& [key, value] : replacements) {
        if (!replace_all(text, key, value, limit)) {
            error_log() << what << ": the replacements make the text longer than " << limit
                        << " characters; it is left as it was at that length" << std::endl;
            break;
        }
    }
    return text;
}

Zest::SharedImageHandle kept_handle(const std::shared_ptr<Zest::Image>& image)
{
    Zest::SharedImageHandle handle;
    if (image)
        handle.SetKeptImage(image);
    return handle;
}

} // namespace

// ---- Construction ----

Skin::Skin(bool common, std::string language, ResourceManager* resources)
    : m_common(common), m_language(std::move(language)), m_resources(resources)
{
}

Skin::~Skin() = default;

void Skin::read_values(const std::string& path)
{
    m_values_file = path;
    flatten(path, m_values, narrow_value);
}

void Skin::read_texts(const std::string& path)
{
    flatten(path, m_texts, [](const std::u16string& value) -> const std::u16string& { return value; });
}

// ---- Values ----

const std::string* Skin::find_value_(const std::string& path, const std::string& name) const
{
    // The key is put together on the stack: most keys are too long for a string to hold without
    // allocating, and the screens ask for the same few values every frame.
    const std::size_t length = path.size() + 2 + name.size();
    char on_stack[160];
    std::string on_heap;
    char* key = on_stack;
    if (length > sizeof on_stack) {
        on_heap.resize(length);
        key = on_heap.data();
    }
    std::memcpy(key, path.data(), path.size());
    key[path.size()] = '/';
    key[path.size() + 1] = '@';
    std::memcpy(key + path.size() + 2, name.data(), name.size());
    const auto found = m_values.find(std::string_view(key, length));
    return found == m_values.end() ? nullptr : &found->second;
}

std::string Skin::attribute(const std::string& path, const std::string& name) const
{
    const std::string* value = find_value_(path, name);
    return value ? *value : std::string();
}

bool Skin::property_text_(const std::string& path, const std::string& name, std::string& text) const
{
    const PropertyManager* manager = property_manager_for(m_common);
    if (!manager)
        return false;
    // The group looked up in place: a copy of its pointer would count a reference up and down.
    const auto group = manager->groups().find(path);
    if (group == manager->groups().end() || !group->second)
        return false;
    const properties::PropertyPtr property = group->second->find(name);
    if (!property)
        return false;
    text = property->value();
    return true;
}

std::string Skin::register_text_(const std::string& path, const std::string& name, const std::string& text) const
{
    // Without the manager a holder would only answer the text.
    if (!property_manager_for(m_common))
        return text;
    FenwixPropertyHolder holder(path, m_common);
    return holder.value(name, text);
}

bool Skin::value_exist(const std::string& key) const
{
    const std::size_t mark = attribute_mark(key);
    const std::string path = key.substr(0, mark >= 1 ? mark - 1 : 0);
    const std::string name = key.substr(mark + 1);
    move_property(path, name, m_common);
    std::string text;
    if (property_text_(path, name, text))
        return true;
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return false;
    register_text_(path, name, found->second);
    return true;
}

bool Skin::value_exist_at(const std::string& path, const std::string& name) const
{
    move_property(path, name, m_common);
    std::string text;
    if (property_text_(path, name, text))
        return true;
    const std::string* value = find_value_(path, name);
    if (!value)
        return false;
    register_text_(path, name, *value);
    return true;
}

std::string Skin::string(const std::string& path, const std::string& name) const
{
    std::string text;
    if (property_text_(path, name, text))
        return text;
    return register_text_(path, name, attribute(path, name));
}

bool Skin::boolean(const std::string& path, const std::string& name) const
{
    std::string text;
    if (property_text_(path, name, text))
        return is_true(std::move(text));
    const bool value = is_true(attribute(path, name));
    return is_true(register_text_(path, name, value ? "true" : "false"));
}

float Skin::read_float(const std::string& path, const std::string& name, bool has_default, float default_value) const
{
    float value = 0.0f;
    std::string text;
    if (!property_text_(path, name, text)) {
        if (!ConfigAttribute(attribute(path, name)).read_float(value)) {
            if (!has_default)
                report_cast_error(VELKO_HERE, path, name);
            value = default_value;
        }
        if (!property_manager_for(m_common))
            return value;
        text = register_text_(path, name, properties::float_property_text(value));
    }
    if (!ConfigAttribute(std::move(text)).read_float(value))
        report_cast_error(VELKO_HERE, path, name);
    return value;
}

float Skin::float_value(const std::string& path, const std::string& name) const
{
    return read_float(path, name, false, 0.0f);
}

float Skin::float_value(const std::string& path, const std::string& name, float default_value) const
{
    return read_float(path, name, true, default_value);
}

std::int32_t Skin::int_value(const std::string& path, const std::string& name) const
{
    return truncate_to_int(read_float(path, name, false, 0.0f));
}

std::int32_t Skin::int_value(const std::string& path, const std::string& name, std::int32_t default_value) const
{
    return truncate_to_int(read_float(path, name, true, static_cast<float>(default_value)));
}

float Skin::checked_count(const std::string& path, const std::string& name, float value, float maximum) const
{
    // Also true for a value that is not a number.
    if (!(value <= maximum))
        throw_runtime_error(VELKO_HERE, "Bad skin value: " + path + "/@" + name + " = " + float_to_string(value) +
                                            " in " + m_values_file + ": at most " + float_to_string(maximum));
    return value;
}

std::int32_t Skin::whole_count(const std::string& path, const std::string& name, float value,
                               std::int32_t maximum) const
{
    const float count = checked_count(path, name, value, static_cast<float>(maximum));
    return count > 0.0f ? static_cast<std::int32_t>(count) : 0;
}

math::Point2<std::int32_t> Skin::pair_(const std::string& path, const std::string& name) const
{
    std::string text;
    if (property_text_(path, name, text))
        return parse_point(text);
    return FenwixPropertyHolder(path, m_common).point_value(name, skin_pair(attribute(path, name)));
}

math::Dimensions2<std::int32_t> Skin::dimensions(const std::string& path) const
{
    // A size registers in the same text as a point.
    const math::Point2<std::int32_t> pair = pair_(path, "dimensions");
    return {pair.x, pair.y};
}

math::Point2<std::int32_t> Skin::position(const std::string& path) const
{
    return pair_(path, "position");
}

math::Point2<std::int32_t> Skin::offset(const std::string& path) const
{
    return pair_(path, "offset");
}

Zest::Color Skin::color(const std::string& path) const
{
    std::string text;
    if (property_text_(path, "color", text))
        return parse_color(text);
    return FenwixPropertyHolder(path, m_common).color_value("color", skin_color(attribute(path, "color")));
}

Zest::Font* Skin::font_by_id(const std::string& path) const
{
    const std::string id = string(path, "id");
    return id.empty() ? nullptr : font(id);
}

std::string Skin::data_path(const std::string& path) const
{
    return data_path_with(path, {});
}

std::string Skin::data_path_with(const std::string& path, const std::map<std::string, std::string>& replacements) const
{
    return data_folder() + replaced(string(path, "path"), replacements, path + "/@path");
}

Zest::SharedImageHandle Skin::path_image(const std::string& path, bool uncached) const
{
    return animation(data_path(path), uncached);
}

// ---- Texts ----

std::u16string Skin::text(const std::string& key) const
{
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? wide_string(key) : found->second;
}

bool Skin::has_text(const std::string& key) const
{
    return m_texts.find(key) != m_texts.end();
}

std::u16string Skin::text_with(const std::string& key, const std::map<std::u16string, std::u16string>& replacements) const
{
    return replaced(text(key), replacements, key);
}

// ---- Resources ----

Zest::Image* Skin::find_image(const std::string& id) const
{
    return m_resources ? m_resources->GetImageById(id).GetImage() : nullptr;
}

Zest::Image* Skin::image(const std::string& id) const
{
    Zest::Image* found = find_image(id);
    if (!found)
        throw_runtime_error(VELKO_HERE, "Image resource not found: " + id);
    return found;
}

Zest::Font* Skin::find_font(const std::string& id) const
{
    return m_resources ? m_resources->GetFontById(id) : nullptr;
}

Zest::Font* Skin::font(const std::string& id) const
{
    Zest::Font* found = find_font(id);
    if (!found)
        throw_runtime_error(VELKO_HERE, "Font resource not found: " + id);
    return found;
}

void Skin::load_resources(const std::string& group) const
{
    if (!m_resources)
        throw_runtime_error(VELKO_HERE, "No resource manager to load the group \"" + group + "\" with");
    if (m_resources->IsGroupLoaded(group))
        return;
    if (!m_resources->LoadResources(group)) {
        std::string error = m_resources->GetErrorText();
        // A failure is never raised without saying what failed.
        if (error.empty())
            error = "The resource group \"" + group + "\" cannot be loaded";
        error_log() << error << std::endl;
        throw_runtime_error(VELKO_HERE, error);
    }
}

// ---- Pictures by file ----

std::shared_ptr<Zest::Image> Skin::load_picture_(const std::string& path) const
{
    Zest::ZestAppBase* app = Zest::gZestAppBase;
    if (!app)
        return {};
    const std::string mapped = FenwixPropertyManager::relative_data_path(path);
    Zest::Image* picture = app->LoadDDImage(mapped);
    if (!picture && mapped != path)
        picture = app->LoadDDImage(path);
    return std::shared_ptr<Zest::Image>(picture);
}

Zest::SharedImageHandle Skin::animation_locked_(const std::string& path, bool uncached) const
{
    if (const auto found = m_image_cache.find(path); found != m_image_cache.end())
        return kept_handle(found->second);
    std::shared_ptr<Zest::Image> picture = load_picture_(path);
    if (!uncached)
        m_image_cache.emplace(path, picture);
    return kept_handle(picture);
}

Zest::SharedImageHandle Skin::animation(const std::string& path, bool uncached) const
{
    const std::lock_guard<std::mutex> guard(m_cache_lock);
    return animation_locked_(path, uncached);
}

Zest::SharedImageHandle Skin::image_file(const std::string& path, bool no_cache)
{
    try {
        return animation(path, no_cache);
    } catch (const std::exception& failure) {
        error_log() << "Skin: the picture " << path << " cannot be loaded: " << failure.what() << std::endl;
    } catch (...) {
        error_log() << "Skin: the picture " << path << " cannot be loaded" << std::endl;
    }
    return {};
}

std::shared_ptr<AnimationData> Skin::load_animation_file_locked_(const std::string& name, bool uncached) const
{
    auto data = std::make_shared<AnimationOptimizedData>();
    if (!data->load(anim_file_path(name)))
        return {};
    if (!uncached)
        m_animation_cache[name] = data;
    return data;
}

std::shared_ptr<AnimationData> Skin::animation_data_locked_(const Zest::Image& image, bool uncached) const
{
    const std::string& name = image.mFilePath;
    if (name.empty())
        return std::make_shared<AnimationRegularData>(image);
    if (const auto found = m_animation_cache.find(name); found != m_animation_cache.end())
        return found->second;
    if (std::shared_ptr<AnimationData> data = load_animation_file_locked_(name, uncached))
        return data;
    std::shared_ptr<AnimationData> data = std::make_shared<AnimationRegularData>(image);
    if (!uncached)
        m_animation_cache[name] = data;
    return data;
}

std::shared_ptr<AnimationData> Skin::animation_data(const Zest::Image& image, bool uncached) const
{
    const std::lock_guard<std::mutex> guard(m_cache_lock);
    return animation_data_locked_(image, uncached);
}

std::shared_ptr<AnimationData> Skin::animation_data_cached(const std::string& name, bool uncached) const
{
    const std::lock_guard<std::mutex> guard(m_cache_lock);
    if (const auto found = m_animation_cache.find(name); found != m_animation_cache.end())
        return found->second;
    if (std::shared_ptr<AnimationData> data = load_animation_file_locked_(name, uncached))
        return data;
    const Zest::SharedImageHandle picture = animation_locked_(name, true);
    if (!picture.GetImage())
        return {};
    std::shared_ptr<AnimationData> data = animation_data_locked_(*picture.GetImage(), uncached);
    // The picture may have come from the language's folder, under another file name: without this
    // entry every later call would load the picture again.
    if (!uncached)
        m_animation_cache.emplace(name, data);
    return data;
}

void Skin::clear_image_cache() const
{
    const std::lock_guard<std::mutex> guard(m_cache_lock);
    m_image_cache.clear();
}

bool Skin::release_unheld_images(bool wait_for_loads) const
{
    std::unique_lock<std::mutex> guard(m_cache_lock, std::defer_lock);
    if (wait_for_loads)
        guard.lock();
    else if (!guard.try_lock())
        return false;
    // Handles take their share of the picture from the cache's entry under this lock, so a count of
    // one cannot grow meanwhile.
    for (auto entry = m_image_cache.begin(); entry != m_image_cache.end();) {
        if (entry->second != nullptr && entry->second.use_count() == 1)
            entry = m_image_cache.erase(entry);
        else
            ++entry;
    }
    return true;
}

bool Skin::image_cached(const std::string& path) const
{
    const std::lock_guard<std::mutex> guard(m_cache_lock);
    return m_image_cache.find(path) != m_image_cache.end();
}

void Skin::clear_animation_data_cache() const
{
    const std::lock_guard<std::mutex> guard(m_cache_lock);
    m_animation_cache.clear();
}

// ---- The two skins and their set-up ----

Skin* skin()
{
    return module().resources_skin.get();
}

Skin& existing_skin()
{
    Skin* resources = skin();
    if (resources == nullptr)
        raise(VELKO_HERE, Exception("The resources skin is not created"));
    return *resources;
}

Skin* common_skin()
{
    return module().common_skin.get();
}

void create_skin(ResourceManager* resources)
{
    SkinModule& state = module();
    auto created = std::make_shared<Skin>(false, skin_language(), resources);
    if (resources && !state.resources_file.empty()) {
        // The localized manifest is often missing: its error stays recorded until the next load.
        resources->ParseResourcesFile(state.resources_file);
        resources->ParseResourcesFile(localized_resources_file(state.resources_file, created->language()));
    }
    created->read_values(state.skin_file);
    created->read_texts(skin_texts_file());
    state.resources_skin = created;
    game::logic::install_skin(std::move(created));
}

void create_common_skin(ResourceManager* resources)
{
    SkinModule& state = module();
    auto created = std::make_shared<Skin>(true, skin_language(), resources);
    created->read_values(state.common_skin_file);
    state.common_skin = created;
    game::logic::install_common_skin(std::move(created));
}

void note_screen_gone()
{
    module().screen_gone.store(true);
}

void note_level_gone()
{
    module().level_gone.store(true);
    note_screen_gone();
}

void release_pictures_left_behind()
{
    SkinModule& state = module();
    if (!state.screen_gone.exchange(false))
        return;
    if (state.resources_skin && !state.resources_skin->release_unheld_images(false))
        state.screen_gone.store(true);
}

void give_back_memory_left_behind()
{
    if (module().level_gone.exchange(false))
        give_back_free_memory();
}

void give_back_free_memory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
    module().free_memory_given_back.fetch_add(1);
}

std::uint64_t free_memory_given_back()
{
    return module().free_memory_given_back.load();
}

void destroy_skin()
{
    module().resources_skin.reset();
    game::logic::install_skin(nullptr);
}

void destroy_common_skin()
{
    module().common_skin.reset();
    game::logic::install_common_skin(nullptr);
}

void set_skin_file(const char* path)
{
    module().skin_file = path ? path : "";
}

std::string skin_file()
{
    return module().skin_file;
}

void set_common_skin_file(const char* path)
{
    module().common_skin_file = path ? path : "";
}

std::string common_skin_file()
{
    return module().common_skin_file;
}

void set_resources_file(const std::string& path)
{
    module().resources_file = path;
}

std::string resources_file()
{
    return module().resources_file;
}

std::string localized_resources_file(const std::string& path, const std::string& language)
{
    const std::size_t dot = path.size() - split_path(path).extension.size();
    return path.substr(0, dot) + "_" + language + path.substr(dot);
}

void set_data_folder(const std::string& folder)
{
    module().data_folder = folder;
}

std::string data_folder()
{
    return module().data_folder;
}

void set_screen_size(std::int32_t width, std::int32_t height)
{
    module().screen_size = {width, height};
}

math::Dimensions2<std::int32_t> screen_size()
{
    return module().screen_size;
}

} // namespace velko::fenwix
