#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Backend {

// The application's entry point for self-updates. Handlers run on backend threads.
class IUpdateClient {
public:
    // serviceReached is false when the check failed (no connection, no usable answer): the other
    // values then say nothing about what the service offers.
    using CheckHandler =
        std::function<void(bool updateAvailable, const std::string& versionName, bool mandatory, bool serviceReached)>;
    using DoneHandler = std::function<void(bool success, const std::string& packagePath)>;
    using ProgressHandler = std::function<void(uint32_t percent)>;
    using NotesHandler = std::function<void(const std::string& notes)>;

    // How long a check may take to reach the update service (name lookup and connection) unless
    // its caller bounds it more tightly; a beta query before it may take 10 s of its own.
    static constexpr std::chrono::seconds kConnectTimeout{20};

    virtual ~IUpdateClient() = default;
    // The handler is called once, unless the call returns false. A service that cannot be reached
    // in time (its name resolved and a connection made) fails the check; an answer that is merely
    // slow is waited for, up to the transfer's own time-out. With finishWithin, the beta query (when
    // the support code asks for one) and the update lookup end together within that time: a
    // service that has not answered by then fails the check.
    virtual bool CheckForUpdate(CheckHandler handler, const std::string& supportCode,
                                std::optional<std::chrono::seconds> finishWithin) = 0;
    virtual void DownloadUpdate(DoneHandler onDone, ProgressHandler onProgress) = 0;
    virtual uint32_t GetDownloadProgress() = 0;
    virtual bool IsBetaUser() = 0;
    virtual bool FetchReleaseNotes(NotesHandler handler, const std::string& supportCode,
                                   const std::string& language) = 0;
    virtual bool IsReleaseChannel() = 0;
};

}  // namespace Backend
