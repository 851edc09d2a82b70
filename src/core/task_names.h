// Names of task procedures, for the state dump: the scene is reported by the name of the scene
// task's current procedure. Each module registers the procedures it owns.
#pragma once

#include "core/task.h"

void TaskProcNameRegister(TaskProc proc, const char* name);
// The registered name, or "unknown".
const char* TaskProcName(TaskProc proc);
