#include "ControlApi.h"

#include "JsonText.h"
#include "V2Renderer.h"

namespace bridgesim {

namespace {

void reply(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
}

void ok(httplib::Response& response) {
    reply(response, 200, "{\"ok\":true}");
}

void fail(httplib::Response& response, const std::string& error) {
    reply(response, 400, "{\"error\":" + JsonText::quote(error) + "}");
}

bool parseObject(const httplib::Request& request, rapidjson::Document& document, bool emptyAllowed) {
    if (request.body.empty() && emptyAllowed) {
        document.SetObject();
        return true;
    }
    return JsonText::parse(request.body, document) && document.IsObject();
}

size_t numberParam(const httplib::Request& request, const char* name, size_t fallback) {
    if (!request.has_param(name))
        return fallback;
    const std::string value = request.get_param_value(name);
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9)
        return fallback;
    return std::stoul(value);
}

}  // namespace

ControlApi::ControlApi(Parts parts) : parts_(std::move(parts)) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(8); };
    server_.set_payload_max_length(1024 * 1024);
    server_.set_tcp_nodelay(true);
    // A POST, PUT or PATCH without a length would be read until the client closes the connection
    // (so neither side would ever go on): it is answered at once instead.
    server_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        const bool carriesBody = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
        if (!carriesBody || request.has_header("Content-Length") || request.has_header("Transfer-Encoding")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        reply(response, 411, "{\"error\":\"a request body needs a Content-Length (an empty body: curl -d '')\"}");
        return httplib::Server::HandlerResponse::Handled;
    });
    routes();
}

ControlApi::~ControlApi() {
    stop();
}

int ControlApi::bind(const std::string& host, int port) {
    if (port == 0)
        return server_.bind_to_any_port(host);
    return server_.bind_to_port(host, port) ? port : -1;
}

void ControlApi::start() {
    mThread = std::thread([this] { server_.listen_after_bind(); });
}

void ControlApi::stop() {
    if (!mThread.joinable())
        return;
    server_.stop();
    mThread.join();
}

std::string ControlApi::stateJson() const {
    const BridgeModel model = parts_.state.snapshot();
    const V2Renderer renderer(model);
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("bridgeid");
    w.String(model.bridge.id.c_str());
    w.Key("v2");
    w.Bool(model.bridge.v2);
    w.Key("linkbutton");
    w.Bool(parts_.state.linkButtonPressed());
    w.Key("pageSize");
    w.Int(model.pageSize);
    w.Key("eventStreams");
    w.Uint64(parts_.hub.subscriberCount());
    w.Key("dtlsSessions");
    w.Uint64(parts_.dtlsSessions());
    w.Key("certificate");
    w.String(parts_.certificates.currentName().c_str());
    w.Key("applications");
    w.StartArray();
    for (const auto& app : model.applications) {
        w.StartObject();
        w.Key("username");
        w.String(app.username.c_str());
        w.Key("clientkey");
        w.String(app.clientKey.c_str());
        w.Key("name");
        w.String(app.name.c_str());
        w.Key("applicationId");
        w.String(app.applicationId.c_str());
        w.EndObject();
    }
    w.EndArray();
    w.Key("areas");
    w.StartArray();
    for (const auto& area : model.areas) {
        w.StartObject();
        w.Key("id");
        w.String(area.id.c_str());
        w.Key("v2id");
        w.String(renderer.ids().uuid("entertainment_configuration", area.id).c_str());
        w.Key("active");
        w.Bool(!area.owner.empty());
        w.Key("owner");
        w.String(area.owner.c_str());
        w.EndObject();
    }
    w.EndArray();
    w.Key("lights");
    w.StartArray();
    for (const auto& light : model.lights) {
        w.StartObject();
        w.Key("id");
        w.String(light.id.c_str());
        w.Key("v2id");
        w.String(renderer.ids().uuid("light", light.id).c_str());
        w.Key("name");
        w.String(light.name.c_str());
        w.Key("on");
        w.Bool(light.on);
        w.Key("brightness");
        w.Double(light.brightness);
        w.Key("xy");
        w.StartArray();
        w.Double(light.xy.x);
        w.Double(light.xy.y);
        w.EndArray();
        w.Key("reachable");
        w.Bool(light.reachable);
        w.EndObject();
    }
    w.EndArray();
    w.Key("zones");
    w.StartArray();
    for (const auto& zone : model.zones) {
        w.StartObject();
        w.Key("id");
        w.String(zone.id.c_str());
        w.Key("v2id");
        w.String(renderer.ids().uuid("zone", zone.id).c_str());
        w.Key("name");
        w.String(zone.name.c_str());
        w.Key("lights");
        w.StartArray();
        for (const auto& light : zone.lights)
            w.String(light.c_str());
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key("scenes");
    w.StartArray();
    for (const auto& scene : model.scenes) {
        w.StartObject();
        w.Key("id");
        w.String(scene.id.c_str());
        w.Key("v2id");
        w.String(renderer.ids().uuid("scene", scene.id).c_str());
        w.Key("name");
        w.String(scene.name.c_str());
        w.Key("zone");
        w.String(scene.zone.c_str());
        w.Key("lights");
        w.StartArray();
        for (const auto& light : scene.lights) {
            w.StartObject();
            w.Key("id");
            w.String(light.light.c_str());
            w.Key("on");
            w.Bool(light.on);
            w.Key("brightness");
            w.Double(light.brightness);
            if (light.hasXy) {
                w.Key("xy");
                w.StartArray();
                w.Double(light.xy.x);
                w.Double(light.xy.y);
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void ControlApi::routes() {
    server_.Get("/control/state",
                [this](const httplib::Request&, httplib::Response& res) { reply(res, 200, stateJson()); });

    server_.Post("/control/linkbutton", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!parseObject(req, d, true))
            return fail(res, "body must be a JSON object");
        const int seconds = JsonText::integer(d, "seconds", 30);
        if (seconds <= 0)
            return fail(res, "\"seconds\" must be positive");
        parts_.state.pressLinkButton(std::chrono::seconds(seconds));
        ok(res);
    });
    server_.Delete("/control/linkbutton", [this](const httplib::Request&, httplib::Response& res) {
        parts_.state.releaseLinkButton();
        ok(res);
    });

    server_.Post("/control/events", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!JsonText::parse(req.body, d) || !(d.IsArray() || d.IsObject()))
            return fail(res, "body must be an event object or an array of them");
        const std::string data = d.IsArray() ? req.body : "[" + req.body + "]";
        parts_.hub.publishDataArray(data, numberParam(req, "split", 0),
                                    std::chrono::milliseconds(numberParam(req, "gap_ms", 0)));
        ok(res);
    });
    server_.Post("/control/events/raw", [this](const httplib::Request& req, httplib::Response& res) {
        parts_.hub.publishRaw(req.body);
        ok(res);
    });
    server_.Post("/control/eventstream/close", [this](const httplib::Request&, httplib::Response& res) {
        parts_.hub.endAll(EventHub::Ending::Close);
        ok(res);
    });
    server_.Post("/control/eventstream/reset", [this](const httplib::Request&, httplib::Response& res) {
        parts_.hub.endAll(EventHub::Ending::Reset);
        ok(res);
    });

    // The bridge's entertainment state reset: every area stopped and the event streams closed, with
    // no event sent.
    server_.Post("/control/streaming/reset", [this](const httplib::Request&, httplib::Response& res) {
        parts_.state.endStreamsSilently();
        parts_.hub.endAll(EventHub::Ending::Close);
        ok(res);
    });

    server_.Post(R"(/control/lights/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!parseObject(req, d, false))
            return fail(res, "body must be a JSON object");
        BridgeState::LightChange change;
        if (const auto* v = JsonText::member(d, "name"); v && v->IsString())
            change.name = v->GetString();
        if (const auto* v = JsonText::member(d, "on"); v && v->IsBool())
            change.on = v->GetBool();
        if (const auto* v = JsonText::member(d, "reachable"); v && v->IsBool())
            change.reachable = v->GetBool();
        if (const auto* v = JsonText::member(d, "brightness"); v && v->IsNumber())
            change.brightness = v->GetDouble();
        if (const auto* v = JsonText::member(d, "xy");
            v && v->IsArray() && v->Size() == 2 && (*v)[0].IsNumber() && (*v)[1].IsNumber())
            change.xy = XY{(*v)[0].GetDouble(), (*v)[1].GetDouble()};
        if (!parts_.state.changeLights({{req.matches[1].str(), change}}))
            return fail(res, "unknown light");
        ok(res);
    });

    server_.Post(R"(/control/entertainment/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!parseObject(req, d, false))
            return fail(res, "body must be a JSON object");
        const std::string area = req.matches[1].str();
        const auto* name = JsonText::member(d, "name");
        if (name && !name->IsString())
            return fail(res, "\"name\" must be a string");
        if (name && !parts_.state.renameArea(area, name->GetString()))
            return fail(res, "unknown area");
        if (name && !JsonText::member(d, "owner"))
            return ok(res);
        const std::string owner = JsonText::string(d, "owner");
        if (!owner.empty() && !parts_.state.snapshot().findApplication(owner))
            return fail(res, "unknown owner");
        if (parts_.state.setAreaOwner(area, owner) != BridgeState::StreamResult::Ok)
            return fail(res, "unknown area");
        ok(res);
    });
    server_.Delete(R"(/control/entertainment/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!parts_.state.deleteArea(req.matches[1].str()))
            return fail(res, "unknown area");
        ok(res);
    });
    server_.Post(R"(/control/entertainment/([^/]+)/restore)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     if (!parts_.state.restoreArea(req.matches[1].str()))
                         return fail(res, "no deleted area with that id");
                     ok(res);
                 });

    server_.Post("/control/settings", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!parseObject(req, d, false))
            return fail(res, "body must be a JSON object");
        if (const auto* v = JsonText::member(d, "pageSize")) {
            if (!v->IsInt() || v->GetInt() < 0)
                return fail(res, "\"pageSize\" must be 0 or more");
            parts_.state.setPageSize(v->GetInt());
        }
        ok(res);
    });

    server_.Post("/control/dtls", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!parseObject(req, d, false))
            return fail(res, "body must be a JSON object");
        const auto* v = JsonText::member(d, "dropClientHellos");
        if (!v || !v->IsInt() || v->GetInt() < 0 || v->GetInt() > 100)
            return fail(res, "\"dropClientHellos\" must be 0 to 100");
        parts_.dropClientHellos(v->GetInt());
        ok(res);
    });

    server_.Get("/control/faults",
                [this](const httplib::Request&, httplib::Response& res) { reply(res, 200, parts_.faults.toJson()); });
    server_.Post("/control/faults", [this](const httplib::Request& req, httplib::Response& res) {
        std::string error;
        auto rule = FaultInjector::parse(req.body, error);
        if (!rule)
            return fail(res, error);
        parts_.faults.add(*rule);
        ok(res);
    });
    server_.Delete("/control/faults", [this](const httplib::Request&, httplib::Response& res) {
        parts_.faults.clear();
        ok(res);
    });

    server_.Get("/control/certificate", [this](const httplib::Request&, httplib::Response& res) {
        reply(res, 200,
              "{\"name\":" + JsonText::quote(parts_.certificates.currentName()) +
                  ",\"pem\":" + JsonText::quote(parts_.certificates.currentPem()) + "}");
    });
    server_.Post("/control/certificate", [this](const httplib::Request& req, httplib::Response& res) {
        rapidjson::Document d;
        if (!parseObject(req, d, false))
            return fail(res, "body must be a JSON object");
        std::string error;
        const std::string name = JsonText::string(d, "name");
        const bool done = name.empty() ? parts_.certificates.useFiles(JsonText::string(d, "cert"),
                                                                      JsonText::string(d, "key"), "file", error)
                                       : parts_.certificates.useNamed(name, error);
        if (!done)
            return fail(res, error);
        ok(res);
    });

    server_.Get("/control/requests",
                [this](const httplib::Request&, httplib::Response& res) { reply(res, 200, parts_.requests.toJson()); });
    server_.Delete("/control/requests", [this](const httplib::Request&, httplib::Response& res) {
        parts_.requests.clear();
        ok(res);
    });
    server_.Get("/control/frames", [this](const httplib::Request& req, httplib::Response& res) {
        reply(res, 200, parts_.frames.toJson(numberParam(req, "last", 0)));
    });
    server_.Delete("/control/frames", [this](const httplib::Request&, httplib::Response& res) {
        parts_.frames.clear();
        ok(res);
    });

    server_.Post("/control/reset", [this](const httplib::Request&, httplib::Response& res) {
        std::string error;
        if (!parts_.reset(error))
            return reply(res, 500, "{\"error\":" + JsonText::quote(error) + "}");
        ok(res);
    });
}

}  // namespace bridgesim
