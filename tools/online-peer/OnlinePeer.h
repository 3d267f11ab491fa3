#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class ContentReader;
class Server;
struct Response;
}  // namespace httplib

namespace corvane::peer {

// Loopback stand-in for the online services, on 127.0.0.1 and free ports:
//   HTTPS (the given certificate):
//     GET  /v1/checkUpdate, /deviceupdate/v1/checkUpdate   the update answer (SetUpdateAnswer)
//     GET  /default/lomrBetaWhitelist                      the beta answer (SetBetaAnswer)
//     GET  /packages/<name>                                a package's bytes (SetPackage)
//     POST /2/httpapi                                      analytics ingestion: records the body
//   HTTP:
//     PUT  /<key>   an S3 bucket: stores the object when its SigV4 signature is valid for the
//                   configured credentials, else 403
// The HTTPS services answer at the pace SetServicePace sets, the bucket at SetS3Pace's. Every
// request is recorded.
class OnlinePeer {
public:
    struct Options {
        std::string certificateFile;
        std::string privateKeyFile;
        std::string s3AccessKeyId;
        std::string s3SecretKey;
    };

    struct Seen {
        std::string method;
        std::string path;
        std::string target;  // path and query as sent
        std::multimap<std::string, std::string> headers;
        std::string body;
        int status = 0;
        std::string header(const std::string& name) const;
    };

    // How a service answers. A pace that holds a connection holds it while the pace stays set
    // (setting any pace lets the held connections go) or until the peer stops.
    enum class Pace {
        Prompt,       // at once (an update check after the update delay)
        Never,        // reads the request, then holds the connection without a word
        HeadersOnly,  // sends the status line and the headers, then holds the connection
        Trickle,      // a body of a byte every half second (2 B/s) for kTrickleSeconds
        Late,         // in full, after the late delay (SetLateDelay; kLateSeconds unless set)
        Drain,        // reads the request's body at kDrainBytesPerSecond, then answers at once
    };
    static constexpr int kTrickleSeconds = 15;
    static constexpr int kLateSeconds = 12;
    static constexpr int kDrainBytesPerSecond = 1024;
    // The pace a command-line word names ("prompt", "never", "headers", "trickle", "late",
    // "drain"); false for any other word.
    static bool PaceNamed(const std::string& word, Pace& pace);

    struct StoredObject {
        std::string key;
        std::string body;
        std::string tagging;
        std::string contentType;
    };

    explicit OnlinePeer(const Options& options);
    ~OnlinePeer();
    OnlinePeer(const OnlinePeer&) = delete;
    OnlinePeer& operator=(const OnlinePeer&) = delete;

    int HttpsPort() const { return m_httpsPort; }
    int S3Port() const { return m_s3Port; }
    std::string HttpsBase() const { return "https://127.0.0.1:" + std::to_string(m_httpsPort); }

    void SetUpdateAnswer(int status, const std::string& body);
    // Update checks are answered this long after they arrive (none by default).
    void SetUpdateDelay(std::chrono::milliseconds delay);
    void SetBetaAnswer(int status, const std::string& body);
    void SetServicePace(Pace pace);
    void SetLateDelay(std::chrono::milliseconds delay);
    void SetS3Pace(Pace pace);
    void SetPackage(const std::string& name, const std::string& bytes);
    // The next `count` analytics posts are answered with `status`; later ones with 200 again.
    void FailAnalyticsPosts(int count, int status);
    // While set, analytics posts are held unanswered (until cleared or the peer stops).
    void HoldAnalyticsPosts(bool hold);

    // Waits until `count` analytics posts are being held.
    bool WaitForHeldPosts(int count, std::chrono::milliseconds timeout) const;

    std::vector<Seen> Requests(const std::string& pathPrefix) const;
    std::vector<std::string> AnalyticsBodies(bool acceptedOnly) const;
    bool WaitForRequests(const std::string& pathPrefix, size_t count, std::chrono::milliseconds timeout) const;
    std::vector<StoredObject> Objects() const;
    int S3Rejections() const;
    std::string LastS3Refusal() const;

private:
    void InstallHttpsRoutes();
    void InstallS3Routes();
    void Record(const Seen& seen);
    void SetPace(Pace& setting, Pace pace);
    // A copy of a setting, taken under the lock.
    template <typename Setting>
    Setting Read(const Setting& setting) const;
    // Answers with the status and content at the pace, and records the request.
    void Answer(Pace pace, Seen seen, httplib::Response& response, const std::string& body,
                const std::string& contentType);
    // Holds the connection while the pace stays set or until the peer stops.
    void HoldWhileThePaceStays();
    // False when the peer stopped meanwhile.
    bool WaitUnlessStopped(std::chrono::milliseconds time);
    std::string ReadBody(const httplib::ContentReader& read, Pace pace);
    void TrickleAnswer(httplib::Response& response);

    std::unique_ptr<httplib::Server> m_https;
    std::unique_ptr<httplib::Server> m_s3;
    std::thread m_httpsThread;
    std::thread m_s3Thread;
    int m_httpsPort = 0;
    int m_s3Port = 0;
    Options m_options;

    mutable std::mutex mMutex;
    mutable std::condition_variable m_changed;
    bool mStopping = false;
    int m_updateStatus = 200;
    std::string m_updateBody = "{\"updates\":[]}";
    std::chrono::milliseconds m_updateDelay{0};
    std::chrono::milliseconds m_lateDelay{std::chrono::seconds(kLateSeconds)};
    int m_betaStatus = 200;
    std::string m_betaBody = "{\"beta\":false}";
    std::map<std::string, std::string> m_packages;
    int m_failPosts = 0;
    int m_failStatus = 500;
    bool m_holdPosts = false;
    int m_heldPosts = 0;
    std::vector<Seen> m_seen;
    std::vector<StoredObject> m_objects;
    Pace m_servicePace = Pace::Prompt;
    Pace m_s3Pace = Pace::Prompt;
    // Counts the paces set, so that a held connection knows when its pace was replaced.
    unsigned m_paceChanges = 0;
    int m_s3Rejections = 0;
    std::string m_lastRefusal;
};

}  // namespace corvane::peer
