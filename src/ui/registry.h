#pragma once

#include <QString>
#include <map>
#include <utility>

// Creators of windows whose classes live in folders above ui (the configurator's cards, the
// deals' detail grids), keyed by a catalogue name: a table name or a link SId. The factories in
// ui look a key up here and fall back to their plain class; app fills the registries at
// start-up (RegisterWindowClasses), so ui never includes the folders above it.
template <class TCreator>
class TRegistry {
 public:
  // A later registration of the same key replaces the earlier one.
  void Register(const QString& AKey, TCreator ACreator) {
    FCreators.insert_or_assign(AKey, std::move(ACreator));
  }
  // The creator registered for AKey, or nullptr.
  const TCreator* Find(const QString& AKey) const {
    const auto it = FCreators.find(AKey);
    return it == FCreators.end() ? nullptr : &it->second;
  }
  void Clear() { FCreators.clear(); }

 private:
  std::map<QString, TCreator> FCreators;
};
