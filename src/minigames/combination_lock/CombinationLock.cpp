/*
 * Runs the combination-lock minigame. create builds one roller per configured position, on_update
 * advances every roller, draw paints the background and then the rollers, and a select press turns
 * the first roller under the cursor. Pictures come through image, which caches one handle per path
 * in a map that release empties; each roller keeps its own drum handle, so it survives release.
 * is_complete compares each resting roller's front character with the code, both read from the
 * skin under the text key. That key is copied out of the settings because release drops them.
 */
#include "minigames/combination_lock/CombinationLock.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "base/Error.h"
#include "base/Profiler.h"
#include "fenwix/gui/Skin.h"
#include "framework/display/Image.h"
#include "framework/display/SharedImage.h"
#include "framework/graphics/Graphics.h"
#include "minigames/combination_lock/CombinationLockRoller.h"
#include "minigames/combination_lock/CombinationLockSettings.h"

namespace velko::combination_lock {

struct CombinationLock::Impl_ {
    explicit Impl_(CombinationLock* owner_game) : owner(owner_game) {}

    CombinationLock* owner;
    std::shared_ptr<CombinationLockSettings> settings;
    // Path to the picture loaded for it (an empty handle when it did not load).
    std::map<std::string, Zest::SharedImageHandle> images;
    std::vector<std::shared_ptr<CombinationLockRoller>> rollers;
    // The code's text key, kept for the rollers that outlive a release.
    std::string lang_xml_path;
};

CombinationLock::CombinationLock() : m_impl(std::make_unique<Impl_>(this)) {}

CombinationLock::~CombinationLock() = default;

void CombinationLock::create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings)
{
    // Resetting first means a second create never keeps pictures cached for the earlier settings.
    release();
    m_impl->settings = std::static_pointer_cast<CombinationLockSettings>(std::move(settings));
    m_impl->lang_xml_path = m_impl->settings->lang_xml_path;
    m_impl->rollers.clear();
    // An empty position list gives a lock with no rollers, which is_complete reports as complete
    // because its loop never runs.
    const std::size_t count = m_impl->settings->roller_positions.size();
    for (std::size_t n = 0; n < count; ++n)
        m_impl->rollers.push_back(
            std::make_shared<CombinationLockRoller>(*this, *m_impl->settings, static_cast<std::int32_t>(n)));
}

void CombinationLock::release()
{
    m_impl->settings.reset();
    m_impl->images.clear();
}

const CombinationLockSettings* CombinationLock::settings() const
{
    return m_impl->settings.get();
}

Zest::SharedImageHandle CombinationLock::image(const std::string& path)
{
    auto found = m_impl->images.find(path);
    if (found == m_impl->images.end()) {
        // Loaded apart from the skin's cache: the drum's frame rows are set on the picture itself.
        const fenwix::Skin* resources = fenwix::skin();
        // The result is stored even when loading fails, so a bad path stays an empty handle and is
        // not tried again until release clears the map.
        found = m_impl->images.emplace(path, resources ? resources->animation(path, true) : Zest::SharedImageHandle())
                    .first;
    }
    return found->second;
}

const std::vector<std::shared_ptr<CombinationLockRoller>>& CombinationLock::rollers() const
{
    return m_impl->rollers;
}

void CombinationLock::on_update(float dt)
{
    ProfileScope scope("CombinationLock::on_update()");
    for (const auto& roller : m_impl->rollers)
        roller->update(dt);
}

bool CombinationLock::is_at_rest() const
{
    // State 1 is a roller that is turning.
    return std::none_of(m_impl->rollers.begin(), m_impl->rollers.end(),
                        [](const auto& roller) { return roller->state() == 1; });
}

void CombinationLock::draw(Zest::Graphics* g)
{
    if (m_impl->settings) {
        const Zest::SharedImageHandle background = image(m_impl->settings->background);
        if (background.GetImage() != nullptr)
            g->DrawImage(background.GetImage(), 0, 0);
    }
    for (const auto& roller : m_impl->rollers)
        roller->draw(g);
}

void CombinationLock::on_select_press()
{
    if (!m_impl->settings || !m_impl->settings->mouse_position_function)
        return;
    const math::Point2<std::int32_t> cursor = m_impl->settings->mouse_position_function();
    for (const auto& roller : m_impl->rollers) {
        // Rollers are tested in order and the loop stops at the first hit, so overlapping
        // rectangles turn only the earliest roller.
        if (roller->roller_rect().contains(cursor.x, cursor.y)) {
            roller->press();
            return;
        }
    }
}

bool CombinationLock::is_complete()
{
    const fenwix::Skin& skin = fenwix::existing_skin();
    const std::u16string str_dst = skin.text(m_impl->lang_xml_path);
    EXPECT(!str_dst.empty());
    for (std::size_t n = 0; n < m_impl->rollers.size(); ++n) {
        const CombinationLockRoller& roller = *m_impl->rollers[n];
        // A roller still turning has no settled character, so the lock is not complete yet.
        if (roller.state() == 1)
            return false;
        const std::u16string roller_chars_ =
            skin.text(m_impl->lang_xml_path + "/rollers/roller" + std::to_string(n));
        const std::int32_t char_index = roller.char_index();
        // The unsigned cast turns -1, which a roller without characters reports, into a huge
        // value, so that case fails this bound check too.
        if (!(static_cast<std::uint32_t>(char_index) < roller_chars_.size())) {
            expect_failed("(UInt)char_index < roller_chars_.size()");
            return false;
        }
        // A code shorter than the row of rollers has nothing for the last ones to match.
        if (n >= str_dst.size())
            return false;
        if (roller_chars_[static_cast<std::size_t>(char_index)] != str_dst[n])
            return false;
    }
    return true;
}

} // namespace velko::combination_lock
