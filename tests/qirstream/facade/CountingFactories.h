#pragma once

#include "FacadeFakes.h"
#include "qirstream/facade/CollaboratorFactories.h"
#include "support/execution/ProviderOverride.h"

#include <memory>
#include <string>

namespace qirstream::facade_test {

// Replaces every collaborator factory of the facade for the object's lifetime with one that
// makes fakes, notes its call in the journal and keeps what it was given and what it made.
class CountingFactories {
public:
    template <typename F>
    using Override = support::ProviderOverride<typename F::Function>;

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    std::shared_ptr<IBridgeHttpClient> monitorClient, lightClient, connectClient;
    std::shared_ptr<AppSettings> monitorSettings, mixerSettings;
    std::string storageFileName, translatorLanguage;
    std::shared_ptr<Config> connectorConfig;
    std::shared_ptr<IConnector> streamConnector;
    std::shared_ptr<ITimeManager> streamTimeManager;
    std::shared_ptr<IMessageDispatcher> connectDispatcher;
    std::shared_ptr<IStream> connectStream;
    std::shared_ptr<IBridgeStorageAccessor> connectStorage;

    FakeMonitor* monitor = nullptr;
    FakeDispatcher* dispatcher = nullptr;
    FakeStream* stream = nullptr;
    FakeConnect* connect = nullptr;
    FakeGroupLightController* lights = nullptr;
    FakeMixer* mixer = nullptr;
    int connectorsMade = 0;

private:
    Override<HttpClientFactory> http{[this] {
        journal->Add("make HttpClient");
        return std::make_unique<FakeHttpClient>();
    }};
    Override<TimeManagerFactory> time{[this] {
        journal->Add("make TimeManager");
        return std::make_unique<TimeManager>();
    }};
    Override<ConnectionMonitorFactory> monitorFactory{
        [this](std::shared_ptr<IBridgeHttpClient> client, std::shared_ptr<AppSettings> settings) {
            journal->Add("make ConnectionMonitor");
            monitorClient = client;
            monitorSettings = settings;
            auto made = std::make_unique<FakeMonitor>(journal);
            monitor = made.get();
            return made;
        }};
    Override<MixerFactory> mixerFactory{[this](std::shared_ptr<AppSettings> settings) {
        journal->Add("make Mixer");
        mixerSettings = settings;
        auto made = std::make_unique<FakeMixer>(journal);
        mixer = made.get();
        return made;
    }};
    Override<BridgeStorageAccessorFactory> storage{
        [this](const std::string& fileName, std::shared_ptr<AppSettings>, std::shared_ptr<BridgeSettings>) {
            journal->Add("make BridgeStorageAccessor");
            storageFileName = fileName;
            return std::make_unique<FakeStorage>();
        }};
    Override<MessageDispatcherFactory> dispatcherFactory{[this] {
        journal->Add("make MessageDispatcher");
        auto made = std::make_unique<FakeDispatcher>(journal);
        dispatcher = made.get();
        return made;
    }};
    Override<MessageTranslatorFactory> translator{[this](std::string language) {
        journal->Add("make MessageTranslator");
        translatorLanguage = language;
        return std::make_unique<FakeTranslator>(language + ":");
    }};
    Override<ConnectorFactory> connector{[this](std::shared_ptr<Config> config) {
        journal->Add("make Connector");
        connectorConfig = config;
        ++connectorsMade;
        return std::make_unique<FakeConnector>(journal, "connector" + std::to_string(connectorsMade));
    }};
    Override<BasicGroupLightControllerFactory> lightFactory{[this](std::shared_ptr<IBridgeHttpClient> client) {
        journal->Add("make BasicGroupLightController");
        lightClient = client;
        auto made = std::make_unique<FakeGroupLightController>(journal);
        lights = made.get();
        return made;
    }};
    Override<StreamFactoryFunction> streamFactory{[this](std::shared_ptr<StreamSettings>,
                                                      std::shared_ptr<AppSettings>, std::shared_ptr<ITimeManager> tm,
                                                      std::shared_ptr<IConnector> conn) {
        journal->Add("make Stream");
        streamTimeManager = tm;
        streamConnector = conn;
        auto made = std::make_unique<FakeStream>(journal, conn);
        stream = made.get();
        return made;
    }};
    Override<ConnectFactory> connectFactory{
        [this](std::shared_ptr<IBridgeHttpClient> client, std::shared_ptr<IMessageDispatcher> disp,
            std::shared_ptr<BridgeSettings>, std::shared_ptr<AppSettings>, std::shared_ptr<IStream> s,
            std::shared_ptr<IBridgeStorageAccessor> store) {
            journal->Add("make Connect");
            connectClient = client;
            connectDispatcher = disp;
            connectStream = s;
            connectStorage = store;
            auto made = std::make_unique<FakeConnect>(journal);
            connect = made.get();
            return made;
        }};
};

}  // namespace qirstream::facade_test
