#include "qirstream/retrieval/EventStreamParser.h"

namespace qirstream {

EventStreamParser::EventStreamParser(std::size_t limit)
    : limit(limit)
{
}

std::vector<std::string> EventStreamParser::Append(const std::string& piece)
{
    std::vector<std::string> events;
    if (piece.empty()) {
        // Nothing arrived: a carriage return that ended the last piece still waits for its line feed.
        return events;
    }
    std::size_t start = 0;
    if (afterCarriageReturn && piece[0] == '\n') {
        start = 1;
    }
    afterCarriageReturn = false;
    while (start < piece.size()) {
        const std::size_t end = piece.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            partialLine.append(piece, start, std::string::npos);
            break;
        }
        partialLine.append(piece, start, end - start);
        TakeLine(partialLine, events);
        partialLine.clear();
        start = end + 1;
        if (piece[end] == '\r') {
            if (start == piece.size()) {
                afterCarriageReturn = true;
            } else if (piece[start] == '\n') {
                ++start;
            }
        }
    }
    if (Pending() > limit) {
        overflowed = true;
        partialLine.clear();
        eventData.clear();
        hasData = false;
    }
    return events;
}

void EventStreamParser::Clear()
{
    partialLine.clear();
    eventData.clear();
    hasData = false;
    afterCarriageReturn = false;
    overflowed = false;
}

void EventStreamParser::TakeLine(const std::string& line, std::vector<std::string>& events)
{
    if (line.empty()) {
        if (hasData) {
            events.push_back(std::move(eventData));
        }
        eventData.clear();
        hasData = false;
        return;
    }
    if (line[0] == ':') {
        return;
    }
    const std::size_t colon = line.find(':');
    if (line.compare(0, colon, "data") != 0) {
        return;
    }
    std::size_t value = colon == std::string::npos ? line.size() : colon + 1;
    if (value < line.size() && line[value] == ' ') {
        ++value;
    }
    if (hasData) {
        eventData += '\n';
    }
    eventData.append(line, value, std::string::npos);
    hasData = true;
}

} // namespace qirstream
