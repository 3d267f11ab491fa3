#pragma once

#include "Source/Backend/IBackend.h"

namespace Backend {

// Stands wherever no real backend is registered: nothing happens and no handler is ever called.
class NullBackend : public IBackend {
public:
    int GetBackendType() override { return -1; }
    void Stop() override {}
    void SetCredentials(const void*) override {}
    void UploadFile(const std::string&, const Tags&, const std::string&, DoneHandler) override {}
    void DownloadFile(const std::string&, bool, const std::string&, const std::string&, uint32_t, DoneHandler,
                      ProgressHandler) override {}
    bool GetUpdates(const std::string&, bool, const std::string&, std::optional<std::chrono::seconds>,
                    UpdatesCompletion) override {
        return false;
    }
    bool GetReleaseNotes(const std::string&, bool, const std::string&, NotesCompletion) override { return false; }
};

}  // namespace Backend
