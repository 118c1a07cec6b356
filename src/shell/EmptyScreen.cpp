#include "shell/EmptyScreen.h"

#include <ostream>
#include <utility>

#include "base/Log.h"
#include "fenwix/gui/Control.h"
#include "fenwix/gui/Skin.h"
#include "gamescreen/Tutor.h"
#include "shell/GameScreenSystem.h"

namespace velko::game::gui {

namespace {

Logger s_log_info("game.tutor", Logger::info_flag);

} // namespace

EmptyScreen::EmptyScreen(ScreenSystem* system, Tutor& tutor)
    : BasicScreen(system, kSkinPath), m_tutor(tutor.link())
{
    set_shade(0.0f);
    fenwix::ScreenControl* root = control();
    if (root->dimensions().width == 0 && root->dimensions().height == 0) {
        const math::Dimensions2<std::int32_t> screen = fenwix::screen_size();
        root->set_dimensions({screen.width, screen.height});
    }
}

EmptyScreen::~EmptyScreen() = default;

void EmptyScreen::add_control(std::shared_ptr<fenwix::Control> control)
{
    if (!control)
        return;
    this->control()->add_child(control.get());
    m_controls.push_back(std::move(control));
}

void EmptyScreen::on_calculate()
{
    BasicScreen::on_calculate();
    if (m_finished)
        return;
    for (const std::shared_ptr<fenwix::Control>& control : m_controls)
        if (control->is_enabled())
            return;
    m_finished = true;
    screen_system().pop_screen();
    if (const std::shared_ptr<Tutor> tutor = m_tutor.lock())
        tutor->finish();
    else
        s_log_info << "EmptyScreen: the lesson's tutor is gone; nothing to resume" << std::endl;
}

} // namespace velko::game::gui
