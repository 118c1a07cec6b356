/*
 * Checks that a PropertyWindow loads the property window library only on its first show, from a
 * set path or from beside the program. On that load it hands the library the common and language
 * managers once. It forwards show and hide only while the library reports itself inited. When a
 * window that loaded the library is destroyed, it clears the managers in the library. The fixture
 * opens the same library itself and reads and resets its exported counters and fields by symbol
 * name, so the counters it zeroes are the ones the windows' calls bump.
 */
#include "fenwix/PropertyWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/PropertyManager.h"
#include "platform/DynamicLibrary.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::fenwix::PropertyWindow;
using velko::fenwix::FenwixPropertyManager;
using velko::properties::PropertyManager;

// The test library, opened a second time so that its recorded calls outlive each window; its
// counters start from zero for every test. The program lives in a temporary folder.
class PropertyWindowTest : public test_support::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::string error;
        // A null handle fails SetUp with the loader's error text, so the test body never runs
        // against a missing library.
        m_library = platform::load_library(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY, error);
        ASSERT_NE(m_library, nullptr) << error;
        // The counters are globals of the shared library and keep their values across tests while
        // it stays loaded. Each test therefore starts them from zero and makes the library answer
        // inited again.
        for (const char* name : {"show_calls", "hide_calls", "common_calls", "language_calls"})
            value<int>(name) = 0;
        value<bool>("inited") = true;
    }
    void TearDown() override
    {
        // Drops the fixture's own reference to the library before the temporary folder is removed.
        platform::unload_library(m_library);
        TempFolderTest::TearDown();
    }

    // Reads an exported variable by name as a reference, so tests can both read and write it, and
    // throws when the symbol is missing. T must match the variable's declared type, since the
    // symbol is cast without a check.
    template <class T>
    T& value(const char* name)
    {
        void* symbol = platform::library_symbol(m_library, name);
        if (symbol == nullptr)
            throw std::runtime_error(std::string("no ") + name + " in the test library");
        return *static_cast<T*>(symbol);
    }
    int calls(const char* name) { return value<int>(name); }

    platform::LibraryHandle m_library = nullptr;
    // Only their addresses matter: the tests check that these exact objects reach the library, and
    // later that null replaces them.
    FenwixPropertyManager m_common;
    FenwixPropertyManager m_language;
};

TEST_F(PropertyWindowTest, LoadsOnTheFirstShowHandsOverTheManagersAndShowsAndHides)
{
    PropertyWindow window;
    // Setting the path and managers touches nothing in the library yet; is_loaded stays false
    // until the first show.
    window.set_library_path(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY);
    window.set_common_manager(&m_common);
    window.set_language_manager(&m_language, "ru");
    EXPECT_FALSE(window.is_loaded());

    window.show();
    EXPECT_TRUE(window.is_loaded());
    EXPECT_TRUE(window.is_shown());
    EXPECT_EQ(calls("show_calls"), 1);
    EXPECT_EQ(calls("common_calls"), 1);
    EXPECT_EQ(value<PropertyManager*>("common_manager"), &m_common);
    EXPECT_EQ(value<PropertyManager*>("language_manager"), &m_language);
    EXPECT_STREQ(&value<char>("language_code"), "ru");

    // Loaded once: the managers are not handed over again.
    window.set_common_manager(nullptr);
    // The null manager set just before stays with the window: after the load, hide and show pass
    // straight through, so common_calls stays 1 and the library still holds m_common.
    window.hide();
    window.show();
    EXPECT_EQ(calls("common_calls"), 1);
    EXPECT_EQ(calls("hide_calls"), 1);
    EXPECT_EQ(calls("show_calls"), 2);
    EXPECT_EQ(value<PropertyManager*>("common_manager"), &m_common);
}

TEST_F(PropertyWindowTest, ALibraryNotInitedKeepsTheState)
{
    PropertyWindow window;
    window.set_library_path(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY);
    window.show();
    // Flipped after the load, so the hide finds the library not inited and is dropped, leaving the
    // window shown.
    value<bool>("inited") = false;
    window.hide();
    EXPECT_TRUE(window.is_shown());
    EXPECT_EQ(calls("hide_calls"), 0);

    // The flag is still false when this window loads, so its show is not forwarded and show_calls
    // stays at the first window's 1.
    PropertyWindow second;
    second.set_library_path(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY);
    second.show();
    EXPECT_FALSE(second.is_shown());
    EXPECT_EQ(calls("show_calls"), 1);
}

TEST_F(PropertyWindowTest, DestroyingTellsTheLibraryToLetGoOfTheManagers)
{
    {
        PropertyWindow window;
        window.set_library_path(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY);
        window.set_common_manager(&m_common);
        window.set_language_manager(&m_language, "en");
        window.show();
    }
    // Leaving the scope ran the destructor, which called both setters once more with null and an
    // empty language code, hence two calls each.
    EXPECT_EQ(calls("common_calls"), 2);
    EXPECT_EQ(calls("language_calls"), 2);
    EXPECT_EQ(value<PropertyManager*>("common_manager"), nullptr);
    EXPECT_EQ(value<PropertyManager*>("language_manager"), nullptr);
    EXPECT_STREQ(&value<char>("language_code"), "");

    // Never shown, never loaded: nothing to tell.
    { PropertyWindow unused; }
    // A window that never loaded the library makes no call when destroyed.
    EXPECT_EQ(calls("common_calls"), 2);
}

TEST_F(PropertyWindowTest, WithoutTheLibraryShowAndHideDoNothingAndTheLoadIsNotRetried)
{
    PropertyWindow window;
    // No path is set and nothing lies beside the program yet, so this single load attempt fails.
    window.show();
    EXPECT_FALSE(window.is_loaded());
    EXPECT_FALSE(window.is_shown());

    // The library turning up beside the program later is not picked up: one attempt only.
    std::filesystem::create_symlink(SEEKSCAPE_PROPERTY_WND_TEST_LIBRARY, at("prog/libproperty_wnd.so"));
    // The failed attempt is remembered, so this window does not look again even with the link now
    // in place.
    window.show();
    window.hide();
    EXPECT_FALSE(window.is_loaded());
    EXPECT_EQ(calls("show_calls"), 0);

    // A new window finds it there.
    PropertyWindow found;
    // A fresh window makes its own attempt and finds the library through the link beside the
    // program, with no path set.
    found.show();
    EXPECT_TRUE(found.is_shown());
    EXPECT_EQ(calls("show_calls"), 1);
}

} } // namespace
