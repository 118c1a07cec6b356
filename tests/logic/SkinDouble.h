#pragma once
// A skin for tests: answers pictures for the paths it is told to have and records every request,
// and keyed values from a plain map. Header-only, shared by the logic and Core tests.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    void set_value(const std::string& path, const std::string& name, float value)
    {
        m_values[path + "/@" + name] = value;
    }

    Zest::SharedImageHandle image_file(const std::string& path, bool no_cache) override
    {
        m_requests.push_back({path, no_cache});
        const auto it = m_images.find(path);
        return it == m_images.end() ? Zest::SharedImageHandle() : Zest::SharedImageHandle(it->second.get());
    }
    bool value_exist_at(const std::string& path, const std::string& name) const override
    {
        return m_values.count(path + "/@" + name) != 0;
    }
    float float_value(const std::string& path, const std::string& name) const override
    {
        const auto it = m_values.find(path + "/@" + name);
        return it == m_values.end() ? 0.0f : it->second;
    }
    std::int32_t int_value(const std::string& path, const std::string& name) const override
    {
        return static_cast<std::int32_t>(float_value(path, name));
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
    std::map<std::string, float> m_values;
    std::vector<Request> m_requests;
};

} // namespace test_support
