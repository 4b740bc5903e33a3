// Asio's socket headers must come before windows.h.
#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "server.h"

#include <deque>
#include <map>
#include <memory>
#include <set>

#include "access.h"
#include "core/host_error.h"
#include "page_files.h"

namespace gaugehost {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = boost::json;
using tcp = asio::ip::tcp;

class PageSocket;

// Beside the page's files: the shareable report.
constexpr const char* reportFile = "report.json";

// What the server's parts share: the engine, the open pages, the token.
struct Hub {
    asio::io_context io;
    std::string token;
    int port = 0;
    std::set<std::shared_ptr<PageSocket>> pages;
    std::unique_ptr<Engine> engine;
};

class PageSocket : public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(tcp::socket socket, Hub& hub) : socket_(std::move(socket)), hub_(hub) {}

    void accept(http::request<http::string_body> request) {
        // The page's requests are a few words each.
        socket_.read_message_max(64 * 1024);
        // A message goes in one write, not in a write per few kilobytes.
        socket_.auto_fragment(false);
        socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
            if (error) return;
            self->hub_.pages.insert(self);
            self->hub_.engine->greet([&](const std::string& text) { self->send(false, text); },
                                     [&](int, std::string bytes) { self->send(true, std::move(bytes)); });
            self->read();
        });
    }

    // A gauge's frame replaces its frame still waiting, so that a slow page
    // gets the newest picture rather than a backlog. The frames waiting go
    // out together as one binary message: the write waits for the engine's
    // work at hand, so the frames it gives at once travel at once.
    void send(bool binary, std::string data) {
        if (binary)
            frames_[std::uint8_t(data[0])] = std::move(data);
        else
            queue_.push_back(std::move(data));
        if (writing_) return;
        writing_ = true;
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->write(); });
    }

private:
    void write() {
        const bool binary = queue_.empty();
        if (binary && frames_.empty()) {
            writing_ = false;
            return;
        }
        if (binary) {
            for (auto& [gauge, frame] : frames_) outgoing_ += frame;
            frames_.clear();
        } else {
            outgoing_ = std::move(queue_.front());
            queue_.pop_front();
        }
        socket_.binary(binary);
        socket_.async_write(asio::buffer(outgoing_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                self->outgoing_.clear();
                                if (error) {
                                    self->writing_ = false;
                                    return self->close();
                                }
                                self->write();
                            });
    }

    void read() {
        socket_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->close();
            const std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            try {
                self->hub_.engine->handle(text);
            } catch (const std::exception&) {
                // A message the engine does not take changes nothing.
            }
            self->read();
        });
    }

    void close() { hub_.pages.erase(shared_from_this()); }

    websocket::stream<tcp::socket> socket_;
    Hub& hub_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;             // text messages, in order
    std::map<int, std::string> frames_;         // by gauge: the newest frame not yet written
    std::string outgoing_;                  // the message being written
    bool writing_ = false;                      // a write is under way or posted
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket socket, Hub& hub) : socket_(std::move(socket)), hub_(hub) {}

    void read() {
        request_ = {};
        http::async_read(socket_, buffer_, request_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->answer();
        });
    }

private:
    void answer() {
        std::optional<std::string> origin;
        if (request_.count(http::field::origin)) origin = std::string(request_[http::field::origin]);
        const Route where = route(std::string(request_.target()), std::string(request_[http::field::host]), origin,
                                  hub_.token, hub_.port);
        if (where.kind == Route::Socket && websocket::is_upgrade(request_)) {
            std::make_shared<PageSocket>(std::move(socket_), hub_)->accept(std::move(request_));
            return;
        }
        auto response = std::make_shared<http::response<http::string_body>>(http::status::forbidden, request_.version());
        response->set(http::field::cache_control, "no-store");
        const PageFile* file = where.kind == Route::File ? findPageFile(where.file) : nullptr;
        if (where.kind == Route::File && where.file == reportFile) {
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
        const bool refused = response->result() == http::status::forbidden;
        response->keep_alive(!refused && request_.keep_alive());
        response->prepare_payload();
        http::async_write(socket_, *response,
                          [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                              if (error || !response->keep_alive()) {
                                  beast::error_code ignored;
                                  self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                                  return;
                              }
                              self->read();
                          });
    }

    tcp::socket socket_;
    Hub& hub_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
};

void acceptNext(tcp::acceptor& acceptor, Hub& hub) {
    acceptor.async_accept([&](beast::error_code error, tcp::socket socket) {
        if (!error) {
            // Small messages (a log line after a click) go at once, not held
            // back until the page acknowledges the frame before them.
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            std::make_shared<HttpSession>(std::move(socket), hub)->read();
        }
        if (!hub.engine->stopping()) acceptNext(acceptor, hub);
    });
}

Hub* running = nullptr;

BOOL WINAPI interrupted(DWORD) {
    if (running) asio::post(running->io, [] { running->engine->stop(); });
    return TRUE;
}

}  // namespace

void serve(EngineSettings settings, int port, const std::function<void(const std::string& address)>& announce) {
    Hub hub;
    hub.token = makeToken();
    tcp::acceptor acceptor(hub.io);
    try {
        const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), asio::ip::port_type(port));
        acceptor.open(endpoint.protocol());
        acceptor.bind(endpoint);
        acceptor.listen();
    } catch (const boost::system::system_error& error) {
        throw HostError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error.code().message());
    }
    hub.port = acceptor.local_endpoint().port();

    EngineOutput output{
        .text = [&](const std::string& text) { for (const auto& page : hub.pages) page->send(false, text); },
        .frame = [&](int, std::string bytes) { for (const auto& page : hub.pages) page->send(true, bytes); },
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
    for (auto due = std::chrono::steady_clock::now(); !hub.io.stopped();) {
        if (std::chrono::steady_clock::now() >= due) due = hub.engine->tick();
        hub.io.run_one_until(due);
    }
    running = nullptr;
    hub.pages.clear();
    const std::string reportProblem = hub.engine->reportProblem();
    hub.engine.reset();
    if (!reportProblem.empty()) throw HostError(reportProblem);
}

}  // namespace gaugehost
