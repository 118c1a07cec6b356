#pragma once
// A skin for tests: answers pictures for the paths it is told to have and records every request,
// and keyed values from a plain map of texts, read as the game's skins read them: a missing text is
// empty, and a number that is missing or not a whole number text raises. Texts by key come from a
// map of their own; a missing one is the key widened. Header-only, shared by the logic and Core
// tests.
#include <charconv>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/StringUtils.h"
#include "base/ConfigAttribute.h"
#include "framework/display/MemoryImage.h"
#include "framework/display/SharedImage.h"
#include "logic/game/SkinServices.h"

namespace test_support {

class SkinDouble : public velko::game::logic::SkinServices {
public:
    struct Request {
        std::string path;
        bool no_cache = false;
        bool operator==(const Request&) const = default;
    };

    // The path (as the skin receives it) now gives a picture.
    void add_image(const std::string& path)
    {
        auto entry = std::make_unique<Zest::SharedImage>();
        entry->mImage = new Zest::MemoryImage(nullptr);
        m_images[path] = std::move(entry);
    }
    // The value as the shortest text that reads back as the same float.
    void set_value(const std::string& path, const std::string& name, float value)
    {
        char text[32];
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
        set_string(path, name, std::string(text, written.ptr));
    }
    void set_string(const std::string& path, const std::string& name, const std::string& text)
    {
        m_values[path + "/@" + name] = text;
    }
    void set_text(const std::string& key, const std::u16string& text) { m_texts[key] = text; }

    Zest::SharedImageHandle image_file(const std::string& path, bool no_cache) override
    {
        m_requests.push_back({path, no_cache});
        const auto it = m_images.find(path);
        return it == m_images.end() ? Zest::SharedImageHandle() : Zest::SharedImageHandle(it->second.get());
    }
    bool value_exist(const std::string& key) const override
    {
        attribute_mark(key);
        return m_values.count(key) != 0;
    }
    bool value_exist_at(const std::string& path, const std::string& name) const override
    {
        return value_exist(path + "/@" + name);
    }
    std::string string(const std::string& path, const std::string& name) const override
    {
        const auto it = m_values.find(path + "/@" + name);
        return it == m_values.end() ? std::string() : it->second;
    }
    float float_value(const std::string& path, const std::string& name) const override
    {
        float value = 0.0f;
        if (!velko::fenwix::ConfigAttribute(string(path, name)).read_float(value))
            report_cast_error(VELKO_HERE, path, name);
        return value;
    }
    std::int32_t int_value(const std::string& path, const std::string& name) const override
    {
        return static_cast<std::int32_t>(float_value(path, name));
    }
    std::u16string text(const std::string& key) const override
    {
        const auto it = m_texts.find(key);
        return it == m_texts.end() ? velko::wide_string(key) : it->second;
    }

    const std::vector<Request>& requests() const { return m_requests; }
    void clear_requests() { m_requests.clear(); }
    // The entry behind a path's pictures, to compare handles with.
    Zest::SharedImage* entry(const std::string& path) const
    {
        const auto it = m_images.find(path);
        return it == m_images.end() ? nullptr : it->second.get();
    }

private:
    // Handles point at the entries: the double must outlive the handles it gave.
    std::map<std::string, std::unique_ptr<Zest::SharedImage>> m_images;
    std::map<std::string, std::string> m_values;
    std::map<std::string, std::u16string> m_texts;
    std::vector<Request> m_requests;
};

} // namespace test_support
