// The channel between a module child and the process that started it: two
// pipes of their own, one for requests to the child and one for its
// messages back, so that nothing a module writes on its standard output is
// taken for a message. Each message is one JSON object on one line (the
// encoding escapes line ends within it). The child is given the two pipes'
// handles on its command line as one word, "REQUESTS,MESSAGES".
#pragma once

#include <windows.h>

#include <boost/json.hpp>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gaugehost {

// Lines longer than this are cut there: a child's output is not trusted to end its lines.
inline constexpr std::size_t longestChannelLine = 16u << 20;

std::string encodeMessage(const boost::json::object& message);
// The message on `line`; none when it is no JSON object.
std::optional<boost::json::object> decodeMessage(std::string_view line);

// Splits what a pipe gives into lines, without their line ends, calling
// `line` for each; the rest waits for more, or for finish().
class LineSplitter {
public:
    template <class Sink>
    void add(const char* bytes, std::size_t count, Sink&& line) {
        pending_.append(bytes, count);
        std::size_t start = 0, newline;
        while ((newline = pending_.find('\n', start)) != std::string::npos) {
            std::size_t end = newline;
            if (end > start && pending_[end - 1] == '\r') --end;
            line(pending_.substr(start, end - start));
            start = newline + 1;
        }
        pending_.erase(0, start);
        if (pending_.size() > longestChannelLine) line(std::exchange(pending_, {}));
    }
    template <class Sink>
    void finish(Sink&& line) {
        if (!pending_.empty()) line(std::exchange(pending_, {}));
    }

private:
    std::string pending_;
};

// The child's side of the channel.
class ChildChannel {
public:
    // From the word on the child's command line; HostError when it names no two handles.
    explicit ChildChannel(const std::string& word);
    // Says `message`, whole, from any thread; false once the parent has gone.
    bool say(const boost::json::object& message);
    // The next request, waiting for it; none once the parent has gone.
    // Lines that are no JSON object are passed over.
    std::optional<boost::json::object> next();

private:
    HANDLE requests_, messages_;
    std::mutex saying_;
    LineSplitter split_;
    std::deque<boost::json::object> waiting_;   // read, not yet asked for
};

}  // namespace gaugehost
