/*
 * Fits a ModuleChild behind the ChildProcess interface: the engine's calls are forwarded to it,
 * and the two event callbacks are handed over when it is built.
 */
#include "child_process.h"

#include "core/run/module_child.h"
#include "protocol.h"

namespace gaugehost {

namespace {

class ModuleProcess : public ChildProcess {
public:
    // The child is this same program started again, told the module's path, timeout and rate on
    // its command line.
    ModuleProcess(const std::string& path, double timeout, double rate, ChildEvents events)
        : child_(protocol::childCommandLine(ownProgramPath(), path, timeout, rate), std::move(events.line),
                 std::move(events.end)) {}

    bool send(const std::string& line) override { return child_.send(line); }
    double quietSeconds() const override { return child_.quietSeconds(); }
    // A zero wait only asks, so the caller is not held up.
    bool exited() override { return child_.waitEnd(0); }
    void terminate() override { child_.terminate(); }
    std::uint32_t exitCode() const override { return child_.exitCode(); }

private:
    ModuleChild child_;
};

}  // namespace

std::unique_ptr<ChildProcess> startModuleChild(const std::string& path, double timeout, double rate,
                                               ChildEvents events) {
    return std::make_unique<ModuleProcess>(path, timeout, rate, std::move(events));
}

}  // namespace gaugehost
