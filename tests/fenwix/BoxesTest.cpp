// The skinned input widgets: list lines shortened to the box with the full texts kept, the scroll
// bar that comes and goes with the lines, clicks and arrows, the edit box's changed-text handler
// and skin colours, the slide bar's percentages, the scroll bar's thumb images, and the listener
// registries that ignore boxes that are gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FixedWidthFont.h"
#include "ScreenWorld.h"
#include "fenwix/ResourceManager.h"
#include "fenwix/gui/Boxes.h"
#include "fenwix/gui/Control.h"
#include "framework/display/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace fenwix = velko::fenwix;
using test_support::blue;
using test_support::green;
using test_support::red;
using test_support::Shows;

// Opaque colour for the thumb_selected image, different from red, green and blue, so that each
// thumb state can be told apart by one pixel.
constexpr std::uint32_t yellow = 0xFFFFFF00u;

// Fixture that puts a fenwix ResourceManager over ScreenWorld's application. Tests fill its font
// and image maps directly, then build a skin over it, so the boxes find their resources there.
class BoxesTest : public test_support::ScreenWorld {
protected:
    void SetUp() override
    {
        ScreenWorld::SetUp();
        // Made after ScreenWorld::SetUp, because the resource manager is built over m_app, which
        // exists only from then on.
        m_resources = std::make_unique<fenwix::ResourceManager>(m_app.get());
    }

    void TearDown() override
    {
        // Teardown runs in the reverse order of setup. The skin goes first, then the resource
        // manager it was created over, then the screen world.
        fenwix::destroy_skin();
        m_resources.reset();
        ScreenWorld::TearDown();
    }

    // The skin file's values, with the test's resources behind it.
    void UseBoxSkin(const std::string& xml)
    {
        // The skin is written into the work folder under the name set_skin_file is then given.
        write_file(work_path("skin.xml"), xml);
        fenwix::set_skin_file("skin.xml");
        fenwix::set_resources_file("");
        // create_skin comes after the three file settings, so it reads this skin with m_resources
        // behind it.
        fenwix::create_skin(m_resources.get());
    }

    // Every character 10 pixels wide, lines 16 high.
    void AddFont(const std::string& id)
    {
        // The map stores a raw pointer. Boxes look fonts up by their skin path plus "/font", as
        // the error message checked in AMissingFontRaisesAndAMissingSkinToo shows.
        auto* res = new Zest::ResourceManager::FontRes();
        res->mId = id;
        res->mFont = new Zest::test::FixedWidthFont(10, 12, 2, 16);
        m_resources->mFontMap[id] = res;
    }

    // A one-colour picture resource.
    void AddImage(const std::string& id, int width, int height, std::uint32_t argb)
    {
        auto image = std::make_shared<Zest::MemoryImage>();
        // The buffer holds width * height pixels, all of one ARGB value. The image is kept through
        // SetKeptImage, so it outlives this shared_ptr.
        const std::vector<std::uint32_t> bits(std::size_t(width * height), argb);
        image->SetBits(bits.data(), width, height);
        auto* res = new Zest::ResourceManager::ImageRes();
        res->mId = id;
        res->mImage.SetKeptImage(image);
        m_resources->mImageMap[id] = res;
    }

    Zest::WidgetManager& manager() { return *m_app->mWidgetManager; }

    // Created anew in every SetUp and released in TearDown, after destroy_skin.
    std::unique_ptr<fenwix::ResourceManager> m_resources;
};

// ---- ListBox ------------------------------------------------------------------------------------

class ListBoxTest : public BoxesTest {
protected:
    // A list of 100 x 50 (three lines of 16 overflow it) with a bar of 16 x 50 at its right edge.
    void UseListSkin()
    {
        // With 16-pixel lines and 8 pixels of margin, two lines take 40 and fit in 50. Three take
        // 56 and overflow, which brings up the scroll bar.
        UseBoxSkin("<menu><list position=\"0;0\" dimensions=\"100;50\"><scrollbar dimensions=\"16;50\"/></list></menu>");
        // The font goes under the list's own path, where ListBox looks for it.
        AddFont("menu/list/font");
    }
};

TEST_F(ListBoxTest, LinesTooWideForTheBoxLessThirtyEndInDots)
{
    UseBoxSkin("<menu><wide dimensions=\"100;200\"/><narrow dimensions=\"50;200\"/></menu>");
    AddFont("menu/wide/font");
    AddFont("menu/narrow/font");
    // One case: the skin path of the box, the text given to add_line, and the line expected on
    // screen.
    struct Case {
        const char* path;
        std::u16string text;
        std::u16string shown;
    };
    // 10 pixels a character: 100 wide leaves 70, 50 wide leaves 20.
    const Case cases[] = {
        {"menu/wide", u"abcdefg", u"abcdefg"},
        {"menu/wide", u"abcdefgh", u"abcd..."},
        {"menu/wide", u"", u""},
        {"menu/narrow", u"ab", u"ab"},
        {"menu/narrow", u"abc", u"..."},  // not even the dots fit: nothing of the text is left
    };
    // Worked case: at 10 pixels a character, "abcdefg" is 70 wide and fits the 70 left. "abcdefgh"
    // is 80 and does not, so four letters plus three dots fill the 70. On the narrow box, "ab"
    // fills its 20 exactly.
    for (const Case& c : cases) {
        // A new box for each case, so lines from earlier cases are never searched.
        fenwix::ListBox list(&manager(), c.path);
        const int index = list.add_line(c.text);
        // GetLine returns the shortened text that is shown, while find_line looks for the text as
        // given.
        EXPECT_EQ(list.GetLine(index), c.shown) << c.path << " " << index;
        // The line as given stays, and is what find_line searches.
        EXPECT_EQ(list.find_line(c.text), index);
        // Searching for the shortened form fails only where shortening changed the text.
        if (c.shown != c.text) {
            EXPECT_EQ(list.find_line(c.shown), -1);
        }
    }
}

// Lines longer than the 70 pixels left are shortened, but the list finds them by the text as
// added. Indices follow removals, and RemoveAll and clear both empty the list.
TEST_F(ListBoxTest, FindLineFindsAShortenedLineByItsFullTextAndFollowsRemovals)
{
    UseListSkin();
    fenwix::ListBox list(&manager(), "menu/list");
    list.add_line(u"first player with a long name");
    list.add_line(u"second");
    list.add_line(u"third player with a long name");
    EXPECT_EQ(list.line_count(), 3);
    EXPECT_EQ(list.find_line(u"third player with a long name"), 2);
    EXPECT_EQ(list.find_line(u"third p"), -1);
    list.RemoveLine(0);
    EXPECT_EQ(list.find_line(u"third player with a long name"), 1);
    EXPECT_EQ(list.find_line(u"first player with a long name"), -1);
    list.RemoveAll();
    // After RemoveAll, no line is found even by a text that was present.
    EXPECT_EQ(list.find_line(u"second"), -1);
    list.add_line(u"second");
    // clear is checked on its own here, apart from RemoveAll above.
    list.clear();
    EXPECT_EQ(list.line_count(), 0);
    EXPECT_EQ(list.find_line(u"second"), -1);
}

// The bar is made only when the lines outgrow the box. Every further line reuses it, and clear
// takes it away.
TEST_F(ListBoxTest, TheScrollBarComesWithTheLineThatOverflowsAndGoesWithClear)
{
    UseListSkin();
    fenwix::ListBox list(&manager(), "menu/list");
    list.add_line(u"one");
    list.add_line(u"two");  // 2 x 16 + 8 = 40: fits in 50
    // Until the lines overflow, the list has no bar and no child widgets at all.
    EXPECT_EQ(list.mScrollbar, nullptr);
    EXPECT_TRUE(list.mWidgets.empty());

    list.add_line(u"three");  // 56
    Zest::ScrollbarWidget* bar = list.mScrollbar;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(list.HasWidget(bar));
    // The bar sits at the list's right edge, 100 - 16 = 84, and is as tall as the list.
    EXPECT_EQ(bar->mX, 100 - 16);
    EXPECT_EQ(bar->mHeight, 50);
    // The bar's maximum is the line count, and it shares the list's page size.
    EXPECT_EQ(bar->mMaxValue, 3.0);
    EXPECT_EQ(bar->mPageSize, list.mPageSize);

    list.add_line(u"four");
    // A fourth line keeps the same bar object and only raises its maximum to 4.
    EXPECT_EQ(list.mScrollbar, bar);
    EXPECT_EQ(bar->mMaxValue, 4.0);

    list.clear();
    // clear removes the bar and leaves no child widget behind.
    EXPECT_EQ(list.mScrollbar, nullptr);
    EXPECT_TRUE(list.mWidgets.empty());
    list.add_line(u"one");
    // One line fits again, so no new bar appears after clear.
    EXPECT_EQ(list.mScrollbar, nullptr);
}

// Six lines overflow the 50-pixel box. Each arrow click moves the bar's value, and the list's
// position follows, by exactly one line.
TEST_F(ListBoxTest, TheArrowButtonsMoveTheListByOneLine)
{
    UseListSkin();
    fenwix::ListBox list(&manager(), "menu/list");
    for (const char16_t* line : {u"a", u"b", u"c", u"d", u"e", u"f"})
        list.add_line(line);
    Zest::ScrollbarWidget* bar = list.mScrollbar;
    ASSERT_NE(bar, nullptr);
    // The arrows are 16 x 16 at both ends of the bar (x 84 to 99).
    const auto click = [this](int x, int y) {
        // Each click is a move, then a press and a release at the same point with button code 1.
        manager().OnMouseMove(x, y);
        manager().OnMouseDown(x, y, 1);
        manager().OnMouseUp(x, y, 1);
    };
    // Point (90, 45) lies in the down arrow, whose rows are 34 to 49 at the bottom of the 50-high
    // bar.
    click(90, 45);
    EXPECT_EQ(bar->mValue, 1.0);
    EXPECT_EQ(list.mPosition, 1.0);
    click(90, 45);
    EXPECT_EQ(list.mPosition, 2.0);
    // Point (90, 5) lies in the up arrow at the top of the bar.
    click(90, 5);
    EXPECT_EQ(list.mPosition, 1.0);
    click(90, 5);
    // From position 1, two up clicks reach 0, and the second finds nothing further to move.
    click(90, 5);  // held at the top
    EXPECT_EQ(list.mPosition, 0.0);
}

// A press with click count 1 selects the line under the cursor. A press with count 2 passes that
// line's index to the double-click handler.
TEST_F(ListBoxTest, OneClickSelectsAndTwoCallTheDoubleClickHandler)
{
    UseListSkin();
    fenwix::ListBox list(&manager(), "menu/list");
    list.add_line(u"a");
    list.add_line(u"b");
    std::vector<int> double_clicked;
    list.set_double_click_handler([&](int line) { double_clicked.push_back(line); });
    EXPECT_EQ(list.selection(), -1);

    // Line 1 lies from y 20 to 35 (4 pixels of margin, lines of 16).
    manager().OnMouseMove(10, 25);
    // The third argument is the click count: 1 here, 2 for the double click below.
    manager().OnMouseDown(10, 25, 1);
    manager().OnMouseUp(10, 25, 1);
    EXPECT_EQ(list.selection(), 1);
    EXPECT_TRUE(double_clicked.empty());

    manager().OnMouseDown(10, 25, 2);
    manager().OnMouseUp(10, 25, 2);
    EXPECT_EQ(double_clicked, std::vector<int>{1});

    // select changes the selection without any mouse event.
    list.select(0);
    EXPECT_EQ(list.selection(), 0);
}

// When the font resource is missing, construction throws this exact message and leaves no widget
// in the manager. Without any skin, building an EditBox throws too.
TEST_F(ListBoxTest, AMissingFontRaisesAndAMissingSkinToo)
{
    UseBoxSkin("<menu><list dimensions=\"100;50\"/></menu>");
    try {
        fenwix::ListBox list(&manager(), "menu/list");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Font resource not found: menu/list/font");
    }
    // The failed construction left nothing registered with the manager.
    EXPECT_TRUE(manager().mWidgets.empty());

    fenwix::destroy_skin();
    EXPECT_THROW({ fenwix::EditBox edit(&manager(), "menu/edit"); }, std::runtime_error);
}

// ---- Registries ---------------------------------------------------------------------------------

TEST_F(BoxesTest, TheFirstBoxOfEachKindHasIdOne)
{
    // A process of its own, where no box has been made yet.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style re-runs the test binary for the child process. The child starts with
    // fresh per-kind counters, whatever earlier tests have built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code. std::_Exit skips destructors and exit handlers, and
    // the code is 0 only if all three ids are 1.
    EXPECT_EXIT(
        {
            UseBoxSkin("<menu/>");
            AddFont("menu/list/font");
            AddImage("menu/slider/thumb", 4, 4, red);
            fenwix::ListBox list(&manager(), "menu/list");
            fenwix::EditBox edit(&manager(), "menu/edit");
            fenwix::Slidebar slider(&manager(), "menu/slider");
            std::_Exit(list.mId == 1 && edit.mId == 1 && slider.mId == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The style is put back so later death tests run as before.
    GTEST_FLAG_SET(death_test_style, style);
}

// Each kind numbers its boxes on its own counter, and freed numbers are not given out again. The
// listener pointers are read while the boxes live and called after they are gone, so the later
// calls go to ids with no box behind them.
TEST_F(BoxesTest, IdsCountPerKindAreNeverReusedAndCallsForGoneBoxesAreIgnored)
{
    UseBoxSkin("<menu/>");
    AddFont("menu/list/font");
    AddImage("menu/slider/thumb", 4, 4, red);

    fenwix::EditBox first(&manager(), "menu/edit");
    fenwix::ListBox list(&manager(), "menu/list");
    auto second = std::make_unique<fenwix::EditBox>(&manager(), "menu/edit");
    // The ListBox made between the two edit boxes does not move the EditBox counter.
    EXPECT_EQ(second->mId, first.mId + 1);
    Zest::EditListener* edit_listener = second->mEditListener;
    const int gone_edit = second->mId;
    // For a live box, key 37 is accepted. After the reset, the same id is refused for keys,
    // characters and text.
    EXPECT_TRUE(edit_listener->AcceptKey(gone_edit, 37));
    second.reset();
    EXPECT_FALSE(edit_listener->AcceptKey(gone_edit, 37));
    EXPECT_FALSE(edit_listener->AcceptChar(gone_edit, u'a'));
    EXPECT_FALSE(edit_listener->AcceptText(gone_edit, u"a"));
    // The first box is still served, so removing one id leaves the others in place.
    EXPECT_TRUE(edit_listener->AcceptChar(first.mId, u'a'));
    fenwix::EditBox third(&manager(), "menu/edit");
    // The third box gets first + 2, not the second box's freed id.
    EXPECT_EQ(third.mId, first.mId + 2);

    int calls = 0;
    auto gone_list = std::make_unique<fenwix::ListBox>(&manager(), "menu/list");
    gone_list->add_line(u"a");
    gone_list->set_double_click_handler([&](int) { ++calls; });
    Zest::ListListener* list_listener = gone_list->mListListener;
    const int gone_list_id = gone_list->mId;
    // Click count 2 on a live list reaches its double-click handler, which raises calls to 1.
    list_listener->OnListClicked(gone_list_id, 0, 2);
    EXPECT_EQ(calls, 1);
    gone_list.reset();
    // With the list gone, neither the click nor the highlight change reaches the handler, and
    // calls stays 1.
    list_listener->OnListClicked(gone_list_id, 0, 2);
    list_listener->OnListHiliteChanged(gone_list_id, -1, 0);
    EXPECT_EQ(calls, 1);

    auto slider = std::make_unique<fenwix::Slidebar>(&manager(), "menu/slider");
    slider->set_handler([&](int) { ++calls; });
    Zest::SliderListener* slider_listener = slider->mListener;
    const int gone_slider = slider->mId;
    slider.reset();
    // The slider's handler is not called after its box is gone.
    slider_listener->OnSliderChanged(gone_slider, 0.5);
    EXPECT_EQ(calls, 1);
}

// An edit box built on a Control joins that control's widget and takes the skin's position and
// size. It is detached when the control dies before it. A box on the manager leaves it when the
// box is destroyed.
TEST_F(BoxesTest, ABoxOnAControlLeavesItAndOutlivesItSafely)
{
    UseBoxSkin("<menu><edit position=\"3;4\" dimensions=\"50;20\"/></menu>");
    auto control = std::make_unique<fenwix::Control>();
    fenwix::EditBox edit(control.get(), "menu/edit");
    EXPECT_TRUE(control->widget()->HasWidget(&edit));
    EXPECT_EQ(edit.mX, 3);
    EXPECT_EQ(edit.mWidth, 50);
    control.reset();
    // The control died first, and the edit box's parent is now null.
    EXPECT_EQ(edit.mParent, nullptr);
    {
        fenwix::EditBox gone(&manager(), "menu/edit");
        EXPECT_TRUE(manager().HasWidget(&gone));
    }
    // The scoped edit box removed itself from the manager when it went out of scope.
    EXPECT_TRUE(manager().mWidgets.empty());
}

// ---- EditBox ------------------------------------------------------------------------------------

TEST_F(BoxesTest, ATypedCharacterCallsTheHandlerOnceOnTheNextUpdate)
{
    // A change of text, whether typed or set, calls the handler once at the next RunUpdate and not
    // during the keystroke. A width limit refuses characters that do not fit.
    UseBoxSkin("<menu><edit dimensions=\"100;20\"/></menu>");
    AddFont("menu/edit/font");
    fenwix::EditBox edit(&manager(), "menu/edit");
    int calls = 0;
    std::u16string seen;
    edit.set_handler([&] {
        ++calls;
        seen = edit.text();
    });
    edit.focus();
    EXPECT_EQ(manager().mFocusWidget, &edit);

    manager().OnKeyChar(u'\u0436');  // UTF-16 from the platform, not a code page byte
    EXPECT_EQ(edit.text(), u"\u0436");
    EXPECT_EQ(calls, 0);
    // The handler runs on the update and reads the text already changed.
    manager().RunUpdate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, u"\u0436");
    // A second update with no new change does not call the handler again.
    manager().RunUpdate();
    EXPECT_EQ(calls, 1);

    // set_text also counts as a change for the next update.
    edit.set_text(u"abc");
    manager().RunUpdate();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, u"abc");

    // The limit measures in the skin's font: 10 pixels a character.
    edit.set_text(u"");
    // 30 pixels at 10 a character holds three characters, so the fourth typed character is
    // refused.
    edit.set_max_width(30);
    for (char16_t c : std::u16string(u"wxyz"))
        manager().OnKeyChar(c);
    EXPECT_EQ(edit.text(), u"wxy");
}

// At a 30-pixel limit, a character that would overflow is refused or pushes the last one out.
// Either way the limit handler is called once. Replacing a selection or deleting stays within the
// limit and does not call it.
TEST_F(BoxesTest, ATypedCharacterThatMeetsTheWidthLimitCallsTheLimitHandler)
{
    UseBoxSkin("<menu><edit dimensions=\"100;20\"/></menu>");
    AddFont("menu/edit/font");
    fenwix::EditBox edit(&manager(), "menu/edit");
    int limits = 0;
    edit.set_limit_handler([&] { ++limits; });
    edit.focus();
    // 10 pixels a character: three fit.
    edit.set_max_width(30);
    struct Case {
        const char* what;
        std::u16string start;
        int cursor;   // after the start text is set (it is all selected then); -1 keeps the selection
        char16_t typed;
        std::u16string after;
        int limits;
    };
    // Worked case: in "abc" with the cursor at 1, typing x gives "axbc". That is 40 pixels, so the
    // last character is dropped to leave "axb", and the limit handler runs once.
    const Case cases[] = {
        {"a letter that fits", u"ab", 2, u'c', u"abc", 0},
        {"a letter past the end", u"abc", 3, u'd', u"abc", 1},
        {"a letter in the middle pushes the last out", u"abc", 1, u'x', u"axb", 1},
        {"a letter over the selection", u"abc", -1, u'x', u"x", 0},
        {"a backspace (a key, no character)", u"abc", 3, 0, u"ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        limits = 0;
        edit.set_text(c.start);
        if (c.cursor >= 0) {
            // Placing the cursor and clearing the highlight undoes the select-all that set_text
            // leaves.
            edit.mCursorPos = c.cursor;
            edit.mHilitePos = -1;
        }
        // A typed value of 0 stands for the backspace case, which is sent as key code 8 down and
        // up rather than as a character.
        if (c.typed != 0) {
            manager().OnKeyChar(c.typed);
        } else {
            manager().OnKeyDown(8);
            manager().OnKeyUp(8);
        }
        EXPECT_EQ(edit.text(), c.after);
        EXPECT_EQ(limits, c.limits);
    }
}

// The list and edit boxes read their colours from the skin elements. Where a background picture
// resource exists, the background and border colours are transparent. A box whose skin has no
// colours keeps the widget's own.
TEST_F(BoxesTest, EditAndListColoursComeOnlyWhereTheSkinHasThemAndNotUnderABackground)
{
    // Each skin element gives a distinct triple, so every GetColor index can be matched to its
    // element.
    const std::string colours = "<background color=\"1;2;3\"/><border color=\"4;5;6\"/><text color=\"7;8;9\"/>"
                                "<hilite color=\"10;11;12\"/><hilite_text color=\"13;14;15\"/>"
                                "<select color=\"16;17;18\"/><select_text color=\"19;20;21\"/>";
    UseBoxSkin("<menu><plain dimensions=\"10;10\">" + colours + "</plain><pictured dimensions=\"10;10\">" +
               colours + "</pictured><bare dimensions=\"10;10\"/></menu>");
    AddImage("menu/pictured", 10, 10, green);
    AddImage("menu/pictured/background", 10, 10, green);
    for (const char* path : {"menu/plain", "menu/pictured", "menu/bare"})
        AddFont(std::string(path) + "/font");
    const Zest::Color clear(0, 0, 0, 0);

    fenwix::EditBox plain(&manager(), "menu/plain");
    // For the edit box, index 0 is background, 1 border, 2 text, 3 hilite and 4 hilite_text.
    EXPECT_EQ(plain.GetColor(0), Zest::Color(1, 2, 3));
    EXPECT_EQ(plain.GetColor(1), Zest::Color(4, 5, 6));
    EXPECT_EQ(plain.GetColor(2), Zest::Color(7, 8, 9));
    EXPECT_EQ(plain.GetColor(3), Zest::Color(10, 11, 12));
    EXPECT_EQ(plain.GetColor(4), Zest::Color(13, 14, 15));

    fenwix::EditBox pictured(&manager(), "menu/pictured");
    // The picture under menu/pictured/background turns background and border clear, but the text
    // colour still comes from the skin.
    EXPECT_EQ(pictured.GetColor(0), clear);
    EXPECT_EQ(pictured.GetColor(1), clear);
    EXPECT_EQ(pictured.GetColor(2), Zest::Color(7, 8, 9));

    fenwix::EditBox bare(&manager(), "menu/bare");
    // No colours in the skin: background and border are clear, and text and hilite text keep the
    // edit widget's defaults.
    EXPECT_EQ(bare.GetColor(0), clear);
    EXPECT_EQ(bare.GetColor(1), clear);
    EXPECT_EQ(bare.GetColor(2), Zest::Color(0, 0, 0));       // the edit widget's own
    EXPECT_EQ(bare.GetColor(4), Zest::Color(255, 255, 255));

    fenwix::ListBox list(&manager(), "menu/plain");
    EXPECT_EQ(list.GetColor(0), Zest::Color(1, 2, 3));
    // For the list box, indices 4 and 5 read select and select_text.
    EXPECT_EQ(list.GetColor(4), Zest::Color(16, 17, 18));
    EXPECT_EQ(list.GetColor(5), Zest::Color(19, 20, 21));
    fenwix::ListBox pictured_list(&manager(), "menu/pictured");
    // The list with a background picture also turns its background clear, while keeping its hilite
    // colour.
    EXPECT_EQ(pictured_list.GetColor(0), clear);
    EXPECT_EQ(pictured_list.GetColor(3), Zest::Color(10, 11, 12));

    // The background picture shows through the transparent colours.
    plain.SetVisible(false);
    // All boxes but the pictured edit are hidden, so only its picture and clear colours lie at the
    // corners checked.
    bare.SetVisible(false);
    list.SetVisible(false);
    pictured_list.SetVisible(false);
    auto screen = DrawScreen();
    EXPECT_TRUE(Shows(Pixel(*screen, 0, 0), green));
    EXPECT_TRUE(Shows(Pixel(*screen, 9, 9), green));
}

// ---- Slidebar -----------------------------------------------------------------------------------

TEST_F(BoxesTest, TheSlidebarReportsTruncatedPercents)
{
    // The slider takes position and size from the skin. It reports its value as a whole percent,
    // truncated, both when the listener sees a change and when it is released after set_value.
    UseBoxSkin("<menu><slider position=\"5;6\" dimensions=\"100;10\"/></menu>");
    AddImage("menu/slider/thumb", 10, 10, red);
    fenwix::Slidebar slider(&manager(), "menu/slider");
    EXPECT_EQ(slider.mX, 5);
    EXPECT_EQ(slider.mWidth, 100);
    // The track image is optional, while a missing thumb throws, as AMissingThumbRaises shows.
    EXPECT_EQ(slider.mTrackImage, nullptr);  // a missing track is allowed
    std::vector<int> reported;
    // A release with no handler set does nothing.
    slider.OnMouseUpAt(0, 0);  // no handler yet: nothing
    slider.set_handler([&](int percent) { reported.push_back(percent); });

    // Worked case: 0.999 gives 99, not 100, because the percent is truncated rather than rounded.
    const struct {
        double position;
        int percent;
    } cases[] = {{0.0, 0}, {0.5, 50}, {0.999, 99}, {1.0, 100}};
    for (const auto& c : cases) {
        reported.clear();
        slider.mListener->OnSliderChanged(slider.mId, c.position);
        EXPECT_EQ(reported, std::vector<int>{c.percent}) << c.position;
    }

    // A value set as a percent, then released, reads back as that percent.
    for (int percent : {50, 57, 29, 100}) {
        // set_value takes a percent and stores percent * 0.01. The release must report the same
        // percent, which checks values such as 57 and 29 read back whole.
        reported.clear();
        slider.set_value(percent);
        EXPECT_EQ(slider.mValue, percent * 0.01);
        slider.OnMouseUpAt(0, 0);
        EXPECT_EQ(reported, std::vector<int>{percent});
    }
}

// Without a thumb image, construction throws and leaves no widget in the manager. Once the thumb
// exists, the same skin builds, and the track image is found.
TEST_F(BoxesTest, AMissingThumbRaises)
{
    UseBoxSkin("<menu><slider dimensions=\"100;10\"/></menu>");
    AddImage("menu/slider/track", 30, 10, red);
    EXPECT_THROW({ fenwix::Slidebar slider(&manager(), "menu/slider"); }, std::runtime_error);
    EXPECT_TRUE(manager().mWidgets.empty());
    AddImage("menu/slider/thumb", 10, 10, red);
    fenwix::Slidebar slider(&manager(), "menu/slider");
    EXPECT_NE(slider.mTrackImage, nullptr);
}

// ---- ScrollBar ----------------------------------------------------------------------------------

TEST_F(ListBoxTest, TheThumbFollowsHoverPressAndReleaseWithAFixedThumbSize)
{
    // The list is at (20, 10), so its bar covers x 104 to 119 on the screen. The thumb's skin
    // height of 10 fixes its size, and each of the three thumb states has its own colour.
    UseBoxSkin("<menu><list position=\"20;10\" dimensions=\"100;50\">"
               "<scrollbar dimensions=\"16;50\"><thumb dimensions=\"16;10\"/></scrollbar></list></menu>");
    AddFont("menu/list/font");
    AddImage("menu/list/scrollbar/background", 16, 50, blue);
    AddImage("menu/list/scrollbar/thumb_normal", 16, 10, red);
    AddImage("menu/list/scrollbar/thumb_active", 16, 10, green);
    AddImage("menu/list/scrollbar/thumb_selected", 16, 10, yellow);
    fenwix::ListBox list(&manager(), "menu/list");
    for (const char16_t* line : {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"})
        list.add_line(line);
    Zest::ScrollbarWidget* bar = list.mScrollbar;
    ASSERT_NE(bar, nullptr);
    // The thumb size comes from the skin, not from the ratio of page to lines.
    EXPECT_EQ(bar->GetThumbSize(), 10);
    // The bar stands at x 104 to 119 on the screen; the thumb below the up arrow, y 26 to 35.
    ASSERT_EQ(bar->GetThumbOffset(), 16);
    // Samples the middle of the thumb, at x 110 and y 30, on a fresh drawing of the screen.
    const auto thumb = [this] {
        auto screen = DrawScreen();
        return Pixel(*screen, 110, 30);
    };
    EXPECT_TRUE(Shows(thumb(), red));
    // Below the thumb, at y 40, the track shows the blue background image.
    EXPECT_TRUE(Shows(DrawScreen()->GetBits()[40 * screen_width + 110], blue));

    // Hovering the track below the thumb leaves it in its normal image.
    manager().OnMouseMove(110, 38);  // on the track below the thumb
    EXPECT_TRUE(Shows(thumb(), red));
    manager().OnMouseMove(110, 30);
    EXPECT_TRUE(Shows(thumb(), green));
    manager().OnMouseDown(110, 30, 1);
    // The pressed thumb image appears after the update that follows the press.
    manager().RunUpdate();
    EXPECT_TRUE(Shows(thumb(), yellow));
    // Released where it was pressed: the point is the bar's own once moved to it.
    manager().OnMouseUp(110, 30, 1);
    // Releasing on the thumb returns it to the active image, and leaving the list returns it to
    // normal.
    EXPECT_TRUE(Shows(thumb(), green));
    manager().OnMouseMove(150, 30);  // off the list
    EXPECT_TRUE(Shows(thumb(), red));
}

// A bar with no images of its own is drawn the framework's way. An arrow takes images only when it
// has all three states: the up arrow has all three, and the down arrow, with only normal, does not
// use it.
TEST_F(ListBoxTest, AScrollBarWithoutImagesDrawsAsTheFrameworksAndItsArrowsToo)
{
    UseListSkin();
    AddImage("menu/list/scrollbar/buttons/up/normal", 16, 16, green);
    AddImage("menu/list/scrollbar/buttons/up/active", 16, 16, green);
    AddImage("menu/list/scrollbar/buttons/up/selected", 16, 16, green);
    AddImage("menu/list/scrollbar/buttons/down/normal", 16, 16, red);  // one of three: not used
    fenwix::ListBox list(&manager(), "menu/list");
    for (const char16_t* line : {u"a", u"b", u"c", u"d"})
        list.add_line(line);
    ASSERT_NE(list.mScrollbar, nullptr);
    auto screen = DrawScreen();
    // (92, 8) lies in the up arrow at the bar's top, and (92, 42) in the down arrow at its bottom.
    EXPECT_TRUE(Shows(Pixel(*screen, 92, 8), green));
    EXPECT_FALSE(Shows(Pixel(*screen, 92, 42), red));
    // The framework's thumb is light grey.
    EXPECT_TRUE(Shows(Pixel(*screen, 92, 20), 0xFFD4D4D4u));
}

} } // namespace
