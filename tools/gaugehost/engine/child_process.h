// What a gauge run asks of its module child: the engine's side of one
// child process. The real one is a ModuleChild running the module; the
// engine's test gives fake ones, which say what a test makes them say.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gaugehost {

class ChildProcess {
public:
    virtual ~ChildProcess() = default;     // ends the child if it still runs
    // One line to the child; false once it has gone.
    virtual bool send(const std::string& line) = 0;
    // Seconds since the child's last line, or since its start before the first.
    virtual double quietSeconds() const = 0;
    // Whether the process has ended, without waiting.
    virtual bool exited() = 0;
    // Ends the process now; its end is still told through ChildEvents::end.
    virtual void terminate() = 0;
    // The exit code, once exited.
    virtual std::uint32_t exitCode() const = 0;
};

// Called on a thread of the child's own: each line it writes, then once its output has closed.
struct ChildEvents {
    std::function<void(const std::string& line)> line;
    std::function<void()> end;
};

// Starts the child that runs the module at `path`; throws HostError when it cannot be started.
using StartChild = std::function<std::unique_ptr<ChildProcess>(const std::string& path, double timeout,
                                                               double rate, ChildEvents events)>;

// The module child of this program.
std::unique_ptr<ChildProcess> startModuleChild(const std::string& path, double timeout, double rate,
                                               ChildEvents events);

}  // namespace gaugehost
