#include "DemoOptions.h"

#include <sys/stat.h>

#include <cstdlib>

namespace qirstream_demo {

namespace {

bool ReadNumber(const std::string& text, int minimum, int maximum, int& value)
{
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

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsReadableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadEffect(int argc, char** argv, int& i, DemoOptions& options, std::string& error)
{
    const std::string kind = argv[i];
    if (kind == "area-sweep") {
        options.effect = DemoOptions::EffectKind::AreaSweep;
    } else if (kind == "explosion") {
        options.effect = DemoOptions::EffectKind::Explosion;
    } else if (kind == "script") {
        if (i + 1 >= argc) {
            error = "--effect script needs a light script file";
            return false;
        }
        options.effect = DemoOptions::EffectKind::Script;
        options.scriptFile = argv[++i];
    } else {
        error = "unknown effect '" + kind + "' (area-sweep, explosion or script <file>)";
        return false;
    }
    return true;
}

bool ReadOption(int argc, char** argv, int& i, DemoOptions& options, std::string& error)
{
    const std::string name = argv[i];
    if (i + 1 >= argc) {
        error = "option " + name + " needs a value";
        return false;
    }
    const std::string value = argv[++i];
    if (name == "--ip") {
        options.address = value;
    } else if (name == "--data") {
        options.dataFolder = value;
    } else if (name == "--effect") {
        return ReadEffect(argc, argv, i, options, error);
    } else if (name == "--area") {
        options.area = value;
    } else if (name == "--root") {
        options.rootFile = value;
    } else if (name == "--seconds") {
        if (!ReadNumber(value, 1, 86400, options.seconds)) {
            error = "--seconds expects a whole number from 1 to 86400, got '" + value + "'";
            return false;
        }
    } else if (name == "--stream-port") {
        if (!ReadNumber(value, 1, 65535, options.streamPort)) {
            error = "--stream-port expects a port from 1 to 65535, got '" + value + "'";
            return false;
        }
    } else if (name == "--link-timeout") {
        if (!ReadNumber(value, 1, 3600, options.linkTimeoutSeconds)) {
            error = "--link-timeout expects a whole number of seconds from 1 to 3600, got '" + value + "'";
            return false;
        }
    } else {
        error = "unknown option " + name;
        return false;
    }
    return true;
}

bool CheckComplete(const DemoOptions& options, std::string& error)
{
    if (options.address.empty()) {
        error = "--ip is required";
    } else if (options.dataFolder.empty()) {
        error = "--data is required";
    } else if (!IsDirectory(options.dataFolder)) {
        error = "the data folder '" + options.dataFolder + "' does not exist";
    } else if (options.effect == DemoOptions::EffectKind::Script && !IsReadableFile(options.scriptFile)) {
        error = "the light script '" + options.scriptFile + "' is not a readable file";
    } else if (!options.rootFile.empty() && !IsReadableFile(options.rootFile)) {
        error = "the root certificate file '" + options.rootFile + "' is not a readable file";
    }
    return error.empty();
}

} // namespace

std::string DemoOptions::Usage()
{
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

bool DemoOptions::Parse(int argc, char** argv, DemoOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        if (!ReadOption(argc, argv, i, options, error)) {
            return false;
        }
    }
    return CheckComplete(options, error);
}

} // namespace qirstream_demo
