#include "Source/Platform/ProcessExplorer.h"
#include "Source/Platform/ProcessTable.h"
#include "common/files/ScratchFolder.h"
#include "common/sim/ChildProcess.h"
#include "common/wait/Eventually.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace Util {
namespace {

// A program that stays alive until it is stopped, under a chosen command name.
class NamedProcess {
public:
    NamedProcess(const corvane::test::ScratchFolder& folder, const std::string& name) {
        path = folder / name;
        std::filesystem::copy_file("/bin/sleep", path);
        pid = corvane::test::ChildProcess::spawn({path, "60"}, -1, -1);
        // spawn returns after the fork: wait until the child runs the program (no event tells).
        corvane::test::Eventually([&] { return ProcessTable::ExecutablePath(pid) == path; });
    }
    ~NamedProcess() { Stop(); }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    std::string path;
    pid_t pid = -1;
};

// Test windows on the display, made the way applications make them.
class WindowMaker {
public:
    explicit WindowMaker(const std::string& display) {
        connection = xcb_connect(display.c_str(), nullptr);
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    ~WindowMaker() { xcb_disconnect(connection); }

    struct Options {
        std::string title;
        int64_t pid = 0;
        int16_t x = 0, y = 0;
        uint16_t width = 100, height = 100;
        bool overrideRedirect = false;
        const char* type = nullptr;
    };

    uint32_t Make(const Options& options) {
        const uint32_t window = xcb_generate_id(connection);
        const uint32_t values[] = {options.overrideRedirect ? 1u : 0u};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, options.x, options.y, options.width,
                          options.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        if (!options.title.empty()) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8,
                                static_cast<uint32_t>(options.title.size()), options.title.data());
        }
        if (options.pid != 0) {
            const uint32_t pid = static_cast<uint32_t>(options.pid);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
        }
        if (options.type != nullptr) {
            const uint32_t type = Atom(options.type);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                                1, &type);
        }
        xcb_map_window(connection, window);
        Sync();
        return window;
    }

    void Destroy(uint32_t window) {
        xcb_destroy_window(connection, window);
        Sync();
    }

    void SetActive(uint32_t window) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, Atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW,
                            32, 1, &window);
        Sync();
    }

private:
    uint32_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const uint32_t atom = reply->atom;
        std::free(reply);
        return atom;
    }
    void Sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
};

class ProcessExplorerX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.start()) << display.serverOutput();
        setenv("DISPLAY", display.name().c_str(), 1);
        windows = std::make_unique<WindowMaker>(display.name());
    }
    void TearDown() override {
        windows.reset();
        unsetenv("DISPLAY");
    }

    std::vector<Process> AppList() {
        std::vector<Process> list{Process{}};  // the listing clears what was there
        std::future<void> done;
        explorer.GetAppListAsync(done, &list);
        done.wait();
        return list;
    }

    corvane::test::XvfbDisplay display;
    corvane::test::ScratchFolder folder;
    std::unique_ptr<WindowMaker> windows;
    ProcessExplorer explorer;
};

TEST_F(ProcessExplorerX11, AppListHasEveryTitledNormalWindowWithItsProcess) {
    NamedProcess java(folder, "java");
    NamedProcess game(folder, "corvane-game");
    NamedProcess gone(folder, "gone");
    const int64_t gonePid = gone.pid;
    gone.Stop();

    const uint32_t gameWindow = windows->Make({.title = "Game 1.0", .pid = game.pid});
    const uint32_t javaWindow = windows->Make({.title = "Block World", .pid = java.pid});
    const uint32_t orphanWindow = windows->Make({.title = "Orphan", .pid = gonePid});
    windows->Make({.title = "", .pid = game.pid});                                       // untitled
    windows->Make({.title = "Popup", .pid = game.pid, .overrideRedirect = true});        // menu or tooltip
    windows->Make({.title = "Panel", .pid = game.pid, .type = "_NET_WM_WINDOW_TYPE_DOCK"});

    const std::vector<Process> list = AppList();
    const std::vector<Process> expected = {
        {static_cast<int32_t>(gameWindow), 0, 0, game.pid, L"corvane-game", L"Game 1.0",
         std::wstring(game.path.begin(), game.path.end()), L""},
        {static_cast<int32_t>(javaWindow), 0, 0, java.pid, L"Block World", L"Block World",
         std::wstring(java.path.begin(), java.path.end()), std::wstring(java.path.begin(), java.path.end())},
        {static_cast<int32_t>(orphanWindow), 0, 0, gonePid, L"", L"Orphan", L"", L""},
    };
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].windowId, expected[i].windowId);
        EXPECT_EQ(list[i].pid, expected[i].pid);
        EXPECT_EQ(list[i].name, expected[i].name);
        EXPECT_EQ(list[i].title, expected[i].title);
        EXPECT_EQ(list[i].path, expected[i].path);
        EXPECT_EQ(list[i].runtimePath, expected[i].runtimePath);
    }
}

TEST_F(ProcessExplorerX11, WindowRectAndAliveFollowTheWindow) {
    const uint32_t window = windows->Make({.title = "Rect", .pid = getpid(), .x = 10, .y = 20, .width = 100, .height = 50});
    Process process;
    process.windowId = static_cast<int32_t>(window);
    EXPECT_EQ(explorer.GetWindowRect(process), (TRect<int32_t>{10, 20, 110, 70}));
    EXPECT_TRUE(explorer.IsAlive(process));

    windows->Destroy(window);
    EXPECT_EQ(explorer.GetWindowRect(process), (TRect<int32_t>{}));
    EXPECT_FALSE(explorer.IsAlive(process));
    EXPECT_EQ(explorer.GetWindowRect(Process{}), (TRect<int32_t>{}));
}

TEST_F(ProcessExplorerX11, FrontmostAppIsTheActiveWindow) {
    Process frontmost;
    frontmost.name = L"stale";
    explorer.GetFrontmostApp(frontmost);
    EXPECT_EQ(frontmost, Process{});  // nothing active

    NamedProcess game(folder, "hl2_linux");
    const uint32_t window = windows->Make({.title = "Half Game", .pid = game.pid});
    windows->SetActive(window);
    explorer.GetFrontmostApp(frontmost);
    EXPECT_EQ(frontmost.windowId, static_cast<int32_t>(window));
    EXPECT_EQ(frontmost.pid, game.pid);
    EXPECT_EQ(frontmost.name, L"Half Game");  // the engine's process is named by its window
    EXPECT_EQ(frontmost.title, L"Half Game");
    EXPECT_EQ(frontmost.path, std::wstring(game.path.begin(), game.path.end()));
    EXPECT_EQ(frontmost.runtimePath, L"");
}

TEST_F(ProcessExplorerX11, AppByBundleIdFindsTheProgramAndItsWindow) {
    NamedProcess game(folder, "corvane-bundle-game");
    const uint32_t window = windows->Make({.title = "Bundle Game", .pid = game.pid});

    Process found;
    ASSERT_TRUE(explorer.GetAppByBundleId("corvane-bundle-game", found));
    EXPECT_EQ(found.pid, game.pid);
    EXPECT_EQ(found.name, L"corvane-bundle-");  // the kernel keeps 15 bytes of the command name
    EXPECT_EQ(found.path, std::wstring(game.path.begin(), game.path.end()));
    EXPECT_EQ(found.title, L"Bundle Game");
    EXPECT_EQ(found.windowId, static_cast<int32_t>(window));

    Process untouched;
    untouched.name = L"kept";
    EXPECT_FALSE(explorer.GetAppByBundleId("corvane-not-running", untouched));
    EXPECT_EQ(untouched.name, L"kept");
}

TEST(ProcessExplorer, ProcessListHasParentGroupAndCommandName) {
    corvane::test::ScratchFolder folder;
    NamedProcess child(folder, "corvane-child");
    ProcessExplorer explorer;
    std::vector<Process> list;
    std::future<void> done;
    explorer.GetProcessListAsync(done, &list);
    done.wait();

    const auto found = std::find_if(list.begin(), list.end(), [&](const Process& p) { return p.pid == child.pid; });
    ASSERT_NE(found, list.end());
    EXPECT_EQ(found->parentPid, getpid());
    EXPECT_EQ(found->groupId, getpgid(child.pid));
    EXPECT_EQ(found->name, L"corvane-child");
    EXPECT_EQ(found->windowId, 0);
    EXPECT_TRUE(found->title.empty() && found->path.empty());

    Process byPid;
    byPid.pid = child.pid;
    EXPECT_TRUE(explorer.IsAlive(byPid));
    child.Stop();
    EXPECT_FALSE(explorer.IsAlive(byPid));
    EXPECT_FALSE(explorer.IsAlive(Process{}));
}

TEST(ProcessExplorer, StatLinesWithAwkwardCommandNames) {
    const auto entry = ProcessTable::ParseStat("4242 (my (odd) game) S 17 4242 4242 0 -1 4194560");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->pid, 4242);
    EXPECT_EQ(entry->commandName, "my (odd) game");
    EXPECT_EQ(entry->parentPid, 17);
    EXPECT_EQ(entry->groupId, 4242);
    EXPECT_FALSE(ProcessTable::ParseStat("garbage"));
    EXPECT_FALSE(ProcessTable::ParseStat("12 (x) S"));
}

TEST(ProcessExplorer, WithoutADisplayTheAppListIsEmpty) {
    const char* saved = std::getenv("DISPLAY");
    const std::string value = saved != nullptr ? saved : "";
    setenv("DISPLAY", ":9998", 1);
    ProcessExplorer explorer;
    std::vector<Process> list{Process{}};
    std::future<void> done;
    explorer.GetAppListAsync(done, &list);
    done.wait();
    EXPECT_TRUE(list.empty());
    Process frontmost;
    explorer.GetFrontmostApp(frontmost);
    EXPECT_EQ(frontmost, Process{});
    saved != nullptr ? setenv("DISPLAY", value.c_str(), 1) : unsetenv("DISPLAY");
}

}  // namespace
}  // namespace Util
