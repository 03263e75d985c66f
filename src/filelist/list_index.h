// A list held in memory with a hash table over the upper-cased names of its entries, so that a
// lookup costs one probe, not a search of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lomarix {

class ListIndex {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Key {
    std::size_t line : 63;    // offset of the entry line in the text
    std::size_t quoted : 1;   // the name is the one inside the quotes of the first word
    std::uint32_t hash;       // of the upper-cased name
    std::uint32_t next_same;  // the next entry of the same upper-cased name, or kNone
  };

  // Reads the whole list, bytes as they are, and indexes its entries; false when it cannot
  // be opened. With `long_names` an entry's name may be longer than a DOS name, and a quoted
  // one may hold blanks.
  bool Load(const std::string& path, bool long_names = false);
  // Says that `name` will be looked up soon: one step of the reads of the lookup of each name
  // expected before is fetched meanwhile. Changes no result.
  void Expect(const std::string& name);
  // The entry the lookup gives the file `name`, or kNone; `first` gets the first entry of the
  // name. Names that differ only in case are different files here: each keeps its own entry,
  // and only a name without one of its own takes the first that matches ignoring case.
  std::uint32_t Choose(const std::string& name, std::uint32_t& first) const;
  // The entry's name upper-cased, from `upper`; `stored` gets it as the list has it. Both hold
  // kNameRoom bytes.
  static constexpr std::size_t kNameRoom = 256;
  std::string_view Name(const Key& key, char* upper, char* stored) const;

  const std::string& text() const { return text_; }
  // In list order; an entry line whose first word is a quoted name has two, the whole word's
  // first.
  const std::vector<Key>& keys() const { return keys_; }

 private:
  // The first entry of the upper-cased name, or kNone.
  std::uint32_t Find(std::string_view upper, std::uint32_t hash) const;

  std::string text_;                  // the whole list, as bytes
  bool long_names_ = false;
  std::vector<Key> keys_;             // in list order
  std::vector<std::uint32_t> slots_;  // index + 1 of the first entry of each name, 0: empty
  std::uint32_t mask_ = 0;
  // Names expected soon, one step of their lookup's reads fetched per name expected.
  struct Expected {
    std::uint32_t hash = 0;
    std::uint32_t held = 0;  // the slot's value once its slot is fetched
    bool valid = false;
  };
  Expected expected_[2];
};

}  // namespace lomarix
