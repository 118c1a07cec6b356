/*
 * Parses the fouls section of the common skin. read fetches the skin and maps its "type" text to
 * the enum. For the cursor-hide type it creates a parameter object, and any held parameter object
 * then reads its own values from the same path.
 */
#include "campaign/FoulsParams.h"

#include <ostream>
#include <string>

#include "base/Error.h"
#include "base/Log.h"
#include "logic/game/SkinServices.h"

namespace velko::game::core {

namespace {

constexpr const char* fouls_path = "menu/game/fouls";

// The common skin; null, after an EXPECT, when none is installed.
logic::SkinServicesPtr fouls_skin()
{
    logic::SkinServicesPtr skin = logic::common_skin();
    EXPECT(skin);
    return skin;
}

} // namespace

FoulsType fouls_type_from_str(std::string_view text)
{
    if (text == "empty")
        return FoulsType::empty;
    if (text == "ghosts")
        return FoulsType::ghosts;
    if (text == "score")
        return FoulsType::score;
    if (text == "cursor_hide")
        return FoulsType::cursor_hide;
    // Unknown text falls back to empty after logging, so a wrong skin value turns fouls off
    // instead of failing.
    error_log() << "Wrong fouls_type: " << text << std::endl;
    return FoulsType::empty;
}

void FoulCursorHideParams::read()
{
    if (const logic::SkinServicesPtr skin = fouls_skin())
        m_value = skin->float_value(fouls_path, "value");
}

FoulsParams::FoulsParams() = default;
FoulsParams::~FoulsParams() = default;

void FoulsParams::read()
{
    const logic::SkinServicesPtr skin = fouls_skin();
    // With no skin, both the type and the parameters keep their previous values.
    if (!skin)
        return;
    m_type = fouls_type_from_str(skin->string(fouls_path, "type"));
    // Only cursor_hide creates parameters. With any other type, m_params stays as it was, so an
    // object from an earlier read is kept and reread.
    if (m_type == FoulsType::cursor_hide)
        m_params = std::make_unique<FoulCursorHideParams>();
    if (m_params)
        m_params->read();
}

} // namespace velko::game::core
