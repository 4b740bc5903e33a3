// Asio's socket headers must come before windows.h.
#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "server.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "access.h"
#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/inputs/variables.h"
#include "page_files.h"

namespace gaugehost {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = boost::json;
using tcp = asio::ip::tcp;

class HttpSession;
class PageSocket;

// Beside the page's files: the shareable report.
constexpr const char* reportFile = "report.json";
// The page's requests are a few words each.
constexpr std::size_t requestLimit = 64 * 1024;
// What the system may hold of the messages sent on a connection.
constexpr int sentBufferBytes = 64 * 1024;

using Clock = std::chrono::steady_clock;

Clock::duration seconds(double count) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
}

// One message as every page is given it: made once, shared by the pages' queues.
using Message = std::shared_ptr<const std::string>;

Message shared(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// One of a limited number of places (an open connection, a connected page),
// taken while its holder lives.
class Place {
public:
    explicit Place(int& count) : count_(&count) { ++*count_; }
    Place(Place&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    Place& operator=(Place&&) = delete;
    ~Place() {
        if (count_) --*count_;
    }

private:
    int* count_;
};

// What the server's parts share: the engine, the open pages, the token.
// The counts come first: they outlive the connections the context still holds at the end.
struct Hub {
    int connections = 0;        // open connections that have shown the token, pages included
    int connectedPages = 0;     // pages connected or being connected, not yet closed for falling behind
    std::list<HttpSession*> unproven;   // connections yet to show the token, the oldest first
    ServerLimits limits;
    asio::io_context io;
    std::string token;
    int port = 0;
    std::set<std::shared_ptr<PageSocket>> pages;
    std::vector<std::shared_ptr<PageSocket>> writesDue;   // pages given messages by the work at hand
    std::unique_ptr<Engine> engine;
};

// The headers every answer carries: nothing kept, nothing sniffed, no
// referrer, nothing another site may embed or fetch, and a page that runs
// only its own files, talks only to its own socket and is framed nowhere.
template <class Fields>
void secure(Fields& message, int port) {
    message.set(http::field::cache_control, "no-store");
    message.set("Cross-Origin-Resource-Policy", "same-origin");
    message.set("Content-Security-Policy",
                "default-src 'self'; connect-src 'self' ws://127.0.0.1:" + std::to_string(port) +
                    "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    message.set("X-Content-Type-Options", "nosniff");
    message.set("Referrer-Policy", "no-referrer");
}

class PageSocket : public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(beast::tcp_stream stream, Hub& hub, Place connection)
        : socket_(std::move(stream)), hub_(hub), connection_(std::move(connection)), page_(std::in_place, hub.connectedPages),
          closing_(hub.io) {}

    void accept(http::request<http::string_body> request) {
        socket_.read_message_max(requestLimit);
        // A message goes in one write, not in a write per few kilobytes.
        socket_.auto_fragment(false);
        // The socket's own limits from here on: the handshake and the close
        // in the request time, and a page may stay quiet.
        beast::get_lowest_layer(socket_).expires_never();
        websocket::stream_base::timeout limits{};
        limits.handshake_timeout = seconds(hub_.limits.requestSeconds);
        limits.idle_timeout = websocket::stream_base::none();
        limits.keep_alive_pings = false;
        socket_.set_option(limits);
        socket_.set_option(websocket::stream_base::decorator(
            [port = hub_.port](websocket::response_type& response) { secure(response, port); }));
        socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (error) return;
            self->hub_.pages.insert(self);
            self->hub_.engine->greet([&](const std::string& text) { self->send(false, shared(text)); },
                                     [&](int, FrameBytes bytes) { self->send(true, std::move(bytes)); });
            self->read();
        });
    }

    // A gauge's frame replaces its frame still waiting, so that a slow page
    // gets the newest picture rather than a backlog. The frames waiting go
    // out together as one binary message: the write waits for the engine's
    // work at hand (the serve loop starts it when that returns), so the
    // frames it gives at once travel at once.
    void send(bool binary, Message data) {
        if (binary) {
            frames_[std::uint8_t((*data)[0])] = std::move(data);
        } else {
            waitingText_ += data->size();
            queue_.push_back(std::move(data));
        }
        if (waitingText_ > hub_.limits.queueBytes)
            return leave(websocket::close_code::try_again_later,
                         "the page let more than " + sizeInWords(hub_.limits.queueBytes) + " of messages wait");
        if (writing_) return;
        writing_ = true;
        written_ = Clock::now();
        hub_.writesDue.push_back(shared_from_this());
    }

    // Writes what waits, message after message, until nothing does.
    void write() {
        const bool binary = queue_.empty();
        if (binary && frames_.empty()) {
            writing_ = false;
            return;
        }
        outgoing_.clear();
        if (binary) {
            for (auto& [gauge, frame] : frames_) outgoing_.push_back(std::move(frame));
            frames_.clear();
        } else {
            waitingText_ -= queue_.front()->size();
            outgoing_.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        buffers_.clear();
        for (const Message& message : outgoing_) buffers_.push_back(asio::buffer(*message));
        written_ = Clock::now();
        socket_.binary(binary);
        socket_.async_write(buffers_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->outgoing_.clear();
            if (error) {
                self->writing_ = false;
                return self->close();
            }
            self->write();
        });
    }

    // A page that has taken no message for the time allowed while some wait.
    void lookBehind(Clock::time_point now) {
        if (writing_ && now - written_ > seconds(hub_.limits.behindSeconds))
            leave(websocket::close_code::try_again_later,
                  "the page took no message for " + formatValue(hub_.limits.behindSeconds) + " s");
    }

private:
    void read() {
        socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->close();
            if (!self->socket_.got_text())
                return self->leave(websocket::close_code::unknown_data, "the engine takes text messages only");
            const std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->take(text);
            self->read();
        });
    }

    // The engine answers every message in the log, refused or failed; what
    // fails in the telling is told here, and the engine goes on.
    void take(const std::string& text) {
        try {
            hub_.engine->handle(text);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "gaugehost: gaugehost defect: a page's request failed: %s\n",
                         oneLine(error.what()).c_str());
        }
    }

    // No more messages for this page, and its place is another page's at
    // once; it is told why, and then its connection ends, whether or not
    // it takes the close message. What is under way on the connection is
    // cancelled first, as closing alone leaves a write waiting on a peer
    // that reads nothing.
    void leave(websocket::close_code code, const std::string& reason) {
        const auto self = shared_from_this();
        close();
        page_.reset();
        frames_.clear();
        queue_.clear();
        waitingText_ = 0;
        if (leaving_) return;
        leaving_ = true;
        hub_.engine->note("a page was closed: " + reason);
        socket_.async_close(websocket::close_reason(code, reason), [self](beast::error_code) { self->closing_.cancel(); });
        closing_.expires_after(seconds(hub_.limits.closeSeconds));
        closing_.async_wait([self](beast::error_code error) {
            if (error) return;
            beast::tcp_stream& stream = beast::get_lowest_layer(self->socket_);
            stream.cancel();
            stream.close();
        });
    }

    void close() { hub_.pages.erase(shared_from_this()); }

    websocket::stream<beast::tcp_stream> socket_;
    Hub& hub_;
    Place connection_;
    std::optional<Place> page_;
    beast::flat_buffer buffer_;
    std::deque<Message> queue_;                 // text messages, in order
    std::size_t waitingText_ = 0;               // their bytes
    std::map<int, Message> frames_;             // by gauge: the newest frame not yet written
    std::vector<Message> outgoing_;             // the message being written, in parts
    std::vector<asio::const_buffer> buffers_;   // over outgoing_
    bool writing_ = false;                      // a write is under way or due
    Clock::time_point written_;                 // when the write under way began
    bool leaving_ = false;                      // being closed, told why
    asio::steady_timer closing_;
};

// A connection's requests, from its accepting until it has become a page's
// socket or ends. Until one of its requests shows the token it is one of
// the hub's unproven connections, closed once the token time has passed or
// when it is the oldest of them and a new connection comes.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, Hub& hub) : stream_(std::move(socket)), hub_(hub) {
        stream_.expires_after(seconds(hub.limits.tokenSeconds));
        unproven_ = hub.unproven.insert(hub.unproven.end(), this);
    }
    ~HttpSession() { prove(); }

    void read() {
        parser_.emplace();
        parser_->body_limit(requestLimit);
        if (place_) stream_.expires_after(seconds(hub_.limits.requestSeconds));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->answer(self->parser_->release());
        });
    }

    // Closed to make room for a newer connection.
    void drop() {
        prove();
        beast::error_code ignored;
        stream_.socket().cancel(ignored);
        stream_.socket().close(ignored);
    }

private:
    // No longer among the unproven.
    void prove() {
        if (unproven_ == hub_.unproven.end()) return;
        hub_.unproven.erase(unproven_);
        unproven_ = hub_.unproven.end();
    }

    void answer(http::request<http::string_body> request) {
        std::optional<std::string> origin;
        if (request.count(http::field::origin)) origin = std::string(request[http::field::origin]);
        // A second Host or Origin could say otherwise than the one looked at.
        const bool ambiguous = request.count(http::field::host) > 1 || request.count(http::field::origin) > 1;
        const Route where = ambiguous ? Route{}
                                      : route(std::string(request.target()), std::string(request[http::field::host]),
                                              origin, hub_.token, hub_.port);
        const bool head = request.method() == http::verb::head;
        const bool read = head || request.method() == http::verb::get;
        // The token shown: a place among the connections that have shown it, if one is free.
        const bool shown = where.kind != Route::Refused && where.file != faviconFile;
        if (shown && !place_ && hub_.connections < maxConnections) {
            prove();
            place_.emplace(hub_.connections);
        }
        if (place_ && where.kind == Route::Socket && read && websocket::is_upgrade(request) &&
            hub_.connectedPages < maxPages) {
            std::make_shared<PageSocket>(std::move(stream_), hub_, std::move(*place_))->accept(std::move(request));
            return;
        }
        auto response = std::make_shared<http::response<http::string_body>>(http::status::forbidden, request.version());
        secure(*response, hub_.port);
        const PageFile* file = where.kind == Route::File ? findPageFile(where.file) : nullptr;
        if (ambiguous) {
            response->result(http::status::bad_request);
        } else if (where.kind == Route::Refused) {
        } else if (shown && !place_) {
            response->result(http::status::service_unavailable);
        } else if (!read) {
            response->result(http::status::method_not_allowed);
            response->set(http::field::allow, "GET, HEAD");
        } else if (where.kind == Route::Socket && websocket::is_upgrade(request)) {
            response->result(http::status::service_unavailable);
        } else if (where.kind == Route::File && where.file == reportFile) {
            // The shareable report, made now; the browser saves it where its user says.
            response->result(http::status::ok);
            response->set(http::field::content_type, "application/json");
            response->set(http::field::content_disposition, "attachment; filename=\"gaugehost-report.json\"");
            response->body() = hub_.engine->shareableReport();
        } else if (where.kind == Route::Redirect) {
            response->result(http::status::found);
            response->set(http::field::location, "/" + hub_.token + "/");
        } else if (file) {
            response->result(http::status::ok);
            response->set(http::field::content_type, contentType(where.file));
            response->body().assign(reinterpret_cast<const char*>(file->bytes), file->size);
        } else if (where.kind == Route::File) {
            response->result(http::status::not_found);
        }
        // Only a connection that has shown the token is kept for another request.
        const bool kept = response->result() == http::status::ok || response->result() == http::status::found ||
                          response->result() == http::status::not_found;
        response->keep_alive(kept && place_ && request.keep_alive());
        response->prepare_payload();
        // HEAD: the length GET would give, without the body.
        if (head) {
            const std::size_t length = response->body().size();
            response->body().clear();
            response->content_length(length);
        }
        stream_.expires_after(seconds(hub_.limits.requestSeconds));
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                              if (error || !response->keep_alive()) {
                                  beast::error_code ignored;
                                  self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                                  return;
                              }
                              self->read();
                          });
    }

    beast::tcp_stream stream_;
    Hub& hub_;
    std::list<HttpSession*>::iterator unproven_;
    std::optional<Place> place_;     // once the token is shown
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
};

void acceptNext(tcp::acceptor& acceptor, Hub& hub) {
    acceptor.async_accept([&](beast::error_code error, tcp::socket socket) {
        if (!error) {
            // Connections that hold a place without the token cannot keep a new one out.
            if (int(hub.unproven.size()) >= maxUnproven) hub.unproven.front()->drop();
            // Small messages (a log line after a click) go at once, not held
            // back until the page acknowledges the frame before them. The
            // system holds little for a page that stops reading, so that
            // its write waits, and it is seen to be behind, within a second
            // or so, not once megabytes have gone into the system's buffers.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            socket.set_option(asio::socket_base::send_buffer_size(sentBufferBytes), ignored);
            std::make_shared<HttpSession>(std::move(socket), hub)->read();
        }
        if (!hub.engine->stopping()) acceptNext(acceptor, hub);
    });
}

// To every page; a page that falls behind leaves the set meanwhile.
void send(Hub& hub, bool binary, const Message& message) {
    const std::vector<std::shared_ptr<PageSocket>> pages(hub.pages.begin(), hub.pages.end());
    for (const auto& page : pages) page->send(binary, message);
}

Hub* running = nullptr;

BOOL WINAPI interrupted(DWORD) {
    if (running) asio::post(running->io, [] { running->engine->stop(); });
    return TRUE;
}

}  // namespace

void serve(EngineSettings settings, const ServerLimits& limits, int port,
           const std::function<void(const std::string& address)>& announce) {
    Hub hub;
    hub.limits = limits;
    hub.token = makeToken();
    tcp::acceptor acceptor(hub.io);
    try {
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), asio::ip::port_type(port));
        acceptor.open(endpoint.protocol());
        acceptor.bind(endpoint);
        acceptor.listen();
    } catch (const boost::system::system_error& error) {
        const std::string where = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": ";
        if (error.code() == asio::error::address_in_use) throw HostError(where + "the port is in use");
        throw HostError(where + error.code().message());
    }
    hub.port = acceptor.local_endpoint().port();

    EngineOutput output{
        .text = [&](const std::string& text) { send(hub, false, shared(text)); },
        .frame = [&](int, FrameBytes bytes) { send(hub, true, bytes); },
    };
    hub.engine = std::make_unique<Engine>(std::move(settings), output,
                                          [&](std::function<void()> work) { asio::post(hub.io, std::move(work)); });
    asio::steady_timer closing(hub.io);
    hub.engine->onStopped = [&] {
        acceptor.close();
        // Long enough for the pages to be told.
        closing.expires_after(std::chrono::milliseconds(300));
        closing.async_wait([&](beast::error_code) { hub.io.stop(); });
    };
    running = &hub;
    SetConsoleCtrlHandler(interrupted, TRUE);

    hub.engine->start();
    acceptNext(acceptor, hub);
    announce("http://127.0.0.1:" + std::to_string(hub.port) + "/?token=" + hub.token);
    // The engine's clock is kept by the wait for the next handler, so that a
    // frame costs no timer (each wakes a thread of its own, then this one).
    // The writes that the tick or the handler called for start here, with no
    // handler of their own to wake this thread again.
    for (auto due = Clock::now(); !hub.io.stopped();) {
        if (const auto now = Clock::now(); now >= due) {
            due = hub.engine->tick();
            const std::vector<std::shared_ptr<PageSocket>> pages(hub.pages.begin(), hub.pages.end());
            for (const auto& page : pages) page->lookBehind(now);
        }
        for (const auto& page : std::exchange(hub.writesDue, {})) page->write();
        hub.io.run_one_until(due);
    }
    running = nullptr;
    hub.pages.clear();
    const std::string reportProblem = hub.engine->reportProblem();
    hub.engine.reset();
    if (!reportProblem.empty()) throw HostError(reportProblem);
}

}  // namespace gaugehost
