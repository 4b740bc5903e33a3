// What a gauge run asks of its module child: the engine's side of one
// child process. The real one is a ModuleChild running the module; the
// engine's test gives fake ones, which say what a test makes them say.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace gaugehost {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;     // ends the child if it still runs
    // One request to the child; false once it has gone.
    virtual bool send(const boost::json::object& request) = 0;
    // Seconds since the child's last message, or since its start before the first.
    virtual double quietSeconds() const = 0;
    // Takes the section the child's "ready" names by its handle in the child,
    // for frames of `width` x `height`; HostError when it cannot be taken.
    virtual void openSection(std::uint32_t handle, int width, int height) = 0;
    // Every value to the child through its section: false when not all of them fit.
    virtual bool give(const std::map<std::uint32_t, double>& values) = 0;
    // The newest frame the child has published since the last taken (RGBA at
    // 1x, row by row, width x height), valid until the next take; none when
    // there is no new one.
    virtual const std::uint8_t* takeFrame() = 0;
    // Whether the process has ended, without waiting.
    virtual bool exited() = 0;
    // Ends the process now; its end is still told through ChildEvents::end.
    virtual void terminate() = 0;
    // The exit code, once exited.
    virtual std::uint32_t exitCode() const = 0;
};

// Called on threads of the child's own: each message it sends, each line
// of its output, then once its messages have ended.
struct ChildEvents {
    std::function<void(boost::json::object message)> message;
    std::function<void(const std::string& line)> output;
    std::function<void()> end;
};

// Starts the child that runs the module at `path`; throws HostError when it cannot be started.
using StartChild = std::function<std::unique_ptr<ChildProcess>(const std::string& path, double timeout,
                                                               double rate, ChildEvents events)>;

// The module child of this program.
std::unique_ptr<ChildProcess> startModuleChild(const std::string& path, double timeout, double rate,
                                               ChildEvents events);

}  // namespace gaugehost
