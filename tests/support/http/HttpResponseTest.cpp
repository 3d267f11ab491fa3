#include <gtest/gtest.h>

#include "support/http/HttpRequestError.h"
#include "support/http/HttpResponse.h"

using support::HttpRequestError;
using support::HttpResponse;

TEST(HttpRequestError, DefaultAndMessageConstructorsCarryNoCurlCode) {
    HttpRequestError empty;
    EXPECT_EQ(empty.get_message(), "");
    EXPECT_EQ(empty.get_code(), HttpRequestError::SUCCESS);
    EXPECT_EQ(empty.get_curl_code(), 0);

    HttpRequestError timeout("late", HttpRequestError::TIMEOUT);
    EXPECT_EQ(timeout.get_message(), "late");
    EXPECT_EQ(timeout.get_code(), 5);
    EXPECT_EQ(timeout.get_curl_code(), 0);
}

TEST(HttpResponse, DefaultResponseIsEmptyAndHeaderLookupsNeverReturnNull) {
    HttpResponse response;
    EXPECT_EQ(response.get_status_code(), 0);
    EXPECT_EQ(response.get_body(), "");
    EXPECT_EQ(response.get_body_size(), 0u);
    EXPECT_TRUE(response.get_certificates().empty());
    EXPECT_EQ(response.get_md5_digest(), "");
    EXPECT_EQ(response.get_downloaded_size(), 0);
    EXPECT_EQ(response.get_local_port(), 0);
    ASSERT_NE(response.get_header("anything"), nullptr);
    EXPECT_STREQ(response.get_header("anything"), "");
    EXPECT_STREQ(response.get_header(nullptr), "");
}

TEST(HttpResponse, HeaderNamesAreCaseInsensitiveAndLaterValuesWin) {
    HttpResponse response;
    response.set_header("Content-Type", "text/plain");
    response.set_header("content-type", "application/json");
    EXPECT_STREQ(response.get_header("CONTENT-TYPE"), "application/json");
    response.set_header("X-Empty", "");
    EXPECT_STREQ(response.get_header("x-empty"), "");
}

TEST(HttpResponse, BinaryBodySurvivesCopyAndClone) {
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    HttpResponse response(200, bytes, sizeof(bytes));
    EXPECT_EQ(response.get_body_size(), 5u);
    auto clone = response.clone();
    EXPECT_EQ(clone->get_body(), std::string(bytes, sizeof(bytes)));
}

TEST(HttpResponse, CopyKeepsDownloadFieldsWhileCloneDropsThem) {
    HttpResponse response(201, "body");
    response.set_header("ETag", "x1");
    response.set_certificates({"pem-1", "pem-2"});
    response.set_md5_digest("0123456789abcdef0123456789abcdef");
    response.set_downloaded_size(1234);
    response.set_local_port(40000);

    HttpResponse copy(response);
    EXPECT_EQ(copy.get_md5_digest(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(copy.get_downloaded_size(), 1234);
    EXPECT_EQ(copy.get_local_port(), 40000);

    auto clone = response.clone();
    EXPECT_EQ(clone->get_status_code(), 201);
    EXPECT_EQ(clone->get_body(), "body");
    EXPECT_STREQ(clone->get_header("etag"), "x1");
    EXPECT_EQ(clone->get_certificates(), (std::vector<std::string>{"pem-1", "pem-2"}));
    EXPECT_EQ(clone->get_md5_digest(), "");
    EXPECT_EQ(clone->get_downloaded_size(), 0);
    EXPECT_EQ(clone->get_local_port(), 0);
}
