// Lookup in the small tables of named entries the core plugins are made of.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace fw {

// The entry of `table` with `name`; null when there is none.
template <class Entry>
const Entry* find_named(std::span<const Entry> table, std::string_view name) {
  auto it = std::find_if(table.begin(), table.end(),
                         [name](const Entry& entry) { return entry.name == name; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace fw
