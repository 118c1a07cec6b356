// The registry values in their settings file: types and bytes kept, keys as folders, unsafe keys,
// damaged and interrupted files, and the framework's own settings (volumes, mute, screen mode, the
// run-in-progress marker).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "framework/app/SettingsStore.h"
#include "framework/app/ZestAppBase.h"
#include "ProcessRandomGuard.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

namespace sfs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Zest::ZestAppBase;

// The key every test uses unless it names its own; backslashes in a key become folder separators,
// so this key's file is config/Tests/Settings/settings.xml, the path settings_file builds by
// default.
constexpr const char* kKey = "Tests\\Settings";

// An application object with only a registry key, product name and title set, plus helpers that
// send raw bytes through RegistryWrite and RegistryRead; each instance reaches the settings file
// through mRegistryKey.
class SettingsApp : public ZestAppBase {
public:
    explicit SettingsApp(const std::string& key = kKey)
    {
        // The key picks the folder of the settings file, so two instances with the same key share
        // one file.
        mRegistryKey = key;
        mProductName = "SettingsTest";
        mTitle = u"settings test";
    }
    bool ChangeDirHook(const std::string&) override { return true; }

    bool Write(const std::string& name, std::uint32_t type, const Bytes& data)
    {
        // The size is narrowed to 32 bits as RegistryWrite takes it; test data here is at most
        // 8192 bytes.
        return RegistryWrite(name, type, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    bool WriteNumber(const std::string& name, std::uint32_t number)
    {
        // A number goes out as the four little-endian bytes DwordBytes makes, under the dword
        // type.
        return Write(name, kRegDword, DwordBytes(number));
    }
    // What a fresh read finds: found, type and bytes (up to 64).
    bool Read(const std::string& name, std::uint32_t& type, Bytes& data)
    {
        // The buffer is filled with 0xEE so that bytes a read leaves unwritten show as 0xEE in the
        // result, never as zeros that could pass for stored data.
        data.assign(64, 0xEE);
        // The size goes in as the buffer's capacity, 64, and comes back as the stored value's
        // length.
        std::uint32_t size = static_cast<std::uint32_t>(data.size());
        if (!RegistryRead(name, type, data.data(), size))
            return false;
        // The result is cut to the reported length, so a 2-byte value yields 2 bytes, not 64.
        data.resize(size);
        return true;
    }

    static Bytes DwordBytes(std::uint32_t number)
    {
        // Least significant byte first: 5 gives {5, 0, 0, 0} and 0x01020304 gives {4, 3, 2, 1}.
        return {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    }
};

class Settings : public test_support::TempFolderTest {
protected:
    // Paths in the tests are built with at(), inside the temporary folders this base sets up.
    Settings() : TempFolderTest("", UserFolders::made) {}

    std::string settings_file(const std::string& folder = "Tests/Settings") const
    {
        // The folder is given with forward slashes, as the key's backslashes become on disk.
        return at("config/" + folder + "/settings.xml");
    }

    // The number stored under the name, read by a store of its own; -1 when there is none.
    static std::int64_t stored_number(const std::string& name, const std::string& key = kKey)
    {
        // A separate SettingsStore reads the file afresh, so the result shows what is on disk and
        // not what any application instance holds.
        Zest::SettingsValue value;
        if (!Zest::SettingsStore(key).Read(name, value) || value.mType != Zest::kSettingsDword ||
            value.mData.size() != 4)
            return -1;
        // The top byte is widened to 64 bits before its shift, so {0xFF, 0xFF, 0xFF, 0xFF} gives
        // 4294967295 and never collides with the -1 for "none".
        return value.mData[0] | (value.mData[1] << 8) | (value.mData[2] << 16) |
               (std::int64_t{value.mData[3]} << 24);
    }

    // Every file below the configuration folder.
    std::vector<std::string> config_files() const
    {
        std::vector<std::string> files;
        // The walk lists folders as well as files, which is why a single settings file under
        // Tests/Settings counts as four entries with its lock.
        for (const auto& entry : sfs::recursive_directory_iterator(at("config")))
            files.push_back(entry.path().string());
        return files;
    }
};

// ---- Types and bytes ---------------------------------------------------------------------------

struct StoredValue {
    const char* label;
    std::uint32_t type;
    Bytes data;
};

// Lets gtest name a failing case by its label rather than dumping the bytes.
void PrintTo(const StoredValue& value, std::ostream* out) { *out << value.label; }

class SettingsRoundTrip : public Settings, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(SettingsRoundTrip, AValueReadsBackWithItsTypeAndExactBytes)
{
    const StoredValue& stored = GetParam();
    {
        // The writer lives in its own scope, so it is gone before a second instance reads the
        // value back from the file.
        SettingsApp writer;
        ASSERT_TRUE(writer.Write("Value", stored.type, stored.data));
        // Something after it, so that the value is not simply the file's last.
        ASSERT_TRUE(writer.WriteNumber("Other", 7));
    }
    SettingsApp reader;
    std::uint32_t type = 0;
    Bytes data;
    ASSERT_TRUE(reader.Read("Value", type, data));
    EXPECT_EQ(type, stored.type);
    EXPECT_EQ(data, stored.data);
}

// The labels become test names through the lambda at the end, so each must be unique and usable in
// an identifier.
INSTANTIATE_TEST_SUITE_P(
    Types, SettingsRoundTrip,
    ::testing::Values(
        StoredValue{"Dword", Zest::kSettingsDword, {85, 0, 0, 0}},
        StoredValue{"DwordAllBits", Zest::kSettingsDword, {0xFF, 0xFF, 0xFF, 0xFF}},
        StoredValue{"TextWithZero", Zest::kSettingsString, {'1', '.', '0', 0}},
        StoredValue{"TextWithoutZero", Zest::kSettingsString, {'1', '.', '0'}},
        // Windows-1251 letters, and the characters XML would take for its own.
        StoredValue{"Cyrillic", Zest::kSettingsString, {0xCF, 0xF0, 0xE8, ' ', '&', '"', '<', '/', 0}},
        StoredValue{"TextEndingInSlash", Zest::kSettingsString, {'a', '/'}},
        StoredValue{"EmptyText", Zest::kSettingsString, {}},
        // Bytes that are no text keep their type.
        StoredValue{"TextWithInnerZero", Zest::kSettingsString, {'a', 0, 'b', '\n', 0}},
        StoredValue{"Guid", Zest::kSettingsBinary,
                    {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
        StoredValue{"ShortDword", Zest::kSettingsDword, {1, 2}},
        StoredValue{"OtherType", 7, {'a', 0, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Settings, AKeyIsAFolderAndANameBeforeItsLastBackslashANestedElement)
{
    // The key "A\B" is stored in config/A/B, and the name "Sub\Val" puts Val inside a key element
    // called Sub.
    SettingsApp app("A\\B");
    ASSERT_TRUE(app.WriteNumber("Sub\\Val", 5));
    const std::string text = read_file(settings_file("A/B"));
    const std::size_t key = text.find("<key name=\"Sub\">");
    ASSERT_NE(key, std::string::npos) << text;
    EXPECT_NE(text.find("<value name=\"Val\" type=\"REG_DWORD\" value=\"5\"/>", key), std::string::npos) << text;

    std::uint32_t type = 0;
    Bytes data;
    // Val lives under Sub, so asking for it without its key part finds nothing.
    EXPECT_FALSE(app.Read("Val", type, data));
    // Names compare as the registry compares them.
    ASSERT_TRUE(app.Read("sub\\VAL", type, data));
    EXPECT_EQ(data, SettingsApp::DwordBytes(5));
}

TEST_F(Settings, EmptyAndUnsafeKeysReadAndStoreNothing)
{
    // "A\x01" "B" is split into two literals because a hex escape takes every hex digit after it,
    // and "\x01B" would be the single byte 0x1B instead of 0x01 followed by B.
    for (const char* key : {"", "..", "A\\..\\B", "\\A", "/tmp/A", "A\\\\B", "A\\", "A\\.\\B", "A\x01" "B"}) {
        SCOPED_TRACE(std::string("key ") + key);
        SettingsApp app(key);
        EXPECT_FALSE(app.WriteNumber("Value", 1));
        std::uint32_t type = 0;
        Bytes data;
        EXPECT_FALSE(app.Read("Value", type, data));
    }
    // None of the refused keys may have made a file or folder, neither under config, nor at B
    // (where "A\..\B" would lead), nor at the absolute /tmp/A.
    EXPECT_TRUE(config_files().empty());
    EXPECT_FALSE(sfs::exists(at("B")));
    EXPECT_FALSE(sfs::exists("/tmp/A/settings.xml"));
}

TEST_F(Settings, AShortBufferGetsTheSizeAndAMachineWideReadFindsNothing)
{
    SettingsApp app;
    const Bytes guid(16, 0xAB);
    ASSERT_TRUE(app.Write("Guid", Zest::kSettingsBinary, guid));

    std::uint8_t small[4] = {1, 2, 3, 4};
    std::uint32_t size = sizeof small;
    std::uint32_t type = 0;
    // A 4-byte buffer for 16 stored bytes is refused with the needed size reported and the buffer
    // untouched.
    EXPECT_FALSE(app.RegistryRead("Guid", type, small, size));
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(small[0], 1);

    size = 0;
    // A null buffer with size 0 is a size query: it succeeds and reports 16.
    EXPECT_TRUE(app.RegistryRead("Guid", type, nullptr, size));
    EXPECT_EQ(size, 16u);

    std::uint8_t large[16] = {};
    size = sizeof large;
    // The same read against the machine-wide root fails even with a large enough buffer.
    EXPECT_FALSE(app.RegistryRead("Guid", type, large, size, ZestAppBase::RegistryRoot::LocalMachine));
}

TEST_F(Settings, EraseRemovesTheValueAndAKeyLeftEmpty)
{
    SettingsApp app;
    ASSERT_TRUE(app.WriteNumber("Keep", 1));
    ASSERT_TRUE(app.WriteNumber("Sub\\Gone", 2));
    // Erasing succeeds once; the second call finds nothing and reports false.
    EXPECT_TRUE(app.RegistryEraseValue(u"Sub\\Gone"));
    EXPECT_FALSE(app.RegistryEraseValue(u"Sub\\Gone"));

    EXPECT_EQ(stored_number("Sub\\Gone"), -1);
    EXPECT_EQ(stored_number("Keep"), 1);
    // Once Gone is erased, Sub holds nothing and no key element remains in the file.
    EXPECT_EQ(read_file(settings_file()).find("<key"), std::string::npos);
}

TEST_F(Settings, EachWriteReadsTheFileAgainAndOnlyAChangeRewritesIt)
{
    // Two instances sharing the file: neither loses what the other wrote.
    SettingsApp first;
    SettingsApp second;
    ASSERT_TRUE(first.WriteNumber("First", 1));
    // Second's write must keep First's value, and First's next write must keep Second's, so each
    // write starts from the file's current content.
    ASSERT_TRUE(second.WriteNumber("Second", 2));
    ASSERT_TRUE(first.WriteNumber("First", 3));
    EXPECT_EQ(stored_number("First"), 3);
    EXPECT_EQ(stored_number("Second"), 2);

    // A comment only a rewrite would drop.
    std::string text = read_file(settings_file());
    // The comment is placed before the root element; only a rewrite from parsed content would lose
    // it.
    text.insert(text.find("<settings>"), "<!-- kept -->\n");
    write_file(settings_file(), text);
    // Writing the value already stored (3) leaves the file byte for byte as it was, comment
    // included.
    ASSERT_TRUE(first.WriteNumber("First", 3));
    EXPECT_EQ(read_file(settings_file()), text);
    // A real change (3 to 4) rewrites the file, and the hand-added comment is gone.
    ASSERT_TRUE(first.WriteNumber("First", 4));
    EXPECT_EQ(read_file(settings_file()).find("kept"), std::string::npos);
}

TEST_F(Settings, AnInterruptedWriteLeavesTheOldFile)
{
    SettingsApp app;
    ASSERT_TRUE(app.WriteNumber("Old", 1));
    const std::string before = read_file(settings_file());

    const int code = test_support::run_in_child([] {
        // With the child's files capped at 4096 bytes, the 8192-byte value cannot be written in
        // full; the child reports 1 if Write claims success and 0 if it fails.
        if (!test_support::limit_file_size(4096))
            return test_support::child_cannot_run;
        SettingsApp child;
        return child.Write("Large", Zest::kSettingsBinary, Bytes(8192, 0x5A)) ? 1 : 0;
    });
    ASSERT_NE(code, test_support::child_cannot_run);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(settings_file()), before);
    EXPECT_EQ(stored_number("Old"), 1);
    // No temporary file is left beside it: the two folders, the file and its lock.
    EXPECT_EQ(config_files().size(), 4u);
}

// Processes writing at once, each value under a name of its own: every one is kept. The writers
// begin together at a gate, so that their read-modify-writes overlap.
TEST_F(Settings, WritersInSeveralProcessesKeepEveryValue)
{
    // 4 writers each storing 25 values give 100 names, W0_0 up to W3_24.
    constexpr int kWriters = 4;
    constexpr int kValues = 25;
    const auto name = [](int writer, int value) { return "W" + std::to_string(writer) + "_" + std::to_string(value); };
    test_support::StartGate gate;
    ASSERT_TRUE(gate.made());
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.push_back(test_support::start_child([&] {
            gate.pass();
            const Zest::SettingsStore store(kKey);
            for (int value = 0; value < kValues; ++value) {
                // Each value's number is its index, so stored_number must give back exactly the
                // index for every name.
                const Bytes bytes = SettingsApp::DwordBytes(static_cast<std::uint32_t>(value));
                if (!store.Write(name(writer, value), Zest::SettingsValue{Zest::kSettingsDword, bytes}))
                    return 1;
            }
            return 0;
        }));
    }
    gate.open();
    for (const pid_t writer : writers)
        EXPECT_EQ(test_support::wait_for_child(writer), 0);

    std::vector<std::string> lost;
    for (int writer = 0; writer < kWriters; ++writer)
        for (int value = 0; value < kValues; ++value)
            if (stored_number(name(writer, value)) != value)
                lost.push_back(name(writer, value));
    // The message after << is built only when the expectation fails, so lost.front() is reached
    // only when lost has an entry.
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << kWriters * kValues << " lost, the first " << lost.front();
}

struct DamagedFile {
    const char* label;
    const char* text;
    // Whether the good value before the damage is still read.
    bool goodValueRead;
};

void PrintTo(const DamagedFile& file, std::ostream* out) { *out << file.label; }

class SettingsDamaged : public Settings, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(SettingsDamaged, ADamagedFileIsReadAsFarAsItCanAndKeptAsideBeforeItIsReplaced)
{
    const DamagedFile& damaged = GetParam();
    // The damaged text is written straight to disk, without going through any store.
    sfs::create_directories(at("config/Tests/Settings"));
    write_file(settings_file(), damaged.text);

    // Reads alone never set the damaged file aside.
    EXPECT_EQ(stored_number("Good"), damaged.goodValueRead ? 1 : -1);
    EXPECT_EQ(stored_number("Bad"), -1);
    EXPECT_FALSE(sfs::exists(settings_file() + ".bad"));

    SettingsApp app;
    // The first write is what keeps the damaged file as settings.xml.bad with its exact text, then
    // writes what it could read plus the new value.
    ASSERT_TRUE(app.WriteNumber("New", 2));
    ASSERT_TRUE(sfs::exists(settings_file() + ".bad"));
    EXPECT_EQ(read_file(settings_file() + ".bad"), damaged.text);
    EXPECT_EQ(stored_number("New"), 2);
    EXPECT_EQ(stored_number("Good"), damaged.goodValueRead ? 1 : -1);
}

// A bad value inside a well-formed file (bad number, odd-length hex, a reference to a character
// outside Windows-1251) costs only that value; a file that cannot be parsed as a whole loses Good
// as well.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsDamaged,
    ::testing::Values(
        DamagedFile{"BadNumber",
                    "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/>"
                    "<value name=\"Bad\" type=\"REG_DWORD\" value=\"x1\"/></settings>",
                    true},
        DamagedFile{"OddHex",
                    "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/>"
                    "<value name=\"Bad\" type=\"REG_BINARY\" hex=\"abc\"/></settings>",
                    true},
        DamagedFile{"Truncated", "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/><value name=", false},
        DamagedFile{"Mismatched", "<settings><key name=\"K\"><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/></settings>",
                    false},
        DamagedFile{"UnknownElement", "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/><x/></settings>",
                    false},
        DamagedFile{"NoRoot", "", false},
        // The file is UTF-8: Windows-1251 bytes in it are an error at their line, not other letters.
        DamagedFile{"Windows1251Bytes",
                    "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/>\n"
                    "<value name=\"Bad\" type=\"REG_SZ\" zero=\"no\" text=\"\xCF\xF0\xE8\"/></settings>",
                    false},
        // A character reference outside Windows-1251 is that character: the value is refused as
        // one with the character written out would be.
        DamagedFile{"ReferenceOutsideWindows1251",
                    "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/>\n"
                    "<value name=\"Bad\" type=\"REG_SZ\" zero=\"no\" text=\"&#x4E2D;\"/></settings>",
                    true},
        // One that names no character is an error of the file at its line.
        DamagedFile{"ReferenceToNoCharacter",
                    "<settings><value name=\"Good\" type=\"REG_DWORD\" value=\"1\"/>\n"
                    "<value name=\"Bad\" type=\"REG_SZ\" zero=\"no\" text=\"&#xD800;\"/></settings>",
                    false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Settings, AHandEditedFileWithoutTheByteOrderMarkIsReadAsUtf8)
{
    // The folder must exist before write_file can put the settings file into it.
    sfs::create_directories(at("config/Tests/Settings"));
    // As an editor may leave it: no mark, no declaration, CR LF line ends, a comment, attributes in
    // another order, an entity, a value element with an end tag of its own.
    write_file(settings_file(), "<settings>\r\n"
                                "  <!-- \u0418\u0433\u0440\u043E\u043A -->\r\n"
                                "  <value text=\"\u041F\u0440\u0438\u0432\u0435\u0442 &amp; \u043F\u043E\u043A\u0430\" "
                                "zero=\"yes\" type=\"REG_SZ\" name=\"\u0418\u0433\u0440\u043E\u043A\"/>\r\n"
                                "  <key name=\"\u041A\u043B\u044E\u0447\">\r\n"
                                "    <value name=\"N\" type=\"REG_DWORD\" value=\"42\"></value>\r\n"
                                "  </key>\r\n"
                                "</settings>\r\n");
    // "Игрок", "Привет & пока" and "Ключ" in Windows-1251.
    const std::string player = "\xC8\xE3\xF0\xEE\xEA";
    // zero="yes" adds the terminating 0 to the stored bytes, and &amp; becomes a single '&'.
    const Bytes greeting = {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, ' ', '&', ' ', 0xEF, 0xEE, 0xEA, 0xE0, 0};
    const std::string key = "\xCA\xEB\xFE\xF7";

    SettingsApp app;
    std::uint32_t type = 0;
    Bytes data;
    ASSERT_TRUE(app.Read(player, type, data));
    EXPECT_EQ(type, Zest::kSettingsString);
    EXPECT_EQ(data, greeting);
    // The nested value is read with its key name and a backslash in front, just as it was written.
    EXPECT_EQ(stored_number(key + "\\N"), 42);

    // A write keeps what was there, and the file gets its mark back.
    ASSERT_TRUE(app.WriteNumber("New", 1));
    // The whole file was read, so the write replaces it without setting it aside as .bad.
    EXPECT_FALSE(sfs::exists(settings_file() + ".bad"));
    // EF BB BF is the UTF-8 byte order mark, which the rewritten file begins with.
    EXPECT_EQ(read_file(settings_file()).substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_TRUE(app.Read(player, type, data));
    EXPECT_EQ(data, greeting);
    EXPECT_EQ(stored_number(key + "\\N"), 42);
}

// &#71; is 'G', so the stored name is "Greeting"; zero="no" means no terminating 0 is stored.
TEST_F(Settings, CharacterReferencesInAHandEditedValueReadAsTheirLetters)
{
    sfs::create_directories(at("config/Tests/Settings"));
    // "Привет" with its first letters as decimal and hexadecimal references, the rest written out.
    write_file(settings_file(), "<settings>\n"
                                "  <value name=\"&#71;reeting\" type=\"REG_SZ\" zero=\"no\" "
                                "text=\"&#1055;&#x440;\u0438\u0432\u0435\u0442\"/>\n"
                                "</settings>\n");
    SettingsApp app;
    std::uint32_t type = 0;
    Bytes data;
    ASSERT_TRUE(app.Read("Greeting", type, data));
    EXPECT_EQ(type, Zest::kSettingsString);
    EXPECT_EQ(data, (Bytes{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}));
    // Read whole: a write replaces the file without keeping it aside, and the value stays.
    ASSERT_TRUE(app.WriteNumber("New", 1));
    EXPECT_FALSE(sfs::exists(settings_file() + ".bad"));
    ASSERT_TRUE(app.Read("Greeting", type, data));
    EXPECT_EQ(data, (Bytes{0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}));
}

TEST_F(Settings, APlayedRunAfterItsCloseLeavesTheStoreAlone)
{
    SettingsApp app;
    // With both flags set, a write reports success while nothing reaches the store: no value is
    // read back and no file is made.
    app.mPlayingDemo = true;
    app.mManualShutdown = true;
    EXPECT_TRUE(app.WriteNumber("Value", 1));
    std::uint32_t type = 0;
    Bytes data;
    EXPECT_FALSE(app.Read("Value", type, data));
    EXPECT_FALSE(sfs::exists(settings_file()));
}

// ---- The framework's settings --------------------------------------------------------------------

TEST_F(Settings, AVolumeIsKeptInWholeHundredths)
{
    {
        SettingsApp app;
        app.mMusicVolume = 0.857;
        app.mSfxVolume = 0.5;
        // The writer is closed before the file is read back, so the stored numbers are what
        // WriteSettings left.
        app.WriteSettings();
    }
    // 0.857 is stored as 85, not 86: the hundredths are cut, not rounded, and read back as 0.85.
    EXPECT_EQ(stored_number("MusicVolume"), 85);
    EXPECT_EQ(stored_number("SfxVolume"), 50);

    SettingsApp app;
    app.ReadSettings();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.5);
}

TEST_F(Settings, EveryScreenModeButZeroIsFullScreen)
{
    for (std::uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        SettingsApp app;
        ASSERT_TRUE(app.WriteNumber("ScreenMode", mode));
        app.ReadSettings();
        // Only mode 0 asks for a window; 1 and 2 both mean full screen.
        EXPECT_EQ(app.mWantWindowed, mode == 0);
    }
}

TEST_F(Settings, ReadSettingsAppliesTheStoredNumbersAndIgnoresOtherTypes)
{
    {
        SettingsApp writer;
        // -1 stored as a dword is the bytes FF FF FF FF, which ReadSettings turns back into -1 for
        // mPreferredX.
        writer.WriteNumber("PreferredX", static_cast<std::uint32_t>(-1));
        writer.WriteNumber("PreferredY", 40);
        writer.WriteNumber("WaitForVSync", 1);
        writer.WriteNumber("Muted", 1);
        writer.Write("SfxVolume", Zest::kSettingsString, {'5', '0'});
    }
    SettingsApp app;
    // Set to 10 beforehand so that -1 afterwards proves the stored value was applied.
    app.mPreferredX = 10;
    app.ReadSettings();
    EXPECT_TRUE(app.mSettingsRead);
    EXPECT_EQ(app.mPreferredX, -1);
    EXPECT_EQ(app.mPreferredY, 40);
    EXPECT_TRUE(app.mWindowedVSync);
    EXPECT_TRUE(app.IsMuted());
    // The text "50" under SfxVolume is skipped for its type, so the volume stays at 0.85, the
    // value the fresh instance holds.
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
}

TEST_F(Settings, TheRegistryKeyTextOfTheStringTableChoosesTheFile)
{
    SettingsApp app;
    // The string table's RegistryKey entry replaces the key during ReadSettings, and the file
    // ReadSettings writes goes to Other/Place instead of the default folder.
    app.SetString("RegistryKey", u"Other\\Place");
    app.ReadSettings();
    EXPECT_EQ(app.mRegistryKey, "Other\\Place");
    EXPECT_TRUE(sfs::exists(settings_file("Other/Place")));
    EXPECT_FALSE(sfs::exists(settings_file()));
}

TEST_F(Settings, OnlyTheUsersOwnMutesAreKept)
{
    SettingsApp app;
    // Two Mute(false) calls are later matched by two Unmute(false) calls; the single Mute(true) is
    // never undone.
    app.Mute(false);
    app.Mute(false);
    app.Mute(true);
    app.WriteSettings();
    // A call with false is still in force, so the store records the user's mute as 1.
    EXPECT_EQ(stored_number("Muted"), 1);

    app.Unmute(false);
    app.Unmute(false);
    app.WriteSettings();
    // The automatic mute is still in force, but it is not the user's.
    EXPECT_TRUE(app.IsMuted());
    EXPECT_EQ(stored_number("Muted"), 0);
}

TEST_F(Settings, ARunIsMarkedInProgressUntilItsCleanEnd)
{
    enum End { Clean, Killed };
    for (End end : {Clean, Killed}) {
        SCOPED_TRACE(end == Clean ? "clean end" : "killed");
        // Both runs share one temporary folder, so the killed run starts with the 0 the clean run
        // left and sets the marker back to 1.
        const int code = test_support::run_in_child([end] {
            SettingsApp app;
            app.Init();
            // The child checks the marker through its own store right after Init; a return of 2
            // means Init did not set it.
            if (stored_number("InProgress") != 1)
                return 2;
            if (end == Killed)
                std::raise(SIGKILL);
            app.Shutdown();
            return 0;
        });
        // -1 is what run_in_child gives for a child ended by a signal, here SIGKILL before
        // Shutdown could clear the marker.
        EXPECT_EQ(code, end == Clean ? 0 : -1);
        EXPECT_EQ(stored_number("InProgress"), end == Clean ? 0 : 1);
    }
}

TEST_F(Settings, AScreensaverDoesNotMarkTheRun)
{
    SettingsApp app;
    app.mIsScreensaver = true;
    app.ReadSettings();
    // -1 means no InProgress value was stored at all.
    EXPECT_EQ(stored_number("InProgress"), -1);
}

} } // namespace
