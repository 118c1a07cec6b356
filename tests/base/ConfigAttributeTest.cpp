/*
 * Checks how ConfigAttribute turns its text into bool, 32-bit signed and unsigned integers and
 * float, how it writes such values back as text, and that a config value declared in the wrapper's
 * library registers with the application store. The conversion test is table-driven: each row
 * names a text, a target type letter and either the value to expect or the std::domain_error
 * message to expect. The fixture resets the application store after each test, so tests that load
 * values into it leave nothing behind. The writing test runs without the fixture.
 */
#include "base/ConfigAttribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/ConfigStore.h"
#include "base/FreshLogTest.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using velko::fenwix::ConfigAttribute;

// Failures are reported to the log before they are thrown, so these tests keep their own folders.
class ConfigAttributeTest : public test_support::FreshLogTest {
protected:
    // The application store as a fresh process has it, for the tests after this one.
    void TearDown() override
    {
        // Runs before the base TearDown; the registration test below clears the global application
        // store and loads values into it, and both would otherwise carry over into later tests.
        velko::app_config().reset_for_tests();
        FreshLogTest::TearDown();
    }
};

// The message of the domain error, or "" when the conversion gave a value.
template <class T>
std::string conversion_failure(const std::string& text, T& value)
{
    try {
        // The cast throws before the assignment happens, so on failure value keeps whatever the
        // caller seeded it with.
        value = static_cast<T>(ConfigAttribute(text));
        return "";
    } catch (const std::domain_error& e) {
        return e.what();
    }
}

// Only a text that converts as a whole gives a value: no surrounding blanks, no trailing
// characters, no values outside the type's range, bools only as lowercase "true"/"false" or a
// single "0"/"1", integers only in decimal with an optional sign, and floats without inf, nan or
// hex forms. For example, "1e39" fails because it exceeds the largest float, about 3.4e38.
TEST_F(ConfigAttributeTest, ReadsOnlyTextsThatConvertWhole)
{
    using Expected = std::variant<bool, std::int32_t, std::uint32_t, float, const char*>;
    struct Case {
        const char* text;
        char type;  // b, i, u, f
        Expected expected;  // a value, or the failure message
    };
    // The messages are compared exactly, including the different capitalisation of "Int"/"UInt"
    // and "bool"/"float".
    const char* const no_bool = "Cannot convert value to bool";
    const char* const no_int = "Cannot convert value to Int";
    const char* const no_uint = "Cannot convert value to UInt";
    const char* const no_float = "Cannot convert value to float";
    // The lowest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int.
    const Case cases[] = {
        {"true", 'b', true},
        {"1", 'b', true},
        {"false", 'b', false},
        {"0", 'b', false},
        {"TRUE", 'b', no_bool},
        {"True", 'b', no_bool},
        {"yes", 'b', no_bool},
        {"", 'b', no_bool},
        {" 1", 'b', no_bool},
        {"01", 'b', no_bool},

        {"42", 'i', std::int32_t{42}},
        {"-42", 'i', std::int32_t{-42}},
        {"+7", 'i', std::int32_t{7}},
        {"2147483647", 'i', std::int32_t{2147483647}},
        {"-2147483648", 'i', std::int32_t{-2147483647 - 1}},
        {" 42", 'i', no_int},
        {"42 ", 'i', no_int},
        {"4x", 'i', no_int},
        {"", 'i', no_int},
        {"-", 'i', no_int},
        {"+-4", 'i', no_int},
        {"4.0", 'i', no_int},
        {"0x10", 'i', no_int},
        {"2147483648", 'i', no_int},

        {"42", 'u', std::uint32_t{42}},
        {"4294967295", 'u', std::uint32_t{4294967295u}},
        {"+3", 'u', std::uint32_t{3}},
        {"-1", 'u', no_uint},  // not wrapped round to a huge count
        {"4294967296", 'u', no_uint},
        {" 1", 'u', no_uint},
        {"", 'u', no_uint},

        {"0.032", 'f', 0.032f},
        {"1", 'f', 1.0f},
        {"-2.5", 'f', -2.5f},
        {".5", 'f', 0.5f},
        {"5.", 'f', 5.0f},
        {"1e3", 'f', 1000.0f},
        {"+0.25", 'f', 0.25f},
        {"", 'f', no_float},
        {" 1", 'f', no_float},
        {"1 ", 'f', no_float},
        {"1,5", 'f', no_float},
        {"inf", 'f', no_float},
        {"nan", 'f', no_float},
        {"0x1p3", 'f', no_float},
        {"1e39", 'f', no_float},
        {".", 'f', no_float},
    };
    // Each row is converted to the type its letter names; every letter other than b, i or u is
    // treated as float.
    for (const Case& c : cases) {
        std::string failure;
        Expected got;
        switch (c.type) {
        case 'b': { bool v = false; failure = conversion_failure(c.text, v); got = v; break; }
        case 'i': { std::int32_t v = 0; failure = conversion_failure(c.text, v); got = v; break; }
        case 'u': { std::uint32_t v = 0; failure = conversion_failure(c.text, v); got = v; break; }
        default: { float v = 0; failure = conversion_failure(c.text, v); got = v; break; }
        }
        // A row whose expectation holds a const char* is a failure row; only its message is
        // checked, and the seeded value is ignored.
        if (const auto* message = std::get_if<const char*>(&c.expected))
            EXPECT_EQ(failure, *message) << c.type << " '" << c.text << "'";
        else {
            EXPECT_EQ(failure, "") << c.type << " '" << c.text << "'";
            // Variants compare their alternative as well as the value, so the result must have the
            // row's exact type: an int32 42 would not equal a uint32 42.
            EXPECT_EQ(got, c.expected) << c.type << " '" << c.text << "'";
        }
    }
}

TEST_F(ConfigAttributeTest, AFailedConversionLeavesTheText)
{
    const ConfigAttribute attribute("4x");
    // The double cast throws away the converted value; only the exception matters here.
    EXPECT_THROW(static_cast<void>(static_cast<int>(attribute)), std::domain_error);
    // A failed conversion must not change or clear the stored text, whichever accessor reads it.
    EXPECT_EQ(attribute.text(), "4x");
    EXPECT_STREQ(attribute.c_str(), "4x");
}

// Numbers are written like printf's %g with 7 significant digits. 1234567 has 7 digits and stays
// plain. 12345678 needs 8 digits, so it is rounded and written with an exponent. 0.00001 has an
// exponent below -4, so it gets the exponent form "1e-05".
TEST(ConfigAttributeWriting, StoresBoolsAsWordsAndNumbersInShortestGeneralForm)
{
    struct Case {
        // Each row's assignment is wrapped in a callable so that bool, int32, uint32 and float
        // assignments can share one table.
        std::function<void(ConfigAttribute&)> assign;
        const char* text;
    };
    const Case cases[] = {
        {[](ConfigAttribute& a) { a.assign_bool(true); }, "true"},
        {[](ConfigAttribute& a) { a.assign_bool(false); }, "false"},
        {[](ConfigAttribute& a) { a = std::int32_t{-42}; }, "-42"},
        {[](ConfigAttribute& a) { a = std::int32_t{-2147483647 - 1}; }, "-2147483648"},
        {[](ConfigAttribute& a) { a = std::uint32_t{4294967295u}; }, "4294967295"},
        {[](ConfigAttribute& a) { a = 0.25f; }, "0.25"},
        {[](ConfigAttribute& a) { a = 1.0f; }, "1"},
        {[](ConfigAttribute& a) { a = 0.032f; }, "0.032"},
        {[](ConfigAttribute& a) { a = 100.0f; }, "100"},
        {[](ConfigAttribute& a) { a = -0.5f; }, "-0.5"},
        {[](ConfigAttribute& a) { a = 1.0f / 3.0f; }, "0.3333333"},  // 7 significant digits
        {[](ConfigAttribute& a) { a = 1234567.0f; }, "1234567"},
        {[](ConfigAttribute& a) { a = 12345678.0f; }, "1.234568e+07"},
        {[](ConfigAttribute& a) { a = 0.00001f; }, "1e-05"},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty text shows that every assignment replaces the old text rather
        // than adding to it.
        ConfigAttribute attribute("before");
        c.assign(attribute);
        EXPECT_EQ(attribute.text(), c.text);
    }
}

// The value is declared in a file of the wrapper's library that nothing else refers to; linked
// whole, the library keeps that file and its registration.
TEST_F(ConfigAttributeTest, TheWrappersConfigValueRegistersWithTheApplicationStore)
{
    velko::ConfigStore& app = velko::app_config();
    // Clearing first means the key can only come back through load_values writing the registered
    // default.
    app.clear();
    ASSERT_FALSE(app.exists("campaign_screen/@draw_level_dynamic_shine"));
    // load_values reports true here because it had to write at least one missing default into the
    // cleared store.
    EXPECT_TRUE(app.load_values());
    EXPECT_EQ(app.get("campaign_screen/@draw_level_dynamic_shine"), "false");
}

} } // namespace
