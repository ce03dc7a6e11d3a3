/*
 * Checks the pointer list, the string list and the pointer and string arrays against the behaviour
 * the test names call MFC's. For the lists this covers order through head, tail and positional
 * inserts, searches that return POSITION handles, and removal while walking. For the arrays it
 * covers sizing, inserting and removing, with indexes past the end clamped or grown. Forward and
 * Backward read a pointer list through GetNext and GetPrev so each order can be compared as a
 * vector of integers. Checked array access throws std::out_of_range, while an empty list's
 * RemoveHead and an out-of-range FindIndex return null.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "mfc/cptrarray.h"
#include "mfc/cptrlist.h"
#include "mfc/cstringarray.h"
#include "mfc/cstringlist.h"

namespace {

void* Ptr(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// GetNext returns the element at pos and advances pos, which becomes null after the tail.
std::vector<std::intptr_t> Forward(const CPtrList& list) {
  std::vector<std::intptr_t> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(reinterpret_cast<std::intptr_t>(list.GetNext(pos)));
  return out;
}

// The same walk from the tail, with GetPrev moving pos toward the head.
std::vector<std::intptr_t> Backward(const CPtrList& list) {
  std::vector<std::intptr_t> out;
  for (POSITION pos = list.GetTailPosition(); pos;) out.push_back(reinterpret_cast<std::intptr_t>(list.GetPrev(pos)));
  return out;
}

}  // namespace

TEST(CPtrList, KeepsOrderThroughInsertAndRemove) {
  CPtrList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.RemoveHead(), nullptr);  // an empty list hands back null instead of crashing
  list.AddTail(Ptr(2));
  list.AddHead(Ptr(1));
  // Keeps the position of 3 to insert around it and to compare with Find and FindIndex later.
  const POSITION three = list.AddTail(Ptr(3));
  list.InsertBefore(three, Ptr(25));
  list.InsertAfter(three, Ptr(35));
  // A null position puts the element at the head for InsertBefore and at the tail for InsertAfter;
  // the list becomes 0, 1, 2, 25, 3, 35, 4.
  list.InsertBefore(nullptr, Ptr(0));
  list.InsertAfter(nullptr, Ptr(4));
  EXPECT_EQ(Forward(list), (std::vector<std::intptr_t>{0, 1, 2, 25, 3, 35, 4}));
  EXPECT_EQ(Backward(list), (std::vector<std::intptr_t>{4, 35, 3, 25, 2, 1, 0}));
  EXPECT_EQ(list.GetCount(), 7);

  EXPECT_EQ(list.Find(Ptr(3)), three);
  // The second argument starts the search after that position, and no later 3 exists.
  EXPECT_EQ(list.Find(Ptr(3), three), nullptr);
  EXPECT_EQ(list.Find(Ptr(99)), nullptr);
  // FindIndex counts from zero: index 4 is the 3, while 7 (one past the end) and -1 give null.
  EXPECT_EQ(list.FindIndex(4), three);
  EXPECT_EQ(list.FindIndex(7), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);

  // Removing the element just visited while walking, as owners do when deleting.
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // Saves the position before GetNext moves pos on, so removing at the saved position leaves pos
    // valid for the next step.
    POSITION at = pos;
    // Multiples of five are removed: 0, 25 and 35 go, leaving 1, 2, 3, 4.
    if (reinterpret_cast<std::intptr_t>(list.GetNext(pos)) % 5 == 0) list.RemoveAt(at);
  }
  EXPECT_EQ(Forward(list), (std::vector<std::intptr_t>{1, 2, 3, 4}));
  EXPECT_EQ(list.RemoveHead(), Ptr(1));
  EXPECT_EQ(list.RemoveTail(), Ptr(4));
  // After the head and tail come off, only 2 and 3 remain.
  EXPECT_EQ(list.GetHead(), Ptr(2));
  EXPECT_EQ(list.GetTail(), Ptr(3));
  list.SetAt(list.GetHeadPosition(), Ptr(20));
  EXPECT_EQ(list.GetAt(list.GetHeadPosition()), Ptr(20));
  list.RemoveAll();
  // RemoveAll leaves both ends null, so walks of the emptied list run zero times.
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CStringList, FindsByTextAndWalksInOrder) {
  CStringList list;
  for (const char* text : {"None", "White Out Undo", "Black Out"}) list.AddTail(text);
  // Find matches the whole text byte for byte and returns the same POSITION as FindIndex of the
  // third element; a different case finds nothing.
  EXPECT_EQ(list.Find("Black Out"), list.FindIndex(2));
  EXPECT_EQ(list.Find("black out"), nullptr);
  std::vector<std::string> texts;
  for (const CString& text : list) texts.push_back(text.str());
  EXPECT_EQ(texts, (std::vector<std::string>{"None", "White Out Undo", "Black Out"}));
  // RemoveHead hands back the text, which compares equal to a plain string.
  EXPECT_EQ(list.RemoveHead(), "None");
}

TEST(CArray, SizeInsertRemoveInMfcOrder) {
  CPtrArray array;
  // The size becomes 3 with null elements.
  array.SetSize(3, 8);
  EXPECT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array[2], nullptr);  // new elements start null
  array.SetAt(0, Ptr(10));
  // Add returns the index of the new element, which is the old size.
  EXPECT_EQ(array.Add(Ptr(40)), 3);
  // Two copies of 5 go in at index 1, pushing the rest right: 10, 5, 5, null, null, 40.
  array.InsertAt(1, Ptr(5), 2);
  EXPECT_EQ(array.GetSize(), 6);
  EXPECT_EQ(array[1], Ptr(5));
  EXPECT_EQ(array[2], Ptr(5));
  EXPECT_EQ(array[5], Ptr(40));
  // Removing both 5s leaves 10, null, null, 40, with upper bound 3.
  array.RemoveAt(1, 2);
  EXPECT_EQ(array[1], nullptr);
  EXPECT_EQ(array.GetUpperBound(), 3);
  array.RemoveAt(3, 10);  // removing past the end removes what there is
  EXPECT_EQ(array.GetSize(), 3);
  // A start index past the end removes nothing.
  array.RemoveAt(9);
  EXPECT_EQ(array.GetSize(), 3);
  array.InsertAt(5, Ptr(7));  // past the end: grows first
  EXPECT_EQ(array.GetSize(), 6);
  // The gap at indexes 3 and 4 is filled with null.
  EXPECT_EQ(array[3], nullptr);
  EXPECT_EQ(array[5], Ptr(7));
  // SetAtGrow extends the array so index 7 exists, giving size 8.
  array.SetAtGrow(7, Ptr(8));
  EXPECT_EQ(array.GetSize(), 8);
  // Checked access throws past the end and below zero.
  EXPECT_THROW(array.GetAt(8), std::out_of_range);
  EXPECT_THROW(array[-1], std::out_of_range);
  array.RemoveAll();
  EXPECT_TRUE(array.IsEmpty());
}

TEST(CArray, InsertingAnElementOfTheSameArray) {
  CStringArray array;
  array.Add("a");
  array.Add("b");
  // array[1] is a reference into the array; if insertion reallocated before copying it, the copy
  // would come from freed storage. The inserts alternate b, a, b, and so on, so the twentieth puts
  // "a" at the front.
  for (int i = 0; i < 20; ++i) array.InsertAt(0, array[1]);  // the source may move while inserting
  EXPECT_EQ(array.GetSize(), 22);
  EXPECT_EQ(array[0], "a");
  EXPECT_EQ(array[21], "b");
  std::string joined;
  for (const CString& s : array) joined += s.str();
  // Each element is one byte, so a damaged element would change the joined length.
  EXPECT_EQ(joined.size(), 22u);
}
