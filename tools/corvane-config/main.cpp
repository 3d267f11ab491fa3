// corvane-config: a developer tool over the program's configuration.
//   --defaults     prints the built-in default configuration exactly as config.json holds it
//   --check FILE   loads FILE as config.json, prints what was not taken from it and why, and the
//                  hash that the ".cfg" file would hold for the configuration as loaded
// Nothing is written outside a temporary folder that the tool removes again.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Source/Config/ConfigHash.h"
#include "Source/Config/ConfigPlatform.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

namespace fs = std::filesystem;

int Usage(FILE* stream, int code) {
    std::fprintf(stream,
                 "usage: corvane-config --defaults\n"
                 "       corvane-config --check FILE\n"
                 "  --defaults     print the built-in default configuration as config.json holds it\n"
                 "  --check FILE   load FILE, print what was reset and why, and the hash of its .cfg file\n");
    return code;
}

// A private scratch folder for the configuration's files, removed when the tool ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvane-config.XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) {
            mPath = made;
        }
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!mPath.empty()) {
            fs::remove_all(mPath, error);
        }
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

int PrintDefaults() {
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "corvane-config: cannot create a temporary folder\n");
        return 1;
    }
    const auto configuration = Corvane::Config::CreateDefaultConfiguration(scratch.Path());
    const std::string text = configuration->ToText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int Check(const std::string& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        std::fprintf(stderr, "corvane-config: %s is not a readable file\n", file.c_str());
        return 1;
    }
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        std::fprintf(stderr, "corvane-config: cannot create a temporary folder\n");
        return 1;
    }
    const fs::path scratchConfig = fs::path(scratch.Path()) / "config.json";
    fs::copy_file(file, scratchConfig, error);
    const fs::path hashBeside = fs::path(file).parent_path() / ".cfg";
    const bool hasHashFile = fs::is_regular_file(hashBeside, error);
    if (hasHashFile) {
        fs::copy_file(hashBeside, fs::path(scratch.Path()) / ".cfg", error);
    }

    bool unreadable = false;
    Corvane::Config::Platform::SetLogObserver([&unreadable](const std::string& message) {
        if (message.rfind("Error parsing json file", 0) == 0 || message.rfind("Unable to read", 0) == 0) {
            unreadable = true;
            std::fputs(message.c_str(), stderr);
        }
    });
    const auto configuration = Corvane::Config::CreateDefaultConfiguration(scratch.Path());
    configuration->Load();
    Corvane::Config::Platform::SetLogObserver(nullptr);
    if (unreadable) {
        std::fprintf(stderr, "corvane-config: %s is not a configuration; the program would use the defaults\n",
                     file.c_str());
        return 1;
    }

    for (const auto& entry : configuration->GetLoadReport()) {
        std::printf("%s: %s\n", entry.path.c_str(), entry.reason.c_str());
    }
    if (configuration->GetLoadReport().empty()) {
        std::printf("every setting was taken from the file\n");
    }
    if (hasHashFile) {
        std::printf("edited by hand: %s\n", configuration->IsEdited() ? "yes" : "no");
    }
    std::printf("hash: %llu\n", static_cast<unsigned long long>(Corvane::Config::ConfigHash(configuration->ToText())));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--defaults") {
        return PrintDefaults();
    }
    if (argc == 3 && std::string(argv[1]) == "--check") {
        return Check(argv[2]);
    }
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        return Usage(stdout, 0);
    }
    return Usage(stderr, 2);
}
