#pragma once

namespace qirstream {

// The minimums that the SDK demands of a bridge. Shared, never persisted.
class BridgeSettings {
public:
    static const char* const SupportedApiVersionMajorKey;
    static const char* const SupportedApiVersionMinorKey;
    static const char* const SupportedApiVersionBuildKey;
    static const char* const SupportedModelKey;
    static const char* const SupportedVornV2SwVersionKey;

    BridgeSettings() = default;

    const int& GetSupportedApiVersionMajor() const { return SupportedApiVersionMajor; }
    void SetSupportedApiVersionMajor(const int& value) { SupportedApiVersionMajor = value; }
    const int& GetSupportedApiVersionMinor() const { return SupportedApiVersionMinor; }
    void SetSupportedApiVersionMinor(const int& value) { SupportedApiVersionMinor = value; }
    const int& GetSupportedApiVersionBuild() const { return SupportedApiVersionBuild; }
    void SetSupportedApiVersionBuild(const int& value) { SupportedApiVersionBuild = value; }
    const int& GetSupportedModel() const { return SupportedModel; }
    void SetSupportedModel(const int& value) { SupportedModel = value; }
    const int& GetSupportedVornV2SwVersion() const { return SupportedVornV2SwVersion; }
    void SetSupportedVornV2SwVersion(const int& value) { SupportedVornV2SwVersion = value; }

private:
    int SupportedApiVersionMajor = 1;
    int SupportedApiVersionMinor = 24;
    int SupportedApiVersionBuild = 0;
    int SupportedModel = 2;
    int SupportedVornV2SwVersion = 1944193080;
};

} // namespace qirstream
