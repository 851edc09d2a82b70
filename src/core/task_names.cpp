/*
 * Maps procedures to names in a list searched linearly; registering a procedure again replaces its
 * name rather than adding a second entry.
 */
#include "core/task_names.h"

#include <vector>

namespace {

struct ProcName {
    TaskProc proc;
    const char* name;
};

std::vector<ProcName>& Names() {
    // Built on first use.
    static std::vector<ProcName> names;
    return names;
}

}  // namespace

void TaskProcNameRegister(TaskProc proc, const char* name) {
    for (ProcName& entry : Names()) {
        if (entry.proc == proc) {
            entry.name = name;
            return;
        }
    }
    Names().push_back({proc, name});
}

const char* TaskProcName(TaskProc proc) {
    for (const ProcName& entry : Names()) {
        if (entry.proc == proc) return entry.name;
    }
    return "unknown";
}
