#include "actors/enemy.h"

#include "core/task.h"

void EnemyInit(Task*) {}
void EnemyWander(Task*) {}
void EnemyBounce(Task*) {}
void EnemyDraw(Task*) {}
int32_t OpenNeighbourCount(const EnemyRecord*) { return 0; }
