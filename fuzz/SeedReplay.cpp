// The entry point of a fuzz target outside the fuzz build: every seed given (a file, or each file
// of a folder) is fed to the target once, as libFuzzer replays a corpus. A seed that crashes the
// target ends the process with it; a replay that finds no seed fails, since it checked nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> SeedFiles(int argc, char** argv)
{
    std::vector<std::filesystem::path> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (!std::filesystem::is_directory(given)) {
            seeds.push_back(given);
            continue;
        }
        std::vector<std::filesystem::path> folder;
        for (const auto& entry : std::filesystem::directory_iterator(given)) {
            if (entry.is_regular_file()) {
                folder.push_back(entry.path());
            }
        }
        std::sort(folder.begin(), folder.end());
        seeds.insert(seeds.end(), folder.begin(), folder.end());
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::filesystem::path> seeds = SeedFiles(argc, argv);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seed to replay (usage: %s <seed file or folder>...)\n", argv[0]);
        return 1;
    }
    for (const auto& seed : seeds) {
        std::ifstream file(seed, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read the seed %s\n", seed.c_str());
            return 1;
        }
        // Never an empty vector's null pointer: libFuzzer hands a valid address for empty input too.
        std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        bytes.reserve(1);
        std::printf("replaying %s (%zu bytes)\n", seed.c_str(), bytes.size());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}
