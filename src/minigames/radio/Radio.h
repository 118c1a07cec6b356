#pragma once
// The radio: two sine waves moving over a background picture, the station's and the player's. The
// player lengthens the own wave with the select button and shortens it with the context button, in
// steps of 5 pixels. Nothing compares the waves: the game never completes, the player leaves it
// with the host's close button.
#include <memory>

#include "fenwix/MiniGame.h"

namespace velko::radio {

struct WaveParams;

class Radio : public fenwix::MiniGameBase {
public:
    Radio();
    ~Radio() override;

    // Takes both waves' parameters from the settings; the phases keep their values.
    void create(std::shared_ptr<fenwix::MiniGameSettingsBase> settings) override;
    void release() override;
    void draw(Zest::Graphics* g) override;
    // The player's wave 5 pixels longer.
    void on_select_press() override;
    void on_select_release() override {}
    // The player's wave 5 pixels shorter, unless that leaves it no length.
    void on_context_press() override;
    void on_context_release() override {}
    bool is_complete() override { return false; }
    // Both waves travel at their speeds.
    void on_update(float dt) override;

    const WaveParams& wave_dst() const;
    const WaveParams& wave_user() const;
    // Radians in [0, 2pi).
    float phase_dst() const;
    float phase_user() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> m_impl;
};

} // namespace velko::radio
