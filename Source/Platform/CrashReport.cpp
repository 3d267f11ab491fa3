#include "Source/Platform/CrashReport.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace Util {
namespace {

bool ReadLine(std::istringstream& in, std::string& line) {
    return static_cast<bool>(std::getline(in, line));
}

bool ReadField(std::istringstream& in, const std::string& name, std::string& value) {
    std::string line;
    if (!ReadLine(in, line) || line.compare(0, name.size() + 1, name + " ") != 0) {
        return false;
    }
    value = line.substr(name.size() + 1);
    return true;
}

// "start-end perms offset dev inode path"
std::optional<CrashReport::Module> ParseMapLine(const std::string& line) {
    CrashReport::Module module;
    char perms[8] = {};
    unsigned long long start = 0, end = 0, offset = 0;
    int pathStart = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &start, &end, perms, &offset, &pathStart) < 4 ||
        pathStart == 0) {
        return std::nullopt;
    }
    module.start = start;
    module.end = end;
    module.fileOffset = offset;
    module.path = line.substr(static_cast<std::size_t>(pathStart));
    return module;
}

std::string FileName(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char& c : name) {
        if (c == ' ') {
            c = '_';  // the image name is one field of the symbol line
        }
    }
    return name.empty() ? "?" : name;
}

}  // namespace

std::optional<CrashReport> CrashReport::ParseRaw(const std::string& text) {
    std::istringstream in(text);
    CrashReport report;
    std::string value;
    try {
        if (!ReadField(in, "signal", value)) {
            return std::nullopt;
        }
        report.signalNumber = std::stoi(value);
        if (!ReadField(in, "code", value)) {
            return std::nullopt;
        }
        report.signalCode = static_cast<int>(std::stoul(value));
        if (!ReadField(in, "address", value)) {
            return std::nullopt;
        }
        report.faultAddress = std::stoull(value, nullptr, 16);
        if (!ReadField(in, "time", value)) {
            return std::nullopt;
        }
        report.time = static_cast<std::time_t>(std::stoll(value));
        if (!ReadField(in, "reason", value)) {
            return std::nullopt;
        }
        const std::size_t reasonLength = std::stoul(value);
        report.reason.resize(reasonLength);
        in.read(report.reason.data(), static_cast<std::streamsize>(reasonLength));
        if (static_cast<std::size_t>(in.gcount()) != reasonLength) {
            return std::nullopt;
        }
        std::string line;
        ReadLine(in, line);  // the newline after the reason
        while (ReadLine(in, line) && line != "maps") {
            if (line.compare(0, 3, "pc ") != 0) {
                return std::nullopt;
            }
            report.pcs.push_back(std::stoull(line.substr(3), nullptr, 16));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::string line;
    while (ReadLine(in, line)) {
        report.memoryMap += line + "\n";
        if (auto module = ParseMapLine(line)) {
            report.modules.push_back(*module);
        }
    }
    return report;
}

const CrashReport::Module* CrashReport::FindModule(uint64_t pc) const {
    for (const Module& module : modules) {
        if (pc >= module.start && pc < module.end) {
            return &module;
        }
    }
    return nullptr;
}

std::vector<std::string> CrashReport::SymbolLines() const {
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < pcs.size(); ++index) {
        const uint64_t pc = pcs[index];
        const Module* module = FindModule(pc);
        char line[1024];
        if (module != nullptr) {
            std::snprintf(line, sizeof(line), "%-3zu %-30s 0x%016" PRIx64 " + %" PRIu64, index,
                          FileName(module->path).c_str(), pc, pc - module->start + module->fileOffset);
        } else {
            std::snprintf(line, sizeof(line), "%-3zu %-30s 0x%016" PRIx64 " + %" PRIu64, index, "?", pc, pc);
        }
        lines.emplace_back(line);
    }
    return lines;
}

std::string CrashReport::SignatureText(const std::vector<std::string>& symbolLines) {
    std::string signature;
    for (const std::string& line : symbolLines) {
        const auto firstSpace = line.find(' ');
        if (firstSpace == std::string::npos) {
            continue;
        }
        const auto imageStart = line.find_first_not_of(' ', firstSpace);
        if (imageStart == std::string::npos) {
            continue;
        }
        const auto imageEnd = line.find(' ', imageStart + 1);
        if (imageEnd == std::string::npos) {
            continue;
        }
        signature.append(line, imageStart, imageEnd - imageStart);
        const auto plus = line.rfind('+');
        if (plus != std::string::npos) {
            signature.append(line, plus, std::string::npos);
        }
    }
    return signature;
}

std::string CrashReport::ToText(uint64_t signatureHash) const {
    std::ostringstream out;
    out << "Signal: " << signalNumber << "\n";
    out << "Code: " << signalCode << "\n";
    char address[32];
    std::snprintf(address, sizeof(address), "0x%" PRIx64, faultAddress);
    out << "Address: " << address << "\n";
    out << "Time: " << static_cast<long long>(time) << "\n";
    out << "Reason: " << reason << "\n";
    out << "Signature: " << signatureHash << "\n";
    out << "Frames:\n";
    for (const std::string& line : SymbolLines()) {
        out << line << "\n";
    }
    out << "Maps:\n" << memoryMap;
    return out.str();
}

}  // namespace Util
