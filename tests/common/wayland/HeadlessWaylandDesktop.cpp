#include "HeadlessWaylandDesktop.h"

#include "tests/common/wait/Eventually.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// What running these parts outside a login session takes (learnt on Debian 12: sway 1.7 on
// wlroots 0.15, PipeWire 0.3.65, WirePlumber 0.4.13, xdg-desktop-portal 1.16,
// xdg-desktop-portal-wlr 0.7):
// - sway refuses to start as root (it checks that it cannot regain root after dropping it), so
//   as root it runs in a user namespace of its own that maps the caller to an ordinary user id.
// - The runtime folder must have mode 0700; sway, PipeWire and Xwayland put their sockets there
//   (Xwayland's under /tmp/.X11-unix, numbered by itself).
// - WLR_RENDERER=pixman makes wlroots draw on the CPU instead of looking for a GPU. Xwayland
//   starts with the first X client; the program reads its display list there (RandR).
// - The portal and its back ends are D-Bus activated on a desktop. Activated services would get the
//   bus daemon's environment (the wrong runtime folder, the user's real home), so the bus activates
//   nothing and every service is started here and waited for by its bus name, in order: the
//   permission store and the wlroots back end before xdg-desktop-portal, which looks for them when
//   it starts.
// - xdg-desktop-portal 1.16 picks its back ends by XDG_CURRENT_DESKTOP matching UseIn= of
//   /usr/share/xdg-desktop-portal/portals/*.portal (wlr.portal lists "sway"); later versions read
//   portals.conf instead.
// - xdg-desktop-portal-wlr asks for the output with a chooser program unless its configuration
//   says chooser_type=none with an output_name. Version 0.7.0 ends every cast at once where the
//   compositor offers no DMA-BUF frames (no graphics device): ScreencopyFormatShim.c mends that.
// - WirePlumber links the portal's stream to the consumer; it stops without a session bus.
//   Bluetooth and the other device monitors fail quietly without a system bus and devices.

namespace corvane::test {

namespace {

using namespace std::chrono_literals;
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
constexpr const char* kWlrPortal = "/usr/libexec/xdg-desktop-portal-wlr";
constexpr const char* kPermissionStore = "/usr/libexec/xdg-permission-store";

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof(text), "%06x", rgb & 0xFFFFFFu);
    return text;
}

std::string Tail(const std::string& path, std::size_t bytes) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
}

// Ends a child: SIGTERM, then SIGKILL when it has not ended within the time.
void EndProcess(pid_t pid, std::chrono::milliseconds timeout) {
    ::kill(pid, SIGTERM);
    int status = 0;
    if (!Eventually([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, timeout)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
}

}  // namespace

HeadlessWaylandDesktop::HeadlessWaylandDesktop() = default;

HeadlessWaylandDesktop::~HeadlessWaylandDesktop() {
    Stop();
}

std::vector<std::string> HeadlessWaylandDesktop::MissingParts() {
    std::vector<std::string> missing;
    for (const char* program : {"sway", "swaymsg", "Xwayland", "pipewire", "wireplumber", "dbus-daemon", "dbus-send"}) {
        if (!OnPath(program)) {
            missing.emplace_back(program);
        }
    }
    if (::geteuid() == 0) {
        // sway refuses root, so as root it runs in a user namespace, which a container can forbid.
        if (!OnPath("unshare")) {
            missing.emplace_back("unshare");
        } else if (std::system("unshare --user --map-user=1000 --map-group=1000 true >/dev/null 2>&1") != 0) {
            missing.emplace_back("user namespaces (unshare --user)");
        }
    }
    for (const char* program : {kPortal, kWlrPortal, kPermissionStore}) {
        if (::access(program, X_OK) != 0) {
            missing.emplace_back(program);
        }
    }
    const std::string waylandPlugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/libqwayland-generic.so";
    if (::access(waylandPlugin.c_str(), R_OK) != 0) {
        missing.push_back(waylandPlugin);
    }
    return missing;
}

bool HeadlessWaylandDesktop::Start(const Options& options) {
    char pattern[] = "/tmp/corvane-wayland-XXXXXX";
    if (!mkdtemp(pattern)) {
        return Fail("no temporary folder");
    }
    folder_ = pattern;
    runtimeFolder_ = File("run");
    std::error_code error;
    for (const char* name : {"run", "home", "config", "data", "state", "cache"}) {
        std::filesystem::create_directory(File(name), error);
    }
    std::filesystem::permissions(runtimeFolder_, std::filesystem::perms::owner_all, error);
    if (!bus_.Start(10s)) {
        return Fail("the session bus did not start: " + bus_.Output());
    }
    return StartCompositor(options) && StartPipeWire() && StartPortals(options) && StartPicture(options);
}

void HeadlessWaylandDesktop::Stop() {
    if (picture_) {
        picture_->close_stdin();
        if (picture_->finish(5s) == -1) {
            picture_->stop(SIGKILL, 5s);
        }
        picture_.reset();
    }
    // The portals before PipeWire, PipeWire before the compositor it captures.
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
        EndProcess(part->pid, 5s);
    }
    parts_.clear();
    bus_.Stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

bool HeadlessWaylandDesktop::Fail(const std::string& message) {
    mError = message;
    return false;
}

std::string HeadlessWaylandDesktop::Logs() const {
    std::string logs;
    for (const auto& part : parts_) {
        logs += "--- " + part.name + " ---\n" + Tail(part.logPath, 3000) + "\n";
    }
    if (picture_) {
        logs += "--- picture ---\n" + picture_->output() + "\n";
    }
    return logs;
}

std::string HeadlessWaylandDesktop::PartOutput(const std::string& name) const {
    for (const auto& part : parts_) {
        if (part.name == name) {
            return Tail(part.logPath, std::string::npos);
        }
    }
    return {};
}

Environment HeadlessWaylandDesktop::PartEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtimeFolder_},
            {"HOME", File("home")},
            {"XDG_CONFIG_HOME", File("config")},
            {"XDG_DATA_HOME", File("data")},
            {"XDG_STATE_HOME", File("state")},
            {"XDG_CACHE_HOME", File("cache")},
            {"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
            // Nothing of the desktop may reach the machine's system bus.
            {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + File("no-system-bus")},
            {"XDG_CURRENT_DESKTOP", "sway"},
            {"XDG_SESSION_TYPE", "wayland"},
            {"WAYLAND_DISPLAY", waylandSocket_},
            {"DISPLAY", xDisplay_}};
}

Environment HeadlessWaylandDesktop::ClientEnvironment() const {
    return {{"XDG_SESSION_TYPE", "wayland"},
            {"XDG_CURRENT_DESKTOP", "sway"},
            {"WAYLAND_DISPLAY", waylandSocket_},
            {"DISPLAY", xDisplay_},
            {"DBUS_SESSION_BUS_ADDRESS", bus_.Address()}};
}

std::vector<std::string> HeadlessWaylandDesktop::AsClient(const std::vector<std::string>& argv) const {
    std::vector<std::string> command{"env"};
    for (const auto& [name, value] : ClientEnvironment()) {
        command.push_back(name + "=" + value);
    }
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

bool HeadlessWaylandDesktop::StartPart(const std::string& name, const std::vector<std::string>& argv,
                                       const Environment& environment) {
    Part part{name, -1, File(name + ".log")};
    const int log = ::open(part.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) {
        return Fail("cannot write " + part.logPath);
    }
    // An empty value removes the variable.
    std::vector<std::string> command{"env", "-u", "PIPEWIRE_REMOTE", "-u", "PULSE_SERVER"};
    for (const auto& [variable, value] : environment) {
        if (value.empty()) {
            command.insert(command.begin() + 1, {"-u", variable});
        } else {
            command.push_back(variable + "=" + value);
        }
    }
    command.insert(command.end(), argv.begin(), argv.end());
    part.pid = ChildProcess::spawn(command, -1, log);
    ::close(log);
    if (part.pid <= 0) {
        return Fail("cannot start " + name);
    }
    parts_.push_back(part);
    return true;
}

bool HeadlessWaylandDesktop::StartCompositor(const Options& options) {
    // The last line reports the sockets of the session once sway runs.
    const std::string sessionFile = File("session");
    std::ofstream(File("sway.conf")) << "output HEADLESS-1 resolution " << options.width << "x" << options.height
                                     << " position 0,0\n"
                                     << "xwayland enable\n"
                                     << "default_border none\n"
                                     << "default_floating_border none\n"
                                     << "exec sh -c 'echo \"$WAYLAND_DISPLAY $DISPLAY\" > " << sessionFile
                                     << ".new && mv " << sessionFile << ".new " << sessionFile << "'\n";
    std::vector<std::string> argv{"sway", "--config", File("sway.conf")};
    if (::geteuid() == 0) {
        argv.insert(argv.begin(), {"unshare", "--user", "--map-user=1000", "--map-group=1000"});
    }
    // WAYLAND_DISPLAY and DISPLAY are empty still: sway sets them for its clients.
    auto environment = PartEnvironment();
    environment.insert(environment.end(), {{"WLR_BACKENDS", "headless"},
                                           {"WLR_RENDERER", "pixman"},
                                           {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                           {"WLR_HEADLESS_OUTPUTS", "1"}});
    if (!StartPart("sway", argv, environment)) {
        return false;
    }
    if (!Eventually([&] { return std::filesystem::exists(sessionFile); }, 15s)) {
        return Fail("sway did not start");
    }
    std::ifstream session(sessionFile);
    std::string waylandName;
    session >> waylandName >> xDisplay_;
    waylandSocket_ = runtimeFolder_ + "/" + waylandName;
    if (waylandName.empty() || xDisplay_.empty()) {
        return Fail("sway reported no Wayland socket or no X display");
    }
    return true;
}

bool HeadlessWaylandDesktop::StartPipeWire() {
    if (!StartPart("pipewire", {"pipewire"}, PartEnvironment())) {
        return false;
    }
    if (!Eventually([&] { return std::filesystem::exists(runtimeFolder_ + "/pipewire-0"); }, 10s)) {
        return Fail("PipeWire did not start");
    }
    return StartPart("wireplumber", {"wireplumber"}, PartEnvironment());
}

bool HeadlessWaylandDesktop::StartPortals(const Options& options) {
    std::ofstream(File("xdpw.conf")) << "[screencast]\n"
                                     << "output_name=HEADLESS-1\n"
                                     << "chooser_type=none\n"
                                     << "max_fps=60\n";
    if (!StartPart("permission-store", {kPermissionStore, "--replace"}, PartEnvironment()) ||
        !WaitForName("org.freedesktop.impl.portal.PermissionStore", 10s)) {
        return Fail("the permission store did not start");
    }
    auto wlrEnvironment = PartEnvironment();
    wlrEnvironment.emplace_back("LD_PRELOAD", options.screencopyShim);
    const std::string logLevel = options.traceFrames ? "TRACE" : "INFO";
    if (!StartPart("portal-wlr", {kWlrPortal, "--config", File("xdpw.conf"), "--loglevel", logLevel}, wlrEnvironment) ||
        !WaitForName("org.freedesktop.impl.portal.desktop.wlr", 10s)) {
        return Fail("xdg-desktop-portal-wlr did not start");
    }
    if (!StartPart("portal", {kPortal, "--replace"}, PartEnvironment()) ||
        !WaitForName("org.freedesktop.portal.Desktop", 10s)) {
        return Fail("xdg-desktop-portal did not start");
    }
    return true;
}

bool HeadlessWaylandDesktop::StartPicture(const Options& options) {
    if (options.pictureProgram.empty()) {
        return true;
    }
    picture_ = std::make_unique<ChildProcess>();
    std::vector<std::string> argv{"QT_QPA_PLATFORM=wayland", options.pictureProgram, "--colours", Hex(options.left),
                                  Hex(options.right)};
    if (options.busyPicture) {
        argv.emplace_back("--busy");
    }
    if (!picture_->start(AsClient(argv))) {
        return Fail("cannot start the picture client " + options.pictureProgram);
    }
    if (!picture_->wait_for_output("ready ", 15s)) {
        return Fail("the picture did not come up full-screen");
    }
    return true;
}

bool HeadlessWaylandDesktop::ShowPicture(std::uint32_t left, std::uint32_t right, std::int64_t* shownAtNanoseconds) {
    if (!picture_ || !picture_->write(Hex(left) + " " + Hex(right) + "\n")) {
        return false;
    }
    const std::string line = "shown " + std::to_string(++picturesShown_) + " ";
    // The client writes each line in one piece, so the line is whole once its start is there.
    if (!picture_->wait_for_output(line, 5s)) {
        return false;
    }
    if (shownAtNanoseconds) {
        const auto& output = picture_->output();
        const auto at = output.rfind(line);
        *shownAtNanoseconds = std::stoll(output.substr(at + line.size()));
    }
    return true;
}

std::uint64_t HeadlessWaylandDesktop::CountInPortalLog(const std::string& line) const {
    const std::string log = PartOutput("portal-wlr");
    std::uint64_t count = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size())) {
        ++count;
    }
    return count;
}

std::uint64_t HeadlessWaylandDesktop::PortalFramesCopied() const {
    // Logged once per frame that the compositor finished copying.
    return CountInPortalLog("wlroots: ready event handler");
}

std::uint64_t HeadlessWaylandDesktop::PortalFramesSkipped() const {
    return CountInPortalLog("pipewire: out of buffers");
}

std::string HeadlessWaylandDesktop::SwaySocket() const {
    std::string socket;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder_, error)) {
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
            socket = entry.path().string();
        }
    }
    return socket;
}

bool HeadlessWaylandDesktop::SwayCommand(const std::string& command) const {
    const std::string socket = SwaySocket();
    const auto reply = ChildProcess::run({"swaymsg", "--socket", socket, command}, "", 5s);
    return !socket.empty() && reply.exit_code == 0;
}

std::vector<std::string> HeadlessWaylandDesktop::AppIdsOf(pid_t pid) const {
    const std::string socket = SwaySocket();
    if (socket.empty()) {
        return {};
    }
    const auto reply = ChildProcess::run({"swaymsg", "--socket", socket, "--raw", "-t", "get_tree"}, "", 5s);
    std::vector<std::string> ids;
    // Windows are the nodes with a pid, nested in outputs, workspaces and containers.
    std::function<void(const QJsonObject&)> visit = [&](const QJsonObject& node) {
        if (node.value("pid").toInt(-1) == pid && node.value("app_id").isString()) {
            ids.push_back(node.value("app_id").toString().toStdString());
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const auto& child : node.value(children).toArray()) {
                visit(child.toObject());
            }
        }
    };
    // The reply is one JSON object; anything swaymsg says on the side stays outside its braces.
    const auto begin = reply.output.find('{');
    const auto end = reply.output.rfind('}');
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        return {};
    }
    visit(QJsonDocument::fromJson(QByteArray::fromStdString(reply.output.substr(begin, end - begin + 1))).object());
    return ids;
}

std::vector<pid_t> HeadlessWaylandDesktop::ProcessIds() const {
    std::vector<pid_t> ids;
    for (const auto& part : parts_) {
        ids.push_back(part.pid);
    }
    // Xwayland is the compositor's child.
    const pid_t compositor = parts_.empty() ? -1 : parts_.front().pid;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
        const auto close = line.rfind(')');
        int parent = -1;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %*c %d", &parent) == 1 &&
            parent == compositor) {
            ids.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
        }
    }
    return ids;
}

bool HeadlessWaylandDesktop::WaitForName(const std::string& name, std::chrono::milliseconds timeout) const {
    return Eventually(
        [&] {
            const auto reply = ChildProcess::run({"dbus-send", "--bus=" + bus_.Address(), "--print-reply",
                                                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                                                 "", 5s);
            return reply.output.find("boolean true") != std::string::npos;
        },
        timeout);
}

}  // namespace corvane::test
