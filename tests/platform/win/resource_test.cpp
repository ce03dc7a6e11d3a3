/*
 * Checks the table of embedded resources. Lookup goes by module, type and id, where module names
 * ignore case and a numeric id also matches its "#id" text. Unregistering one module must leave
 * another module's entry of the same type and id.
 */
#include "win/resource.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Resource, EmbeddedFileIsFoundByModuleTypeAndId) {
  auto r = win::FindResourceData("WinTest.dll", "RT_SHADER", 101);
  ASSERT_TRUE(r);
  ASSERT_EQ(r.size, 14u);
  // The 14 expected bytes are the 11 letters of "shader body" and three trailing NULs, so the
  // stored size counts padding past the text.
  EXPECT_EQ(0, std::memcmp(r.data, "shader body\0\0\0", 14));
  // module names compare without case, numeric ids also as "#id"
  EXPECT_TRUE(win::FindResourceData("wintest.DLL", "RT_SHADER", "#101"));
  EXPECT_FALSE(win::FindResourceData("WinTest.dll", "RT_SHADER", 102));
  EXPECT_FALSE(win::FindResourceData("Other.dll", "RT_SHADER", 101));
}

TEST(Resource, UnregisterDropsOnlyThatModule) {
  static const char a[] = "a";
  static const char b[] = "b";
  win::RegisterResource("One.dll", "T", "1", a, 1);
  win::RegisterResource("Two.dll", "T", "1", b, 1);
  win::UnregisterModuleResources("ONE.dll");
  EXPECT_FALSE(win::FindResourceData("One.dll", "T", "1"));
  EXPECT_TRUE(win::FindResourceData("Two.dll", "T", "1"));
}
