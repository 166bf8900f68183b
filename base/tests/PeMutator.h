// Deterministic damage for the mutation fuzzing of PE files: where in a file to write over it,
// and with what.
#pragma once

#include <windows.h>

#include <random>
#include <vector>

#include "PeFixture.h"

namespace zbtest {

// A part of a file that damage is aimed at.
struct Region {
  ULONGLONG start;
  ULONGLONG length;
};

// Bytes that take the place of the file's own at `offset`; they lie wholly inside the file.
struct Damage {
  ULONGLONG offset;
  Bytes bytes;
};

// One to `maxPlaces` damaged places of `original`: nine in ten inside one of `regions` (each as
// likely as the others; name one twice to aim at it twice as often), the rest anywhere. A place
// gets a flipped bit, a random byte, one of `values` or a number near the file's size, the two
// numbers at the place's aligned offset.
std::vector<Damage> PlanDamage(const Bytes& original, const std::vector<Region>& regions,
                               const std::vector<DWORD>& values, int maxPlaces, std::mt19937& random);

// Writes the damage over the image.
void ApplyDamage(Bytes& image, const std::vector<Damage>& damage);

// The calling thread's own processor time in seconds, the measure of a damaged file's cost: a
// file that makes the parser loop shows in it, a machine busy with other tests does not.
double ThreadCpuSeconds();

}  // namespace zbtest
