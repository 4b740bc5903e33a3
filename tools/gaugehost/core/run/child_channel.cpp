/*
 * Carries JSON objects, one to a line, over two pipe handles parsed from a single word. say()
 * writes a message under a lock, while next() reads bytes, has split_ cut them into lines and
 * queues the decoded objects in waiting_. next() takes no lock, so one thread at a time may call
 * it.
 */
#include "core/run/child_channel.h"

#include <cstdlib>

#include "core/base/host_error.h"

namespace gaugehost {

namespace json = boost::json;

std::string encodeMessage(const json::object& message) { return json::serialize(message) + "\n"; }

std::optional<json::object> decodeMessage(std::string_view line) {
    boost::system::error_code error;
    json::value value = json::parse(line, error);
    if (error || !value.is_object()) return std::nullopt;
    return std::move(value.as_object());
}

namespace {

HANDLE handleNamed(const std::string& digits) {
    // Signs and spaces are refused here because strtoull would accept them.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        throw HostError("the channel must be two handle values, REQUESTS,MESSAGES");
    return reinterpret_cast<HANDLE>(std::uintptr_t(std::strtoull(digits.c_str(), nullptr, 10)));
}

}  // namespace

ChildChannel::ChildChannel(const std::string& word) {
    const std::size_t comma = word.find(',');
    if (comma == std::string::npos) throw HostError("the channel must be two handle values, REQUESTS,MESSAGES");
    requests_ = handleNamed(word.substr(0, comma));
    messages_ = handleNamed(word.substr(comma + 1));
}

bool ChildChannel::say(const json::object& message) {
    const std::string line = encodeMessage(message);
    // Without the lock, lines from two threads could mix in the pipe.
    std::lock_guard<std::mutex> held(saying_);
    DWORD written = 0;
    return WriteFile(messages_, line.data(), DWORD(line.size()), &written, nullptr) && written == line.size();
}

std::optional<json::object> ChildChannel::next() {
    // One read may bring several requests or only part of one, so the queue is emptied before the
    // pipe is read again.
    while (waiting_.empty()) {
        char buffer[4096];
        DWORD count = 0;
        if (!ReadFile(requests_, buffer, sizeof buffer, &count, nullptr) || !count) return std::nullopt;
        split_.add(buffer, count, [&](const std::string& line) {
            if (auto message = decodeMessage(line)) waiting_.push_back(std::move(*message));
        });
    }
    json::object message = std::move(waiting_.front());
    waiting_.pop_front();
    return message;
}

}  // namespace gaugehost
