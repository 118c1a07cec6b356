/*
 * Implements the session controller around a private record, reached through m_base, that holds
 * the screen system, the profiles list, the session pointer, the fixed array of slot screens and
 * the keep list of shared screens. Slot getters build a new screen through replace_slot and
 * store_slot, which put it in place before the old one is destroyed. push_screen and
 * push_modal_screen add a keep-list entry, note_popped marks it, and calculate frees the marked
 * entries. SingleSessionController supplies the record with its own SingleSession and attaches it
 * in its constructor, so the base accessors work only after attach has run. Its start-up flow
 * chains start, the logo callback, after_logo and the loading screen's completion into
 * after_loading.
 */
#include "shell/SessionController.h"

#include <array>

#include "base/Log.h"
#include "campaign/ProfilesList.h"
#include "campaign/Session.h"
#include "fenwix/gui/BasicScreen.h"
#include "fenwix/gui/Skin.h"
#include "shell/BasicScreen.h"
#include "shell/Dialogs.h"
#include "shell/GameScreenSystem.h"
#include "shell/LoadingScreen.h"
#include "shell/LogoScreen.h"
#include "shell/MainMenuScreen.h"
#include "shell/OptionsScreen.h"

namespace velko::game::gui {

namespace {

// The channels of the session controllers (the base and the single-player one).
[[maybe_unused]] const Logger s_log_info("Kavik.SessionController", Logger::info_flag);
[[maybe_unused]] const Logger s_single_log_info("Kavik.SingleSessionController", Logger::info_flag);

// One keep-list entry: the shared reference that keeps the screen alive, and whether the screen
// system has reported it off its stack. Entries start with popped false, so a newly pushed screen
// survives the next calculate.
struct KeptScreen {
    SessionControllerBase::ScreenPtr screen;
    bool popped = false;
};

} // namespace

struct SessionControllerBase_Impl_ {
    SessionControllerBase_Impl_(ScreenSystem& system, core::ProfilesList& profiles)
        : system(system), profiles(profiles)
    {
    }

    // The keep list first, then the slots from the last to the first.
    virtual ~SessionControllerBase_Impl_()
    {
        // While kept screens are destroyed, every slot screen still exists; reverse iteration then
        // destroys the last slot first and slot 0 (loading) last.
        kept.clear();
        for (auto slot = slots.rbegin(); slot != slots.rend(); ++slot)
            slot->reset();
    }

    ScreenSystem& system;
    core::ProfilesList& profiles;
    // Null in the base record; the derived record points it at its own session in its constructor
    // body. session() dereferences it directly, so it must be set before anyone asks.
    core::Session* session = nullptr;
    // Indexed by ScreenSlot: 22 entries, of which the enum names indexes 0 to 15. Each slot owns
    // its screen alone, and the getters hand out raw pointers that stay valid only until the same
    // slot is filled again.
    std::array<std::unique_ptr<fenwix::BasicScreen>, kScreenSlotCount> slots;
    std::list<KeptScreen> kept;
};

SessionControllerBase::~SessionControllerBase() = default;

core::Session& SessionControllerBase::session() const
{
    return *m_base->session;
}

ScreenSystem& SessionControllerBase::screen_system() const
{
    return m_base->system;
}

core::ProfilesList& SessionControllerBase::profiles() const
{
    return m_base->profiles;
}

void SessionControllerBase::push_screen(const ScreenPtr& screen)
{
    // A null pointer is ignored: nothing is kept and the screen system is not called.
    if (!screen)
        return;
    // The entry goes in before the push, so the screen is already held when the screen system
    // reports on it; a screen pushed twice gets two entries.
    m_base->kept.push_back({screen, false});
    m_base->system.push_screen(screen.get());
}

void SessionControllerBase::push_modal_screen(const ScreenPtr& screen)
{
    if (!screen)
        return;
    m_base->kept.push_back({screen, false});
    m_base->system.push_modal_screen(screen.get());
}

void SessionControllerBase::calculate(std::int64_t step)
{
    on_step(step);
    // A screen released here may pop or push others from its destructor: only the list is walked.
    for (auto entry = m_base->kept.begin(); entry != m_base->kept.end();) {
        if (entry->popped) {
            // The screen is moved out and its entry erased before the last reference drops, so a
            // destructor that pushes new screens adds them to a list without this entry. std::list
            // insertion keeps entry valid, and the new entries, not yet popped, are passed over
            // later in this same walk.
            ScreenPtr last = std::move(entry->screen);
            entry = m_base->kept.erase(entry);
            last.reset();
        } else {
            ++entry;
        }
    }
    // A closed level, mini-game or dialog leaves in the skin's cache the pictures it loaded through
    // it; those no other screen holds go once it is destroyed (here or by its last other holder).
    fenwix::release_pictures_left_behind();
}

void SessionControllerBase::clear_kept_screens()
{
    // Moved out first: a screen's destructor may reach the controller.
    std::list<KeptScreen> released;
    // The swap empties m_base->kept before any destructor runs, so a screen pushed from a
    // destructor lands in the live list and survives, and released.clear() never walks the list
    // that destructors change.
    released.swap(m_base->kept);
    released.clear();
}

std::size_t SessionControllerBase::kept_count() const
{
    return m_base->kept.size();
}

// Copies the shared pointers, so the caller's vector keeps those screens alive even after
// calculate drops their entries.
std::vector<SessionControllerBase::ScreenPtr> SessionControllerBase::keep_list() const
{
    std::vector<ScreenPtr> screens;
    screens.reserve(m_base->kept.size());
    for (const KeptScreen& entry : m_base->kept)
        screens.push_back(entry.screen);
    return screens;
}

// Marks every entry holding this screen, so duplicates from repeated pushes change together; a
// screen not in the keep list, such as a slot screen, matches nothing. Passing false before the
// next calculate undoes an earlier mark.
void SessionControllerBase::note_popped(const screens::Screen* screen, bool popped)
{
    if (screen == nullptr)
        return;
    for (auto& entry : m_base->kept) {
        if (entry.screen.get() == screen)
            entry.popped = popped;
    }
}

fenwix::BasicScreen* SessionControllerBase::slot(ScreenSlot which) const
{
    // at() raises std::out_of_range for an index of 22 or more; indexes 16 to 21 have no getter in
    // this file and stay null unless filled through replace_slot.
    return m_base->slots.at(static_cast<std::size_t>(which)).get();
}

// Each call destroys the loading screen made by the previous call, so a pointer returned earlier
// must not be used after the next call; the same holds for every getter below.
LoadingScreen* SessionControllerBase::loading_screen(const std::string& skin_key, bool flag)
{
    return replace_slot<LoadingScreen>(ScreenSlot::loading, [&] {
        return std::make_unique<LoadingScreen>(&screen_system(), skin_key, flag);
    });
}

ConfirmRemovePlayerScreen* SessionControllerBase::confirm_remove_player_screen(const std::string& player_name)
{
    // The lambda captures player_name by reference; it runs inside replace_slot before this
    // function returns, so the reference is still live.
    return replace_slot<ConfirmRemovePlayerScreen>(ScreenSlot::confirm_remove_player, [&] {
        return create_confirm_remove_player_screen(&screen_system(), player_name);
    });
}

OptionsScreen* SessionControllerBase::options_screen()
{
    return replace_slot<OptionsScreen>(ScreenSlot::options, [&] { return create_options_screen(&screen_system()); });
}

GameBreakScreen* SessionControllerBase::game_break_screen()
{
    return replace_slot<GameBreakScreen>(ScreenSlot::game_break,
                                         [&] { return create_game_break_screen(&screen_system()); });
}

GamePauseScreen* SessionControllerBase::game_pause_screen()
{
    return replace_slot<GamePauseScreen>(ScreenSlot::game_pause,
                                         [&] { return create_game_pause_screen(&screen_system()); });
}

SelectGameModeScreen* SessionControllerBase::select_game_mode_screen()
{
    return replace_slot<SelectGameModeScreen>(ScreenSlot::select_game_mode,
                                              [&] { return create_select_game_mode_screen(&screen_system()); });
}

MissionFailedScreen* SessionControllerBase::mission_failed_screen()
{
    return replace_slot<MissionFailedScreen>(ScreenSlot::mission_failed,
                                             [&] { return create_mission_failed_screen(&screen_system()); });
}

LoseLifeScreen* SessionControllerBase::lose_life_screen()
{
    return replace_slot<LoseLifeScreen>(ScreenSlot::lose_life,
                                        [&] { return create_lose_life_screen(&screen_system()); });
}

ContinueSavedGameScreen* SessionControllerBase::continue_saved_game_screen()
{
    return replace_slot<ContinueSavedGameScreen>(ScreenSlot::continue_saved_game,
                                                 [&] { return create_continue_saved_game_screen(&screen_system()); });
}

ConfirmRemoveResultsScreen* SessionControllerBase::confirm_remove_results_screen()
{
    return replace_slot<ConfirmRemoveResultsScreen>(
        ScreenSlot::confirm_remove_results, [&] { return create_confirm_remove_results_screen(&screen_system()); });
}

ConfirmCloseGameScreen* SessionControllerBase::confirm_close_game_screen()
{
    return replace_slot<ConfirmCloseGameScreen>(ScreenSlot::confirm_close_game,
                                                [&] { return create_confirm_close_game_screen(&screen_system()); });
}

void SessionControllerBase::store_slot(ScreenSlot which, std::unique_ptr<fenwix::BasicScreen> screen)
{
    // The old screen goes after the new one is in place.
    std::unique_ptr<fenwix::BasicScreen> old = std::move(m_base->slots.at(static_cast<std::size_t>(which)));
    m_base->slots[static_cast<std::size_t>(which)] = std::move(screen);
    // The old screen's destructor runs with the new screen already in the slot, so it finds the
    // slot filled rather than empty.
    old.reset();
}

// The session is a member of the derived record, so it goes before the base record's screens.
struct SingleSessionController::Impl_ : SessionControllerBase_Impl_ {
    Impl_(ScreenSystem& system, core::ProfilesList& profiles)
        : SessionControllerBase_Impl_(system, profiles), single_session(profiles)
    {
        // Set in the body: single_session is built after the base record, and this points the base
        // record's session at it.
        session = &single_session;
    }
    ~Impl_() override = default;

    core::SingleSession single_session;
};

SingleSessionController::SingleSessionController(ScreenSystem& system, core::ProfilesList& profiles)
    : m_impl(std::make_unique<Impl_>(system, profiles))
{
    // Points the base's m_base at the record; until this runs every base accessor would read
    // through a null pointer.
    attach(m_impl.get());
}

SingleSessionController::~SingleSessionController()
{
    // The logo screen must not outlive the screen system it was made for.
    if (logo_screen() != nullptr && logo_screen()->screen_system() == &screen_system())
        release_logo_screen();
    // Destroys the record while m_base still points at it: single_session first, then the base
    // record's destructor clears the keep list and the slots. attach(nullptr) afterwards leaves
    // the base destructor nothing to reach.
    m_impl.reset();
    attach(nullptr);
}

void SingleSessionController::start()
{
    // The callback captures this; after_logo runs only when the logo screen invokes it.
    show_logo_screen(screen_system(), [this] { after_logo(); });
}

void SingleSessionController::after_logo()
{
    // The loading screen lives in its slot, not the keep list, so it is pushed straight onto the
    // screen system; running after_logo again would destroy the one already on the stack when the
    // slot is refilled.
    LoadingScreen* loading = loading_screen("menu/loading", true);
    loading->set_on_complete([this] { after_loading(); });
    screen_system().push_screen(loading);
}

void SingleSessionController::after_loading()
{
    release_logo_screen();
    // main_menu_screen() builds a fresh main menu in its slot, destroying any earlier one, and the
    // raw pointer goes to the screen system unkept.
    screen_system().push_screen(main_menu_screen());
}

core::SingleSession& SingleSessionController::single_session() const
{
    return m_impl->single_session;
}

// Nothing per step for the single-player controller; calculate still frees popped screens and
// cached pictures.
void SingleSessionController::on_step(std::int64_t /*step*/) {}

} // namespace velko::game::gui
