/*
 * Plans random damage to a file's bytes and applies it to a copy, and measures the thread's
 * processor time. PlanDamage picks an offset, then the bytes for it, drawing from the caller's
 * generator in a fixed order, so the same seed and inputs repeat the same plan.
 */
#include "PeMutator.h"

#include <algorithm>
#include <cstring>

namespace zbtest {

namespace {

ULONGLONG PickOffset(const Bytes& original, const std::vector<Region>& regions, std::mt19937& random) {
  if (random() % 10 == 9) return random() % original.size();
  const Region& r = regions[random() % regions.size()];
  return r.start + random() % std::max<ULONGLONG>(r.length, 1);
}

Bytes Number(DWORD value) {
  Bytes bytes(sizeof(value));
  memcpy(bytes.data(), &value, sizeof(value));
  return bytes;
}

Damage PickDamage(const Bytes& original, ULONGLONG offset, const std::vector<DWORD>& values,
                  std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      return {offset, {static_cast<BYTE>(original[offset] ^ (1u << (random() % 8)))}};
    case 1:
      return {offset, {static_cast<BYTE>(random())}};
    case 2:
      return {offset & ~3ULL, Number(values[random() % values.size()])};
    default:
      // Gives size - 32 to size + 31, for values just inside and just past the end.
      return {offset & ~3ULL, Number(static_cast<DWORD>(original.size()) + static_cast<DWORD>(random() % 64) - 32)};
  }
}

}  // namespace

// The file, regions and values must not be empty and maxPlaces must be at least 1, since each is a
// divisor here.
std::vector<Damage> PlanDamage(const Bytes& original, const std::vector<Region>& regions,
                               const std::vector<DWORD>& values, int maxPlaces, std::mt19937& random) {
  std::vector<Damage> plan;
  for (int n = 1 + random() % maxPlaces; n > 0; --n) {
    const ULONGLONG offset = PickOffset(original, regions, random);
    Damage damage = PickDamage(original, offset, values, random);
    if (damage.offset >= original.size()) continue;
    // At offset 8 of a 10-byte file a number keeps two bytes.
    damage.bytes.resize(std::min<ULONGLONG>(damage.bytes.size(), original.size() - damage.offset));
    plan.push_back(std::move(damage));
  }
  return plan;
}

void ApplyDamage(Bytes& image, const std::vector<Damage>& damage) {
  // Where places overlap, the later one wins.
  for (const Damage& d : damage) std::copy(d.bytes.begin(), d.bytes.end(), image.begin() + d.offset);
}

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return double(ticks(kernel) + ticks(user)) / 1e7;
}

}  // namespace zbtest
