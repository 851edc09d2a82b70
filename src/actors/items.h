// The goal, collectibles and bonus items (pickaxes and treasures): actors that stand still,
// animate, and test their hit boxes against the player's; the player decides what touching
// them does. The goal is open once no collectible is left.
#pragma once

#include "actors/actor.h"

void GoalInit(Task* task);
void GoalUpdate(Task* task);
void CollectibleInit(Task* task);
void BonusItemInit(Task* task);
void ItemUpdate(Task* task);
void CollectibleDraw(Task* drawTask);
