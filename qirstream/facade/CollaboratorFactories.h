#pragma once

#include "qirstream/facade/DefaultCollaborators.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "support/execution/Factory.h"

#include <functional>
#include <memory>
#include <string>

// The replaceable factories through which the streaming facade obtains its collaborators. An
// application installs its own with `set` on a factory before it builds the facade; a factory
// nobody replaced serves the SDK default.

namespace qirstream {

using HttpClientFactory = support::Factory<std::unique_ptr<IHttpClient>()>;
using TimeManagerFactory = support::Factory<std::unique_ptr<ITimeManager>()>;
using ConnectionMonitorFactory = support::Factory<std::unique_ptr<IConnectionMonitor>(
    std::shared_ptr<IBridgeHttpClient>, std::shared_ptr<AppSettings>)>;
using MixerFactory = support::Factory<std::unique_ptr<IMixer>(std::shared_ptr<AppSettings>)>;
using BridgeStorageAccessorFactory = support::Factory<std::unique_ptr<IBridgeStorageAccessor>(
    const std::string&, std::shared_ptr<AppSettings>, std::shared_ptr<BridgeSettings>)>;
using MessageDispatcherFactory = support::Factory<std::unique_ptr<IMessageDispatcher>()>;
using MessageTranslatorFactory = support::Factory<std::unique_ptr<IMessageTranslator>(std::string)>;
using ConnectorFactory = support::Factory<std::unique_ptr<IConnector>(std::shared_ptr<Config>)>;
using BasicGroupLightControllerFactory =
    support::Factory<std::unique_ptr<IBasicGroupLightController>(std::shared_ptr<IBridgeHttpClient>)>;
using StreamFactoryFunction =
    support::Factory<std::unique_ptr<IStream>(std::shared_ptr<StreamSettings>, std::shared_ptr<AppSettings>,
                                              std::shared_ptr<ITimeManager>, std::shared_ptr<IConnector>)>;
using ConnectFactory = support::Factory<std::unique_ptr<IConnect>(
    std::shared_ptr<IBridgeHttpClient>, std::shared_ptr<IMessageDispatcher>, std::shared_ptr<BridgeSettings>,
    std::shared_ptr<AppSettings>, std::shared_ptr<IStream>, std::shared_ptr<IBridgeStorageAccessor>)>;
using EntropyProviderFactory = support::Factory<std::unique_ptr<EntropyProviderBase>()>;

} // namespace qirstream

// Each default is a function over the plain default factory, built when the factory is first
// used while nothing was installed.
#define QIRSTREAM_DEFAULT_FACTORY(FactoryType, function)                                       \
    template <>                                                                                \
    struct default_object<qirstream::FactoryType::Function, support::detail::DefaultContext> { \
        static qirstream::FactoryType::Function get() { return &qirstream::function; }         \
    };

QIRSTREAM_DEFAULT_FACTORY(HttpClientFactory, CreateDefaultHttpClient)
QIRSTREAM_DEFAULT_FACTORY(TimeManagerFactory, CreateDefaultTimeManager)
QIRSTREAM_DEFAULT_FACTORY(ConnectionMonitorFactory, CreateDefaultConnectionMonitor)
QIRSTREAM_DEFAULT_FACTORY(MixerFactory, CreateDefaultMixer)
QIRSTREAM_DEFAULT_FACTORY(BridgeStorageAccessorFactory, CreateDefaultBridgeStorageAccessor)
QIRSTREAM_DEFAULT_FACTORY(MessageDispatcherFactory, CreateDefaultMessageDispatcher)
QIRSTREAM_DEFAULT_FACTORY(MessageTranslatorFactory, CreateDefaultMessageTranslator)
QIRSTREAM_DEFAULT_FACTORY(ConnectorFactory, CreateDefaultConnector)
QIRSTREAM_DEFAULT_FACTORY(BasicGroupLightControllerFactory, CreateDefaultBasicGroupLightController)
QIRSTREAM_DEFAULT_FACTORY(StreamFactoryFunction, CreateDefaultStream)
QIRSTREAM_DEFAULT_FACTORY(ConnectFactory, CreateDefaultConnect)

#undef QIRSTREAM_DEFAULT_FACTORY
