#pragma once

class TSrObject;

namespace ConfigTest {
// Gives every collection below the object one item of each class it can create (each label, and a
// label no class claims, which gives the collection's base class) and every plain collection one item,
// so that a walk from the object meets every configuration class it can hold.
void PopulateEveryClass(TSrObject *object);
} // namespace ConfigTest
