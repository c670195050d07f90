// The free list of a database as the changed-rows walk reads it: a sound chain is accounted
// for, and a damaged one (a chain that comes round again, a count beyond the database) is
// refused at once rather than followed for as long as the header's count claims.
#include <gtest/gtest.h>

#include <cstring>

#include "database/FWDBChangedRows.h"

namespace {

constexpr uint32_t kPageSize = 512;

struct FreelistCase {
  const char* name;
  uint32_t pages;
  uint32_t firstTrunk;
  uint32_t count;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> trunks;  // page: next trunk, then leaves
  bool sound;
};

void put32(std::vector<unsigned char>& page, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) page[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::optional<FWDBChangedRows> walk(const FreelistCase& c) {
  std::vector<std::vector<unsigned char>> pages(c.pages, std::vector<unsigned char>(kPageSize, 0));
  for (const auto& [number, words] : c.trunks) {
    put32(pages[number - 1], 0, words[0]);
    put32(pages[number - 1], 4, static_cast<uint32_t>(words.size() - 1));
    for (size_t i = 1; i < words.size(); ++i) put32(pages[number - 1], 4 + 4 * i, words[i]);
  }
  // The header's fields over whatever page 1 also holds, as in the fuzzer's input.
  put32(pages[0], 32, c.firstTrunk);
  put32(pages[0], 36, c.count);
  pages[0][20] = 0;  // no reserved bytes
  auto read = [&](uint32_t number, unsigned char* into) {
    if (number == 0 || number > pages.size()) return false;
    std::memcpy(into, pages[number - 1].data(), kPageSize);
    return true;
  };
  return FWDBFindChangedRows(read, kPageSize, c.pages, {}, {});
}

TEST(FWDBChangedRowsTest, FreeListsAreFollowedOnlyWhileTheyCanBeSound) {
  const FreelistCase cases[] = {
      {"two trunks and their leaves", 6, 2, 5, {{2, {4, 3}}, {4, {0, 5, 6}}}, true},
      {"empty list", 2, 0, 0, {}, true},
      // What the fuzzer found: page 1 is its own trunk (23 leaves) and the count is 150 million.
      {"page one its own trunk", 1, 1, 0x090000a4, {{1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}}, false},
      {"two trunks in a ring", 3, 2, 0xffffffff, {{2, {3}}, {3, {2}}}, false},
      {"a chain longer than the database", 3, 2, 0xffffffff, {{2, {3, 1, 1, 1}}, {3, {0, 2, 2, 2}}}, false},
      {"a count short of the chain", 4, 2, 1, {{2, {3}}, {3, {0}}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c).has_value(), c.sound) << c.name;
}

}  // namespace
