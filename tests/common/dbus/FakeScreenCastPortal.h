#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QThread;

namespace corvane::test {

class FakePortalObject;

// A stand-in for the desktop portal's ScreenCast interface (service org.freedesktop.portal.Desktop,
// object /org/freedesktop/portal/desktop) on a private bus. It answers as the real portal does:
// every request returns its request object path and the outcome follows as that object's Response
// signal; sessions live at session paths and end with a Closed signal or the client's Close.
class FakeScreenCastPortal {
public:
    // What the portal's Start answers.
    enum class StartAnswer {
        Grant,    // response 0 with the streams and a restore token
        Refuse,   // response 1: the user cancelled the dialog
        Other,    // response 2: ended some other way
        Never,    // the dialog stays open: no response at all
    };
    struct Stream {
        std::uint32_t nodeId = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Behaviour {
        bool sessionAnswers = true;  // false: CreateSession gets its request path but never a Response
        StartAnswer start = StartAnswer::Grant;
        int startDelayMs = 0;  // time "the user" takes
        std::vector<Stream> streams;
        // A restore token given back on the session whose SelectSources carried this one is not asked
        // again (the dialog is skipped): only counted here.
        std::string tokenToIssue = "restore-token-1";
    };

    FakeScreenCastPortal();
    ~FakeScreenCastPortal();
    FakeScreenCastPortal(const FakeScreenCastPortal&) = delete;
    FakeScreenCastPortal& operator=(const FakeScreenCastPortal&) = delete;

    // Connects to the bus and takes the portal's name; a Qt application object must exist.
    bool Start(const std::string& busAddress);
    void SetBehaviour(const Behaviour& behaviour);
    // Every OpenPipeWireRemote hands out a descriptor made by this function (a PipeWire socket).
    void SetRemoteSource(std::function<int()> openRemote);
    // Ends every open session from the desktop's side (Closed signal).
    void CloseSessions();

    struct Record {
        int sessionsCreated = 0;
        int startRequests = 0;
        int sessionsClosedByClient = 0;
        int remotesOpened = 0;
        QVariantMap lastSelectOptions;
        std::string lastSessionPath;
        std::string lastSender;
    };
    Record Recorded() const;

private:
    std::unique_ptr<QThread> mThread;
    FakePortalObject* object_ = nullptr;
    QString mConnectionName;
};

}  // namespace corvane::test
