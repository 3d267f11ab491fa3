#pragma once

#include <functional>
#include <string>

namespace Backend {

class ICrashDumpClient {
public:
    virtual ~ICrashDumpClient() = default;
    // Sends the previous run's crash dump; done is called at most once.
    virtual void UploadCrashDump(const std::string& dumpPath, const std::string& name, const std::string& folder,
                                 bool zip, std::function<void(bool)> done) = 0;
};

}  // namespace Backend
