#include <gtest/gtest.h>

#include <string>

#include "support/http/LogRedaction.h"

using support::redact_body;
using support::redact_url;

TEST(LogRedaction, MasksTheApiUserAndSecretQueryValues) {
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"https://10.0.0.2/api/AbCdEf123/lights/1/state", "https://10.0.0.2/api/***/lights/1/state"},
        {"https://10.0.0.2/api/AbCdEf123", "https://10.0.0.2/api/***"},
        {"https://10.0.0.2/api/AbCdEf123?x=1", "https://10.0.0.2/api/***?x=1"},
        {"https://10.0.0.2/api/config", "https://10.0.0.2/api/config"},
        {"https://10.0.0.2/api/nouser/config", "https://10.0.0.2/api/nouser/config"},
        {"https://10.0.0.2/api/", "https://10.0.0.2/api/"},
        {"https://h/x?access_token=abc&page=2", "https://h/x?access_token=***&page=2"},
        {"https://h/x?page=2&apiKey=abc#frag", "https://h/x?page=2&apiKey=***#frag"},
        {"https://h/x?q=/api/secret", "https://h/x?q=/api/secret"},
        {"https://h/plain/path", "https://h/plain/path"},
        {"https://10.0.0.2/api//AbCdEf123/lights", "https://10.0.0.2/api//***/lights"},
        {"https://10.0.0.2/api///AbCdEf123", "https://10.0.0.2/api///***"},
        {"https://10.0.0.2/API/AbCdEf123/config", "https://10.0.0.2/API/***/config"},
        {"https://10.0.0.2/Api/AbCdEf123", "https://10.0.0.2/Api/***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redact_url(c.url), c.expected) << c.url;
    }
}

TEST(LogRedaction, MasksSecretJsonStringValues) {
    struct Case {
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"devicetype":"app#pc","generateclientkey":true})", R"({"devicetype":"app#pc","generateclientkey":true})"},
        {R"([{"success":{"username":"u1","clientkey":"K2"}}])", R"([{"success":{"username":"***","clientkey":"***"}}])"},
        {R"({"access_token" : "a\"b", "on":true})", R"({"access_token" : "***", "on":true})"},
        {R"({"password":"cut off)", R"({"password":"***)"},
        {"not json at all", "not json at all"},
        {R"({"config":{"whitelist":{"KEY1":{"name":"app#pc"},"KEY2" : {"name":"x"}},"name":"Bridge"}})",
            R"({"config":{"whitelist":{"***":{"name":"app#pc"},"***" : {"name":"x"}},"name":"Bridge"}})"},
        {R"({"stream":{"proxymode":"auto","owner":"KEY1","active":true}})",
            R"({"stream":{"proxymode":"auto","owner":"***","active":true}})"},
        {R"({"owner":{"rid":"r1","rtype":"device"}})", R"({"owner":{"rid":"r1","rtype":"device"}})"},
        {R"({"WhiteList":{"KEY1":{}}, "after":{"A2":"v"}})", R"({"WhiteList":{"***":{}}, "after":{"A2":"v"}})"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redact_body(c.body), c.expected) << c.body;
    }
}
