#pragma once
// A short floating text over the level: one or more lines that drift upward at 15 pixels a second
// and fade out over their three seconds of life. Score pop-ups and the failed bonus task show one.
// A text that is not detached holds the end of the level while it lives: it answers the
// effects-finished query (game action 27) with "not yet".
//
// The position's x centres every line; its y is the baseline of the last line, and earlier lines
// stack above it one font height apart. Drawn on the heads-up layer (order -1, depth 9000), also
// while the game is paused. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "base/StringUtils.h"
#include "framework/graphics/Color.h"
#include "gamescreen/BasicRenderer.h"
#include "logic/game/GameAction.h"

namespace Zest {
class Font;
} // namespace Zest

namespace velko::game::gui {

class TextRenderer : public BasicGameRenderer {
public:
    static constexpr float kLife = 3.0f;
    static constexpr float kRiseSpeed = 15.0f;   // pixels a second, upward
    static constexpr float kAlphaSpeed = -85.0f;  // per second: 255 to 0 over the life

    // The font is the skin's (not owned); the colour's alpha is not used. With a desktop the text
    // listens to action 27 on the session's packet sender.
    TextRenderer(GameDesktop* control, std::vector<std::u16string> lines, math::Vector2 position, Zest::Font* font,
                 Zest::Color color);
    ~TextRenderer() override;

    bool is_finished() override;
    void draw(Zest::Graphics& g) override;
    void draw_under(Zest::Graphics& g) override;
    void update(float dt) override;
    bool visible_when_paused() override { return true; }

    // Detached (the default) texts do not hold the end of the level.
    void set_detached(bool detached) { m_detached = detached; }
    bool detached() const { return m_detached; }

    const std::vector<std::u16string>& lines() const { return m_lines; }
    math::Vector2 position() const { return m_position; }
    float alpha() const { return m_alpha; }
    float remaining_life() const { return m_life; }

private:
    void on_effects_finished_query(const logic::GameAction& action);

    logic::GamePacketClient m_packet_client;
    bool m_detached = true;
    std::vector<std::u16string> m_lines;
    math::Vector2 m_position;
    float m_life = kLife;
    Zest::Color m_color;
    Zest::Font* m_font;
    float m_alpha = 255.0f;
    float m_alpha_speed = kAlphaSpeed;
};

} // namespace velko::game::gui
