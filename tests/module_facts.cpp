// The facts of the modules a module-wide test program checks: the list the
// build made from their folders, found on the program's include path.
#include "module_facts.h"

namespace gauge_test {

const std::vector<ModuleFacts>& builtModules() {
    static const std::vector<ModuleFacts> modules = {
#include "module_facts_list.h"
    };
    return modules;
}

}  // namespace gauge_test
