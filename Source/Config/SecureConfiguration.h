#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Source/Config/Configuration.h"
#include "Source/Config/SecureFileKey.h"

namespace Corvane::Config {

// save.dat: values that must not be edited by hand ("AnalyticsId3"), kept as the pretty JSON text
// zero-padded to whole AES blocks and enciphered with AES-256-CBC, without header or hash file.
// The file is readable by its owner only.
class SecureConfiguration : public Configuration {
public:
    SecureConfiguration(const std::string& fileName, const SecureFileKey& key);
    SecureConfiguration(const std::string& fileName, const SecureFileKey& key, const std::string& dataFolder);

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<SecureConfiguration>(*this); }

    // Saving save.dat neither clears nor raises a pending change of config.json.
    void Save(bool force) override;
    std::vector<char> ReadFile(const std::string& path) override;
    bool WriteFile(const char* text, size_t length, const std::string& path) override;
    bool UseHashFile() const override { return false; }

    CORVANE_CONFIG_ACCESSORS(std::string, AnalyticsId3)

    static std::vector<char> Encrypt(const SecureFileKey& key, const char* text, size_t length);
    static std::vector<char> Decrypt(const SecureFileKey& key, std::vector<char> cipher);

private:
    SecureFileKey mKey;
};

// The save.dat of the run, in the application data folder, with the default key.
std::shared_ptr<SecureConfiguration> CreateSecureConfiguration();

}  // namespace Corvane::Config
