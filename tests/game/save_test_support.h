#pragma once
// Helpers shared by the save record tests: a scratch folder, a fixed clock, a small catalog.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/car_catalog.h"
#include "game/date_time.h"
#include "game/utility.h"
#include "support/scratch_files.h"

using TempDir = testfiles::ScratchDir;
using testfiles::ReadText;
using testfiles::WriteText;

// Files in dir whose names start with prefix.
inline std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir,
                                                            const std::string& prefix) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  return found;
}

// Pins "now" for one test and puts the system clock back afterwards.
class FixedClock {
 public:
  explicit FixedClock(DateTime now) {
    DateTime::SetClock([now] { return now; });
  }
  ~FixedClock() { DateTime::SetClock({}); }
};

// Unbinds Utility when the test ends, whatever happened.
struct UtilityBinding {
  UtilityBinding(PreferenceStore* store, std::string appId, std::filesystem::path dir = {}) {
    Utility::Bind(store, std::move(appId), std::move(dir));
  }
  ~UtilityBinding() { Utility::Unbind(); }
};

// A catalog of cars with the given upgrade tracks; bound while it lives.
class FakeCarCatalog : public ICarCatalog {
 public:
  FakeCarCatalog() { BindCarCatalog(this); }
  ~FakeCarCatalog() override { BindCarCatalog(nullptr); }
  const std::vector<UpgradeItem>* GetCarUpgrades(int32_t carId) const override {
    auto it = cars.find(carId);
    return it == cars.end() ? nullptr : &it->second;
  }
  std::map<int32_t, std::vector<UpgradeItem>> cars;
};

inline UpgradeItem Upgrade(UPGRADE_TYPE type, int32_t priceBase) {
  UpgradeItem item;
  item.type = type;
  item.priceBase = priceBase;
  return item;
}
