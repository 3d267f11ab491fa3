#pragma once

#include "support/http/HttpClientRequest.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace qirstream {

// One HTTP request to a bridge and its outcome. The caller fills in what to send, hands the
// record to the HTTP client and reads the outcome once it is finished. Only the finished and
// in-flight flags are guarded; the fields are handed over through `Finish`.
class HttpRequestInfo {
public:
    HttpRequestInfo() = default;
    HttpRequestInfo(const std::string& method, const std::string& url, const std::string& body);
    virtual ~HttpRequestInfo() = default;

    // Marks the record finished, wakes every waiter and then runs `Callback` without the lock.
    virtual void Finish();
    virtual void WaitUntilFinished();
    virtual bool IsFinished() const;
    // Marks the record in flight; false (and nothing changed) when it already is.
    virtual bool TryStart();

    const std::string& GetUrl() const { return Url; }
    void SetUrl(const std::string& value) { Url = value; }
    const std::string& GetMethod() const { return Method; }
    void SetMethod(const std::string& value) { Method = value; }
    const std::string& GetBody() const { return Body; }
    void SetBody(const std::string& value) { Body = value; }
    const bool& GetSuccess() const { return Success; }
    void SetSuccess(const bool& value) { Success = value; }
    const std::string& GetResponse() const { return Response; }
    void SetResponse(const std::string& value) { Response = value; }
    const int& GetStatusCode() const { return StatusCode; }
    void SetStatusCode(const int& value) { StatusCode = value; }
    const std::string& GetToken() const { return Token; }
    void SetToken(const std::string& value) { Token = value; }
    const std::function<void()>& GetCallback() const { return Callback; }
    void SetCallback(const std::function<void()>& value) { Callback = value; }
    const int& GetRoundTripTime() const { return RoundTripTime; }
    void SetRoundTripTime(const int& value) { RoundTripTime = value; }
    const int& GetConnectTimeout() const { return ConnectTimeout; }
    void SetConnectTimeout(const int& value) { ConnectTimeout = value; }
    const int& GetReceiveTimeout() const { return ReceiveTimeout; }
    void SetReceiveTimeout(const int& value) { ReceiveTimeout = value; }
    const int& GetRequestTimeout() const { return RequestTimeout; }
    void SetRequestTimeout(const int& value) { RequestTimeout = value; }
    // Seconds the answer may go without a byte before the request fails as timed out; 0: no limit.
    int GetIdleTimeout() const { return IdleTimeout; }
    void SetIdleTimeout(int value) { IdleTimeout = value; }
    const bool& GetLoggingEnabled() const { return LoggingEnabled; }
    void SetLoggingEnabled(const bool& value) { LoggingEnabled = value; }
    const int& GetSecurityLevel() const { return SecurityLevel; }
    void SetSecurityLevel(const int& value) { SecurityLevel = value; }
    const bool& GetSslVerificationEnabled() const { return SslVerificationEnabled; }
    void SetSslVerificationEnabled(const bool& value) { SslVerificationEnabled = value; }
    const std::string& GetExpectedCommonName() const { return ExpectedCommonName; }
    void SetExpectedCommonName(const std::string& value) { ExpectedCommonName = value; }
    const std::vector<std::string>& GetTrustedCertificates() const { return TrustedCertificates; }
    void SetTrustedCertificates(const std::vector<std::string>& value) { TrustedCertificates = value; }
    const std::unordered_map<std::string, std::string>& GetHeader() const { return Header; }
    void SetHeader(const std::unordered_map<std::string, std::string>& value) { Header = value; }
    const std::string& GetFileName() const { return FileName; }
    void SetFileName(const std::string& value) { FileName = value; }
    const bool& GetMd5DigestGenerationEnabled() const { return Md5DigestGenerationEnabled; }
    void SetMd5DigestGenerationEnabled(const bool& value) { Md5DigestGenerationEnabled = value; }
    // The most bytes of the answer's body kept; a longer answer fails the request.
    std::size_t GetMaxResponseSize() const { return MaxResponseSize; }
    void SetMaxResponseSize(std::size_t value) { MaxResponseSize = value; }
    // Runs once on the HTTP client's thread when the server has answered the TLS handshake, verified
    // or not (see support::HttpClientRequest).
    const std::function<void()>& GetHandshakeAnsweredCallback() const { return HandshakeAnsweredCallback; }
    void SetHandshakeAnsweredCallback(const std::function<void()>& value) { HandshakeAnsweredCallback = value; }

private:
    std::string Url;
    std::string Method;
    std::string Body;
    bool Success = false;
    std::string Response;
    int StatusCode = 0;
    std::string Token;
    std::function<void()> Callback;
    int RoundTripTime = 0;
    int ConnectTimeout = 10;
    int ReceiveTimeout = 30;
    int RequestTimeout = 300;
    int IdleTimeout = 0;
    bool LoggingEnabled = true;
    int SecurityLevel = 0;
    bool SslVerificationEnabled = true;
    std::string ExpectedCommonName;
    std::vector<std::string> TrustedCertificates;
    std::unordered_map<std::string, std::string> Header;
    std::string FileName;
    bool Md5DigestGenerationEnabled = false;
    std::size_t MaxResponseSize = support::HttpClientRequest::default_max_body_size;
    std::function<void()> HandshakeAnsweredCallback;

    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool inFlight = false;
};

} // namespace qirstream
