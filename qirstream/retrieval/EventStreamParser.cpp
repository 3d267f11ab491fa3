#include "qirstream/retrieval/EventStreamParser.h"

#include <algorithm>

namespace qirstream {

EventStreamParser::LineEnds::LineEnds(const std::string& piece)
    : piece(piece)
    , lineFeed(piece.find('\n'))
    , carriageReturn(piece.find('\r'))
{
}

std::size_t EventStreamParser::LineEnds::From(std::size_t start)
{
    // Each kind of end is looked for again only once the lines have passed the one found: a piece
    // of long lines, or of many lines with no carriage return at all, is read once.
    if (lineFeed != std::string::npos && lineFeed < start) {
        lineFeed = piece.find('\n', start);
    }
    if (carriageReturn != std::string::npos && carriageReturn < start) {
        carriageReturn = piece.find('\r', start);
    }
    return std::min(lineFeed, carriageReturn);
}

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
    LineEnds ends(piece);
    while (start < piece.size()) {
        const std::size_t end = ends.From(start);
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
