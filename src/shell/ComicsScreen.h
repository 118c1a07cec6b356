#pragma once
// A short picture story ("menu/comics"): fragments shown one by one in the middle of a black screen
// with a caption typed out letter by letter, each then flying to its place on the comic page. The
// main menu shows the start comics before a new campaign; the campaign manager the comics actions of
// levels. The next button is the only input: it starts the fly-in, skips it, and ends the comics
// once the page is complete.
//
// Pictures: <images folder>/image<i> for i = 0, 1, ... up to the first that does not load. Common
// skin: each fragment's place, "<fragments path>/fragment<i>" (@position, @dimensions);
// "menu/comics/@position_y" (where a fragment is shown); "menu/comics/text/@char_appear_speed"
// (seconds per caption character, 0 shows the whole caption at once). Resources skin: the button
// "menu/comics/next", the caption "menu/comics/text" (@dimensions, colour, font) and the caption
// texts "<fragments path>/@text<i>". "debug/@skip_comics" ends every comics at its push.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fenwix/IntRect.h"
#include "framework/display/SharedImage.h"
#include "shell/BasicScreen.h"

namespace velko::fenwix {
class ImageTextPushButton;
class StaticText;
} // namespace velko::fenwix

namespace velko::game::gui {

class ComicsScreen : public BasicScreen {
public:
    using Callback = std::function<void()>;

    enum State : int { showing = 0, moving = 1, finished = 2 };

    struct Page {
        Zest::SharedImageHandle picture;
        fenwix::IntRect target;
        std::u16string caption;
    };

    ComicsScreen(ScreenSystem* system, const std::string& images_folder, const std::string& fragments_path,
                 Callback on_complete);
    ~ComicsScreen() override;

    void on_calculate() override;
    // Without pages, or under "debug/@skip_comics", the comics end at once.
    void start_push_effect() override;
    void on_back() override {}
    void on_forward() override {}
    void on_select() override {}
    void on_screen_control_draw(Zest::Graphics* g) override;
    // Drawn again only when something on it moves (on_calculate marks it) or a control changes:
    // a page shown whole, its caption typed out, waits for the next button drawing nothing.
    bool redraws_every_update() const override { return false; }

    // Showing: the fly-in starts; moving: the next page shows at once; finished: the comics end.
    void on_next();

    // One step of the fly-in: it accelerates, so that from 0 at 33 ms a step it arrives (1.0) on the
    // 23rd step.
    static float advance(float progress, float dt) { return progress * 1.075f + dt * 0.5375f; }

    const std::vector<Page>& pages() const { return m_pages; }
    unsigned current_page() const { return m_page; }
    State state() const { return m_state; }
    int fade() const { return m_fade; }
    float progress() const { return m_progress; }
    // Popped and the completion run.
    bool ended() const { return m_ended; }
    fenwix::ImageTextPushButton& next_button() const { return *m_next; }
    fenwix::StaticText& caption() const { return *m_caption; }

private:
    void show_page(unsigned index);
    // The next page, or the finished state after the last one.
    void page_done();
    void end();
    float step_seconds() const;

    std::unique_ptr<fenwix::ImageTextPushButton> m_next;
    std::unique_ptr<fenwix::StaticText> m_caption;
    std::vector<Page> m_pages;
    unsigned m_page = 0;
    State m_state = showing;
    int m_fade = 0;
    float m_progress = 0.0f;
    int m_position_y = 0;
    Callback m_on_complete;
    bool m_ended = false;
};

// The comics of the pictures folder and the fragments' skin path; on_complete runs when they end.
std::shared_ptr<ComicsScreen> create_comics_screen(ScreenSystem* system, const std::string& images_folder,
                                                   const std::string& fragments_path,
                                                   std::function<void()> on_complete);

} // namespace velko::game::gui
