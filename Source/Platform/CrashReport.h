#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace Util {

// One crash as the signal handler recorded it, read back at the next start.
class CrashReport {
public:
    struct Module {
        uint64_t start = 0;
        uint64_t end = 0;
        uint64_t fileOffset = 0;
        std::string path;
    };

    // Reads the raw report text; nothing when it is not a raw report.
    static std::optional<CrashReport> ParseRaw(const std::string& text);

    // The stack signature: for each line, the image name (the second field) followed by the text
    // from the line's last "+" to its end. A line without a third field adds nothing.
    static std::string SignatureText(const std::vector<std::string>& symbolLines);

    int signalNumber = 0;
    int signalCode = 0;
    uint64_t faultAddress = 0;
    std::time_t time = 0;
    std::string reason;
    std::vector<uint64_t> pcs;
    std::vector<Module> modules;
    std::string memoryMap;

    // One line per frame: index, module file name, address, "+", offset in the module file,
    // so that the signature does not change with the load address.
    std::vector<std::string> SymbolLines() const;
    // The readable report kept in the pending folder.
    std::string ToText(uint64_t signatureHash) const;

private:
    const Module* FindModule(uint64_t pc) const;
};

}  // namespace Util
