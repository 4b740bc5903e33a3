// A built gauge module loaded through the Windows loader, as the host loads it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/linkage.h"

namespace gauge_test {

// The dist folder given on the test program's command line.
void setDistFolder(const std::string& folder);
const std::string& distFolder();
std::string modulePath(const std::string& module);

// Whether `size` bytes from `address` lie in one writable region: the host
// writes into a module's records, so none may sit in read-only memory.
bool writable(const void* address, std::size_t size);
// Whether `address` lies in executable memory of `module`: every routine,
// callback and handler a module hands the host is its own code.
bool inCode(HMODULE module, const void* address);

class GaugeModule {
public:
    explicit GaugeModule(const std::string& module);
    ~GaugeModule();
    GaugeModule(const GaugeModule&) = delete;
    GaugeModule& operator=(const GaugeModule&) = delete;

    HMODULE handle() const { return handle_; }
    panel::ImportTable& importTable() const;
    panel::Linkage& linkage() const;
    panel::GaugeHeader& header() const { return *linkage().gauges[0]; }
    panel::StaticImageElement& root() const { return **header().elementList; }

    // Writes the host's table into the services word, as the host does.
    void bind(panel::PanelServices* services) const { importTable().panel.services = services; }

    // The children of an element, up to the NULL that ends the list.
    static std::vector<panel::ElementHeader*> children(const panel::ElementHeader& element);

private:
    HMODULE handle_;
};

}  // namespace gauge_test
