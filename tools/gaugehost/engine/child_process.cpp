#include "child_process.h"

#include "core/base/host_error.h"
#include "core/run/child_section.h"
#include "core/run/module_child.h"
#include "protocol.h"

namespace gaugehost {

namespace {

class ModuleProcess : public ChildProcess {
public:
    ModuleProcess(const std::string& path, double timeout, double rate, ChildEvents events)
        : child_(protocol::gaugeChild(ownProgramPath(), path, timeout, rate), std::move(events.message),
                 std::move(events.output), std::move(events.end)) {}

    bool send(const boost::json::object& request) override { return child_.send(request); }
    double quietSeconds() const override { return child_.quietSeconds(); }
    void openSection(std::uint32_t handle, int width, int height) override {
        section_ = std::make_unique<ChildSection>(child_.adopt(handle), width, height);
    }
    bool give(const std::map<std::uint32_t, double>& values) override {
        return !section_ || section_->slots().give(values);
    }
    const std::uint8_t* takeFrame() override {
        return section_ && section_->slots().take() ? section_->slots().front() : nullptr;
    }
    bool exited() override { return child_.waitEnd(0); }
    void terminate() override { child_.terminate(); }
    std::uint32_t exitCode() const override { return child_.exitCode(); }

private:
    ModuleChild child_;
    std::unique_ptr<ChildSection> section_;     // once the child is ready
};

}  // namespace

std::unique_ptr<ChildProcess> startModuleChild(const std::string& path, double timeout, double rate,
                                               ChildEvents events) {
    return std::make_unique<ModuleProcess>(path, timeout, rate, std::move(events));
}

}  // namespace gaugehost
