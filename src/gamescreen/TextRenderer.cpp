/*
 * Runs one floating text: the constructor subscribes it to the effects-finished query when a
 * desktop is given, update wears down its life and alpha and lifts it, and draw centres each line
 * and stacks the lines upward from the last one. The renderer counts as finished once its life
 * reaches zero.
 */
#include "gamescreen/TextRenderer.h"

#include <cmath>
#include <utility>

#include "campaign/Session.h"
#include "framework/graphics/Graphics.h"
#include "framework/text/Font.h"
#include "gamescreen/GameDesktop.h"

namespace velko::game::gui {

TextRenderer::TextRenderer(GameDesktop* control, std::vector<std::u16string> lines, math::Vector2 position,
                           Zest::Font* font, Zest::Color color)
    : BasicGameRenderer(control, 9000), m_lines(std::move(lines)), m_position(position), m_color(color), m_font(font)
{
    // Without a desktop the text never subscribes, so it cannot hold the end of the level,
    // whatever its detached flag says.
    if (control == nullptr)
        return;
    m_packet_client.set_sender(&control->session().packet_sender());
    m_packet_client.subscribe(logic::action_effects_finished_query,
                              [this](const logic::GameAction& action) { on_effects_finished_query(action); });
}

TextRenderer::~TextRenderer() = default;

bool TextRenderer::is_finished()
{
    return m_life <= 0.0f;
}

void TextRenderer::draw(Zest::Graphics& g)
{
    if (m_font == nullptr)
        return;
    g.SetDrawMode(0);
    g.SetFont(m_font);
    // The alpha falls below zero once the life is spent, so it is clamped at 0; otherwise it is
    // truncated, so 127.9 gives 127.
    const int alpha = m_alpha < 0.0f ? 0 : static_cast<int>(std::trunc(m_alpha));
    g.SetColor(Zest::Color(m_color.GetRed(), m_color.GetGreen(), m_color.GetBlue(), alpha));
    float y = m_position.y;
    // Walking backwards puts the last line at the position's y and lifts each earlier line by one
    // font height.
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        // Centring: a 100-pixel line at x 400 starts at 350.
        const float x = m_position.x - static_cast<float>(m_font->GetStringWidth(*line)) * 0.5f;
        g.DrawString(*line, static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
        y -= static_cast<float>(m_font->GetHeight());
    }
}

void TextRenderer::draw_under(Zest::Graphics& /*g*/) {}

void TextRenderer::update(float dt)
{
    m_life -= dt;
    m_alpha += m_alpha_speed * dt;
    m_position.y -= kRiseSpeed * dt;
}

void TextRenderer::on_effects_finished_query(const logic::GameAction& action)
{
    if (m_detached)
        return;
    // This handler only ever writes false, so a live text can hold the answer back but never give
    // it.
    if (const auto answer = action.data<logic::GameActionData_Bool>())
        answer->value = false;
}

} // namespace velko::game::gui
