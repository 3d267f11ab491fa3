#include "IsolatedUserFolders.h"

#include "common/files/ScratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace AppTest {
namespace {

// Names the scratch folder of the test run for the test programs it starts itself (a test that
// runs app_tests again as a child): they keep the folders their parent chose, overrides included.
constexpr const char* inheritedRootVariable = "CORVANE_APP_TESTS_SCRATCH";

// Owns the scratch folder and points the user's folders at it. Only the process that made the
// folder removes it: a death-test child forked from it ends with the same objects.
class UserFoldersInScratch {
public:
    UserFoldersInScratch() {
        const char* inherited = std::getenv(inheritedRootVariable);
        if (inherited != nullptr && std::filesystem::is_directory(inherited)) {
            root = inherited;
            return;
        }
        scratch = std::make_unique<corvane::test::ScratchFolder>();
        owner = ::getpid();
        root = scratch->path();
        if (root.empty()) {
            std::fputs("app tests: cannot make the scratch home folder\n", stderr);
            std::abort();
        }
        const std::string home = root + "/home";
        std::filesystem::create_directories(home + "/.local/share");
        std::filesystem::create_directories(home + "/.config");
        std::filesystem::create_directories(home + "/.cache");
        ::chmod(home.c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv(inheritedRootVariable, root.c_str(), 1);
    }
    ~UserFoldersInScratch() {
        if (scratch && ::getpid() != owner) {
            (void)scratch.release();
        }
    }
    UserFoldersInScratch(const UserFoldersInScratch&) = delete;
    UserFoldersInScratch& operator=(const UserFoldersInScratch&) = delete;

    const std::string& Root() const { return root; }

private:
    std::string root;
    std::unique_ptr<corvane::test::ScratchFolder> scratch;
    pid_t owner = 0;
};

// Made before every other static object of the binary, so that none of them can look up a folder
// of the real user first.
UserFoldersInScratch userFolders __attribute__((init_priority(101)));

}  // namespace

const std::string& IsolatedUserFolders::Root() {
    return userFolders.Root();
}

std::string IsolatedUserFolders::Home() {
    return Root() + "/home";
}

}  // namespace AppTest
