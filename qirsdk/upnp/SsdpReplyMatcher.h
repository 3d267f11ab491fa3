#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qirsdk {

// Finds the SSDP replies of a bridge in collected reply text, line by line and without
// backtracking, so that the time and stack it takes stay linear in the text whatever its lines
// hold. It finds what the two reply patterns of the discovery constants find:
//
//   rootdevice reply: LOCATION: http://HOST:PORT..  SERVER: ..Vantrel/VERSION  ST: ..
//                     USN: uuid:..-MAC12::upnp:rootdevice, then optionally qir-bridgeid: ID
//   bridge-id reply:  LOCATION: http://HOST:PORT..  SERVER: ..Vantrel/VERSION  qir-bridgeid: ID
//
// with each line directly after the previous one, CR LF between them.
class SsdpReplyMatcher {
public:
    struct Match {
        std::size_t end = 0;  // offset just after the match
        std::string host;
        std::string api_version;
        std::string mac;        // rootdevice reply: the 12 letters or digits ending the uuid
        bool has_bridge_id = false;
        std::string bridge_id;  // the id line's value, when there is one
    };

    // The leftmost match at or after `from`; nothing when there is none.
    static std::optional<Match> find_rootdevice_reply(std::string_view text, std::size_t from);
    static std::optional<Match> find_bridge_id_reply(std::string_view text, std::size_t from);

private:
    using MatchAt = std::optional<Match> (*)(std::string_view text, std::size_t start);

    // The first start of a reply at or after `from` at which `match_at` matches.
    static std::optional<Match> find_first(std::string_view text, std::size_t from, MatchAt match_at);
    static std::optional<Match> match_rootdevice_reply(std::string_view text, std::size_t start);
    static std::optional<Match> match_bridge_id_reply(std::string_view text, std::size_t start);
    // LOCATION and SERVER lines from `start`; `next` becomes the offset after the SERVER line.
    static bool match_location_and_server(std::string_view text, std::size_t start, Match& match, std::size_t& next);
};

}  // namespace qirsdk
