/*
 * Checks the string-keyed pointer map. Its hash spreads keys over a fixed count of buckets, 17 by
 * default. A walk visits buckets in ascending order, and within one bucket goes from the newest
 * entry to the oldest. Lookups compare bytes exactly. KeysInOrder turns one
 * GetStartPosition/GetNextAssoc walk into a vector so whole orders can be compared, and the later
 * tests cover removing during a walk and InitHashTable taking effect only while the map is empty.
 */
#include "mfc/cmapstringtoptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects keys in the map's walk order; GetNextAssoc fills key and value and moves pos on,
// leaving it null after the last entry, which ends the loop.
std::vector<std::string> KeysInOrder(const CMapStringToPtr& map) {
  std::vector<std::string> keys;
  CString key;
  void* value;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key.str());
  }
  return keys;
}

// Turns an integer into a distinct pointer value; the tests only compare these and never
// dereference them.
void* Ptr(std::intptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST(CMapStringToPtr, BucketsOfTheStoredGroupNames) {
  const struct {
    const char* key;
    UINT bucket;
  } cases[] = {{"輝度", 2}, {"PLUGINCOMMON", 7}, {"Common", 9}, {"Root Render Effect", 13}, {"a", 12}};
  // For a one-byte key the hash is that byte, so "a" gives 97 % 17 = 12; these buckets fix the
  // order the walk must produce below.
  for (const auto& c : cases) EXPECT_EQ(CMapStringToPtr::HashKey(c.key) % 17, c.bucket) << c.key;
  // bytes 0x80-0xFF count as negative (signed char): 輝度 is 8B 50 93 78 in CP932
  EXPECT_EQ(CMapStringToPtr::HashKey("輝度"), 4290846310u);
}

TEST(CMapStringToPtr, IteratesByBucketThenNewestFirst) {
  CMapStringToPtr map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  // An empty map has no start position, so a walk loop runs zero times.
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // Registered in the opposite of the stored order; "a" and "r" share bucket 12.
  for (const char* key : {"Root Render Effect", "Common", "a", "PLUGINCOMMON", "r", "輝度"}) map[key] = Ptr(1);
  // Buckets ascend 2, 7, 9, 12, 13; inside bucket 12 "r" was added after "a" and so comes first.
  EXPECT_EQ(KeysInOrder(map),
            (std::vector<std::string>{"輝度", "PLUGINCOMMON", "Common", "r", "a", "Root Render Effect"}));

  // Re-assigning keeps the place; removing and adding again moves to the head of the bucket.
  map.SetAt("a", Ptr(2));
  // SetAt on an existing key changes only the value, so "a" stays fifth.
  EXPECT_EQ(KeysInOrder(map)[4], "a");
  EXPECT_TRUE(map.RemoveKey("a"));
  map["a"] = Ptr(3);
  // The re-added "a" is now the newest entry in bucket 12 and goes before "r".
  EXPECT_EQ(KeysInOrder(map),
            (std::vector<std::string>{"輝度", "PLUGINCOMMON", "Common", "a", "r", "Root Render Effect"}));

  std::vector<std::string> walked;
  // The range-for walk must yield the same order as GetNextAssoc.
  for (auto [key, value] : map) walked.push_back(key.str());
  EXPECT_EQ(walked, KeysInOrder(map));
}

TEST(CMapStringToPtr, LookupIsByteWiseAndCaseSensitive) {
  CMapStringToPtr map;
  map.SetAt("Common", Ptr(5));
  void* v = nullptr;
  EXPECT_TRUE(map.Lookup("Common", v));
  EXPECT_EQ(v, Ptr(5));
  EXPECT_FALSE(map.Lookup("COMMON", v));
  EXPECT_FALSE(map.Lookup("Commo", v));
  EXPECT_EQ(map["new"], nullptr);  // operator[] adds a null entry
  // Common plus the null entry that operator[] created.
  EXPECT_EQ(map.GetCount(), 2);
  // Removing an absent key reports false.
  EXPECT_FALSE(map.RemoveKey("missing"));
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_FALSE(map.Lookup("Common", v));
  map["again"] = Ptr(1);  // usable after RemoveAll
  EXPECT_EQ(map.GetCount(), 1);
}

TEST(CMapStringToPtr, RemovingTheEntryJustVisitedKeepsTheWalkGoing) {
  CMapStringToPtr map;
  for (const char* key : {"a", "r", "b", "Common"}) map[key] = Ptr(1);
  CString key;
  void* value;
  int visited = 0;
  for (POSITION pos = map.GetStartPosition(); pos; ++visited) {
    map.GetNextAssoc(pos, key, value);
    // pos already points past the returned entry, so removing that entry does not cut the walk
    // short; all four keys, in buckets 9, 12 and 13 ("b" is 98 % 17 = 13), are visited.
    map.RemoveKey(key);
  }
  EXPECT_EQ(visited, 4);
  EXPECT_TRUE(map.IsEmpty());
}

TEST(CMapStringToPtr, InitHashTableChangesTheBucketCountOnlyWhileEmpty) {
  CMapStringToPtr map;
  map.InitHashTable(7);
  map["a"] = Ptr(1);  // 97 % 7 = 6
  map["b"] = Ptr(1);  // 98 % 7 = 0
  // Bucket 0 comes before bucket 6, so "b" leads.
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"b", "a"}));
  // The map now holds entries, so this call is ignored and the table keeps its 7 buckets and both
  // entries.
  map.InitHashTable(17);
  EXPECT_EQ(map.GetHashTableSize(), 7u);
  EXPECT_EQ(map.GetCount(), 2);
}
