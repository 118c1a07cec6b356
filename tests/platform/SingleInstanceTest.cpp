// One instance per product: the lock, the names it lives under, and the notice a second instance
// sends the first. The second instance is a child process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "support/ChildProcess.h"
#include "support/TempFolders.h"

namespace { namespace SEEKSCAPE_UNITY_ID {

using platform::InstanceLock;

// Messages handed to record_message, in order of arrival; TearDown empties it so each test starts
// with nothing heard.
std::vector<platform::WindowMessage> g_heard;

// Window procedure for the test window: it keeps a copy of every message it is handed and answers
// 0, so a test can compare exactly what arrived.
std::int32_t record_message(platform::WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                            std::uint32_t lParam)
{
    g_heard.push_back({window, message, wParam, lParam});
    return 0;
}

class SingleInstance : public test_support::TempFolderTest {
protected:
    void TearDown() override
    {
        // The window goes and the record is emptied before the base class tears down its temporary
        // folders.
        platform::destroy_window(m_window);
        g_heard.clear();
        TempFolderTest::TearDown();
    }

    // A second instance in a child process: 10 when it finds the first and reaches it, 11 when it
    // finds the first but cannot reach it, 20 when it is the first itself, 30 when it fails.
    static int second_instance(const std::string& product)
    {
        // The lambda's return value is what second_instance hands back, so the codes come from the
        // child, and the child's lock ends when the lambda returns.
        return test_support::run_in_child([&product] {
            InstanceLock lock;
            switch (lock.acquire(product)) {
            case InstanceLock::State::AlreadyRunning: return lock.notify_first(product) ? 10 : 11;
            case InstanceLock::State::First: return 20;
            case InstanceLock::State::Failed: return 30;
            }
            return 40;
        });
    }

    platform::WindowHandle m_window = 0;
};

TEST_F(SingleInstance, ASecondInstanceFindsTheFirstAndItsNoticeReachesTheFirstsWindow)
{
    platform::WindowRequest request;
    request.invisible = true;
    m_window = platform::create_window(request, &record_message);
    // The check on g_heard below expects the notice under the message registered as the product
    // name followed by Notify.
    const std::uint32_t notify = platform::register_window_message("Hidden PicturesNotify");
    {
        InstanceLock first;
        ASSERT_EQ(first.acquire("Hidden Pictures"), InstanceLock::State::First) << first.error();
        EXPECT_TRUE(first.held());
        first.listen(m_window, notify);

        // The same product finds the lock held; another product takes a lock of its own, so locks
        // are per product, and that child sends no notice.
        EXPECT_EQ(second_instance("Hidden Pictures"), 10);
        EXPECT_EQ(second_instance("Other Product"), 20);
        // Delivers the queued notices: exactly one arrives, with both parameters 0.
        platform::pump_messages();
        EXPECT_EQ(g_heard, (std::vector<platform::WindowMessage>{{m_window, notify, 0, 0}}));

        // Not listening any more: nobody hears it.
        first.listen(0, notify);
        // notify_first still reports success because it finds the first, but nothing more is
        // recorded since the first stopped listening.
        EXPECT_EQ(second_instance("Hidden Pictures"), 10);
        platform::pump_messages();
        EXPECT_EQ(g_heard.size(), 1u);
    }
    // The first has ended: the next start is the first again.
    EXPECT_EQ(second_instance("Hidden Pictures"), 20);
}

TEST_F(SingleInstance, ALeftoverSocketOfADeadInstanceIsReplaced)
{
    // A plain file where the socket belongs stands for one left by a dead instance; acquire still
    // reports First with no error, and the child then reaches the new socket.
    write_file(InstanceLock::socket_path("Game"), "left behind");
    InstanceLock first;
    ASSERT_EQ(first.acquire("Game"), InstanceLock::State::First);
    EXPECT_EQ(first.error(), "");
    EXPECT_EQ(second_instance("Game"), 10);
}

TEST_F(SingleInstance, NamesAreSanitisedAndCarryTheUserInTheSharedTemporaryFolder)
{
    // Without XDG_RUNTIME_DIR, names in the shared folder gain a hyphen and the user id, e.g.
    // Seekscape-1000 for uid 1000.
    const std::string user = "-" + std::to_string(::getuid());
    struct Case {
        const char* product;
        bool private_runtime_folder;
        std::string base;
    };
    // Spaces, colons and slashes each become an underscore; letters, digits, dots, underscores and
    // hyphens stay; an empty name or .. falls back to seekscape.
    const Case cases[] = {
        {"Seekscape", true, "Seekscape"},
        {"My Game: Deluxe/2", true, "My_Game__Deluxe_2"},
        {"v1.2_beta-3", true, "v1.2_beta-3"},
        {"..", true, "seekscape"},
        {"", true, "seekscape"},
        {"Seekscape", false, "Seekscape" + user},
    };
    test_support::SavedEnvironment environment;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.product);
        if (test.private_runtime_folder)
            environment.set("XDG_RUNTIME_DIR", at("run"));
        else
            environment.unset("XDG_RUNTIME_DIR");
        EXPECT_EQ(InstanceLock::base_name(test.product), test.base);
        // runtime_folder is read after the variable changes, so the lock file sits in whichever
        // folder the case selects, named base name plus .lock.
        EXPECT_EQ(InstanceLock::lock_path(test.product), platform::runtime_folder() + "/" + test.base + ".lock");
    }
    environment.restore();
}

TEST_F(SingleInstance, AMissingRuntimeFolderFailsNamingTheLock)
{
    test_support::SavedEnvironment environment;
    // A runtime folder that does not exist makes acquire fail, with an error naming the full lock
    // path; notify_first then reports false.
    environment.set("XDG_RUNTIME_DIR", at("no_such_folder"));
    InstanceLock lock;
    EXPECT_EQ(lock.acquire("Game"), InstanceLock::State::Failed);
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.error().find(at("no_such_folder/Game.lock")), std::string::npos) << lock.error();
    EXPECT_FALSE(lock.notify_first("Game"));
    environment.restore();
}

} } // namespace
