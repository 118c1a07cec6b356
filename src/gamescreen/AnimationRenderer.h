#pragma once
// The animation an animated object plays when clicked (game action 3): the presentation's frame strip
// played once over the given duration at the object's place in the scene, keyed like the object
// (its plane, then its level). It follows the object's plane as the scene scrolls, holds its frame
// while the game is paused, and is finished when the strip has played. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "fenwix/gui/Spots.h"
#include "framework/display/SharedImage.h"
#include "gamescreen/BasicRenderer.h"
#include "logic/catalogue/ObjsDataManager.h"
#include "logic/catalogue/PresentationData.h"
#include "logic/level/Position.h"

namespace velko::game::gui {

class AnimationRenderer : public BasicGameRenderer {
public:
    // The presentation's picture comes from the desktop's images cache, cut into its "num_rows".
    AnimationRenderer(GameDesktop* control, const std::string& presentation_name, const logic::Position& params,
                      float duration);
    ~AnimationRenderer() override;

    // The strip has played (at once without a picture).
    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& /*g*/) override {}
    // Advances the strip, then places it at the scene position less the presentation's junction.
    void update(float dt) override;
    bool visible_when_paused() override { return true; }

    const fenwix::AnimationSpot& spot() const { return m_spot; }

private:
    fenwix::AnimationSpot m_spot;
    logic::Position m_params;
    logic::PresentationDataPtr m_presentation;
    Zest::SharedImageHandle m_image;
};

} // namespace velko::game::gui
