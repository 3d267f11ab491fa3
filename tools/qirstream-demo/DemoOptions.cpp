#include "DemoOptions.h"

#include "tools/common/BridgeToolOptions.h"

#include <sys/stat.h>

#include <cstdlib>

namespace qirstream_demo {

namespace {

bool ReadNumber(const std::string& text, int minimum, int maximum, int& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (number < minimum || number > maximum) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsReadableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

using corvane::tools::BridgeToolOptions;

bool ReadEffect(const std::string& kind, const BridgeToolOptions::NextArgument& next, DemoOptions& options,
                std::string& error) {
    if (kind == "area-sweep") {
        options.effect = DemoOptions::EffectKind::AreaSweep;
    } else if (kind == "explosion") {
        options.effect = DemoOptions::EffectKind::Explosion;
    } else if (kind == "script") {
        if (!next(options.scriptFile)) {
            error = "--effect script needs a light script file";
            return false;
        }
        options.effect = DemoOptions::EffectKind::Script;
    } else {
        error = "unknown effect '" + kind + "' (area-sweep, explosion or script <file>)";
        return false;
    }
    return true;
}

// A whole-number option from `minimum` to `maximum`; `range` completes the refusal "<option> expects ...".
BridgeToolOptions::OptionReader NumberReader(const std::string& option, int minimum, int maximum,
                                             const std::string& range, int& target) {
    return [option, minimum, maximum, range, &target](const std::string& value, const BridgeToolOptions::NextArgument&,
                                                      std::string& error) {
        if (!ReadNumber(value, minimum, maximum, target)) {
            error = option + " expects " + range + ", got '" + value + "'";
            return false;
        }
        return true;
    };
}

bool CheckComplete(const DemoOptions& options, std::string& error) {
    if (!IsDirectory(options.dataFolder)) {
        error = "the data folder '" + options.dataFolder + "' does not exist";
    } else if (options.effect == DemoOptions::EffectKind::Script && !IsReadableFile(options.scriptFile)) {
        error = "the light script '" + options.scriptFile + "' is not a readable file";
    } else if (!options.rootFile.empty() && !IsReadableFile(options.rootFile)) {
        error = "the root certificate file '" + options.rootFile + "' is not a readable file";
    }
    return error.empty();
}

}  // namespace

std::string DemoOptions::Usage() {
    return "usage: qirstream-demo --ip <addr[:port]> --data <folder>\n"
           "                      [--effect area-sweep|explosion|script <file>] [--area <name>]\n"
           "                      [--seconds <n>] [--root <pem file>] [--stream-port <port>]\n"
           "                      [--link-timeout <seconds>]\n"
           "Connects to the bridge (push-link when it is new), streams the effect to an entertainment\n"
           "area (the first one, or the one named) for n seconds (default 10), and stops.\n"
           "  --root         extra bridge root certificates to trust (PEM)\n"
           "  --stream-port  the bridge's entertainment stream port (default 2100)\n"
           "  --link-timeout how long to wait for the link button (default 60)\n";
}

bool DemoOptions::Parse(int argc, char** argv, DemoOptions& options, std::string& error) {
    BridgeToolOptions common;
    common.AddOption("--effect", [&options](const std::string& kind, const BridgeToolOptions::NextArgument& next,
                                            std::string& reason) { return ReadEffect(kind, next, options, reason); });
    common.AddValue("--area", options.area);
    common.AddOption("--seconds",
                     NumberReader("--seconds", 1, 86400, "a whole number from 1 to 86400", options.seconds));
    common.AddOption("--stream-port",
                     NumberReader("--stream-port", 1, 65535, "a port from 1 to 65535", options.streamPort));
    common.AddOption("--link-timeout",
                     NumberReader("--link-timeout", 1, 3600, "a whole number of seconds from 1 to 3600",
                                  options.linkTimeoutSeconds));
    if (!common.Parse(argc, argv)) {
        error = common.Error();
        return false;
    }
    options.address = common.Ip();
    options.dataFolder = common.DataFolder();
    options.rootFile = common.RootFile();
    return CheckComplete(options, error);
}

}  // namespace qirstream_demo
