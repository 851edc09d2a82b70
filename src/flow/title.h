// The title screen: the title picture, a caption, the high score and the blinking two-item menu.
#pragma once

#include "core/task.h"

void TitleEnter(Task* task);
void TitleRun(Task* task);
void TitleLeave(Task* task);
