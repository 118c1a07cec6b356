// A skin file flattened into values and texts, every value through each typed reader and its text
// forms (points, sizes, colours, paths), every text through the replacements. The pairs are the
// attributes of the file's "replace" node, as "%name%" and its value: a value may hold other keys.
#include <map>
#include <string>

#include "FuzzTarget.h"
#include "base/Encoding.h"
#include "base/PropertyManager.h"
#include "fenwix/gui/Skin.h"

namespace {

namespace fenwix = velko::fenwix;

fuzz::Outcome read_skin(fuzz::Input input)
{
    const std::string path = fuzz::write_file("skin.xml", input.view());
    // Fresh property managers: what the readers register stays with this input.
    fenwix::FenwixPropertyManager common_properties;
    fenwix::FenwixPropertyManager user_properties;
    fenwix::set_property_manager(&common_properties);
    fenwix::set_user_property_manager(&user_properties);
    struct Restore {
        ~Restore()
        {
            fenwix::set_property_manager(nullptr);
            fenwix::set_user_property_manager(nullptr);
        }
    } restore;

    fenwix::Skin skin(false, "en", nullptr);
    skin.read_values(path);
    skin.read_texts(path);

    std::map<std::string, std::string> path_pairs;
    std::map<std::u16string, std::u16string> text_pairs;
    for (const auto& [key, value] : skin.values()) {
        if (key.rfind("replace/@", 0) == 0) {
            path_pairs["%" + key.substr(9) + "%"] = value;
            text_pairs[velko::cp1251_to_utf16("%" + key.substr(9) + "%")] = velko::cp1251_to_utf16(value);
        }
    }

    for (const auto& [key, value] : skin.values()) {
        const std::size_t mark = key.rfind("/@");
        if (mark == std::string::npos)
            continue;
        const std::string node = key.substr(0, mark);
        const std::string name = key.substr(mark + 2);
        fuzz::check(skin.value_exist(key) && skin.value_exist_at(node, name), "a value read does not exist");
        // A text that is no number raises the cast error at a typed read, as callers expect.
        fuzz::attempt([&] { (void)skin.string(node, name); });
        fuzz::attempt([&] { (void)skin.boolean(node, name); });
        fuzz::attempt([&] { (void)skin.float_value(node, name, 1.5f); });
        fuzz::attempt([&] { (void)skin.int_value(node, name, -3); });
        fuzz::attempt([&] { (void)skin.int_value(node, name); });
        fuzz::attempt([&] { (void)skin.dimensions(node); });
        fuzz::attempt([&] { (void)skin.position(node); });
        fuzz::attempt([&] { (void)skin.offset(node); });
        fuzz::attempt([&] { (void)skin.color(node); });
        fuzz::attempt([&] { (void)skin.data_path_with(node, path_pairs); });
    }
    for (const auto& [key, text] : skin.texts()) {
        fuzz::check(skin.has_text(key) && skin.text(key) == text, "a text read is not there");
        (void)skin.text_with(key, text_pairs);
    }
    return fuzz::Outcome::read;
}

std::vector<fuzz::Seed> seeds(const fuzz::SeedSources& from)
{
    return {fuzz::file_seed("common_skin.xml", from.demo + "data/common_skin.xml"),
            {"forms.xml",
             "<skin>\n<menu><ok position=\"10;20\" dimensions=\"10; 20\" offset=\"1 2 3\" color=\"255, 0, 0\" "
             "path=\"images/%name%.png\" x=\"-2.75\" on=\"TRUE\"/><title>Welcome, %name%!</title></menu>\n"
             "<replace name=\"Anna %n%\" n=\"7\"/>\n</skin>\n"}};
}

} // namespace

SEEKSCAPE_FUZZ_TARGET(read_skin)
SEEKSCAPE_FUZZ_SEEDS(seeds)
