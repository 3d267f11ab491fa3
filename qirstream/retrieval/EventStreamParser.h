#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qirstream {

// Cuts the text of a server-sent event stream into the data of its events.
//
// Fields count only at the start of a line; only an empty line ends an event,
// and its "data" lines are joined with line feeds, wherever its "id", "event"
// and "retry" lines stand among them (they and comment lines are read past).
// So the text inside an event's data (a light named "Kid: lamp", say) can
// never end or split an event.
//
// The text kept between pieces is bounded: a line or an event larger than the
// limit sets the overflow mark and drops what was kept (an event whose empty
// line never comes ends there).
class EventStreamParser {
public:
    static constexpr std::size_t DefaultLimit = 4 * 1024 * 1024;

    explicit EventStreamParser(std::size_t limit = DefaultLimit);

    // Takes the next piece of the stream; returns the data of every event the
    // piece completed, in order.
    std::vector<std::string> Append(const std::string& piece);
    // Forgets every partial line and event, and the overflow mark.
    void Clear();
    bool Overflowed() const { return overflowed; }
    // Text held for events that are not complete yet.
    std::size_t Pending() const { return partialLine.size() + eventData.size(); }

private:
    // Finds the ends of the lines of one piece, in order.
    class LineEnds {
    public:
        explicit LineEnds(const std::string& piece);
        // The first carriage return or line feed at or after `start`; npos when there is none.
        std::size_t From(std::size_t start);

    private:
        const std::string& piece;
        // The first of each at or after the last start; npos when none is left.
        std::size_t lineFeed;
        std::size_t carriageReturn;
    };

    void TakeLine(const std::string& line, std::vector<std::string>& events);

    std::size_t limit;
    std::string partialLine;
    std::string eventData;
    bool hasData = false;
    // The previous piece ended in a carriage return: a line feed opening the next one belongs to it.
    bool afterCarriageReturn = false;
    bool overflowed = false;
};

} // namespace qirstream
