#pragma once
// A mini-game's pictures by path, each asked of the skin once (a picture that does not load stays an
// empty handle, so it is not asked for again every frame). An uncached cache keeps its pictures out of
// the skin's own cache, so that large ones go with the game.
#include <map>
#include <string>

#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"

namespace velko::minigames {

class PictureCache {
public:
    explicit PictureCache(bool uncached = false) : m_uncached(uncached) {}

    // Null when the picture did not load or no skin stands.
    Zest::Image* picture(const std::string& path) { return handle(path).GetImage(); }

    // The kept handle; empty when the picture did not load.
    const Zest::SharedImageHandle& handle(const std::string& path)
    {
        auto found = m_pictures.find(path);
        if (found == m_pictures.end()) {
            const fenwix::Skin* resources = fenwix::skin();
            found = m_pictures
                        .emplace(path, resources ? resources->animation(path, m_uncached) : Zest::SharedImageHandle())
                        .first;
        }
        return found->second;
    }

    void clear() { m_pictures.clear(); }

private:
    bool m_uncached = false;
    std::map<std::string, Zest::SharedImageHandle> m_pictures;
};

} // namespace velko::minigames
