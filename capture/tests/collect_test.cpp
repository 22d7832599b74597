/*
 * Tests a pointer collection and its sorted variant: bad indexes and capacity requests raise
 * CollException with fixed messages, growth by Delta, which items the collection destroys, and
 * sorted insertion and search with and without duplicate keys. Item bumps a test-owned counter
 * when destroyed, so each test can see exactly which items were freed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "collect.h"

namespace {

// An item that reports its destruction.
struct Item : TObject {
  Item(int key, int* deaths) : key(key), deaths(deaths) {}
  // Every destruction increments the shared counter, so deaths counts destroyed Items.
  ~Item() override { ++*deaths; }
  int key;
  int* deaths;
};

struct Sorted : TSortedCollection {
  // Starts with room for two and grows by two, like TCollection(capacity, delta) below.
  Sorted() : TSortedCollection(2, 2) {}
  int Compare(void* a, void* b) override {
    // Orders by key difference, e.g. keys 1 and 5 give -4, so 1 sorts first.
    return static_cast<Item*>(a)->key - static_cast<Item*>(b)->key;
  }
};

// Yields the message of a CollException thrown by action, or "(none)" when nothing is thrown;
// other exceptions pass through.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CollException& e) {
    return e.Message;
  }
  return "(none)";
}

TEST(Collection, BadRequestsRaiseTheirMessages) {
  int deaths = 0;
  // Delta 0 means it cannot grow, so inserting into the full collection overflows.
  TCollection c(2, 0);
  Item a(1, &deaths), b(2, &deaths);
  c.Insert(&a);
  c.Insert(&b);
  struct Case {
    const char* what;
    std::function<void()> action;
    std::string message;
  };
  const Case cases[] = {
      {"ItemAt(Count)", [&] { c.ItemAt(2); }, "Collection error; wrong index: 2"},
      {"ItemAt(-1)", [&] { c.ItemAt(-1); }, "Collection error; wrong index: -1"},
      {"DeleteAt(Count)", [&] { c.DeleteAt(2); }, "Collection error; wrong index: 2"},
      {"InsertAt(Count+1)", [&] { c.InsertAt(3, &a); }, "Collection error; wrong index: 3"},
      {"Remove(absent)", [&] { c.Remove(nullptr); }, "Collection error; wrong index: -1"},
      {"full, Delta 0", [&] { c.InsertAt(0, &a); }, "Collection overflow - cannot grow!"},
      {"SetCapacity(1)", [&] { c.SetCapacity(1); }, "Collection underflow - cannot shrink!"},
      {"other code", [&] { c.Error(-4, 0); }, "(none)"},
  };
  for (const Case& k : cases) EXPECT_EQ(ErrorOf(k.action), k.message) << k.what;
  // Nothing changed by the failed requests.
  EXPECT_EQ(c.Count, 2);
  EXPECT_EQ(c.Capacity, 2);
  EXPECT_EQ(c.ItemAt(0), &a);
  // The items live on the stack; DeleteAt takes them out without destroying them, so the
  // collection's destructor never deletes them.
  c.DeleteAt(1);
  c.DeleteAt(0);
  EXPECT_EQ(deaths, 0);
}

TEST(Collection, GrowsByDeltaAndOwnsWhatItHolds) {
  int deaths = 0;
  Item* kept = new Item(9, &deaths);
  {
    TCollection c(1, 3);
    Item* first = new Item(1, &deaths);
    Item* second = new Item(2, &deaths);
    Item* middle = new Item(3, &deaths);
    c.Insert(first);
    // Capacity 1 plus Delta 3 gives 4.
    c.Insert(second);  // full: grows by Delta
    EXPECT_EQ(c.Capacity, 4);
    c.InsertAt(1, middle);
    c.Insert(kept);
    // Order is now first, middle, second, kept.
    EXPECT_EQ(c.IndexOf(middle), 1);
    EXPECT_EQ(c.IndexOf(second), 2);
    c.Remove(kept);  // taken out, not destroyed
    EXPECT_EQ(deaths, 0);
    c.RemoveAndFree(middle);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(c.ItemAt(1), second);
  }
  // middle was freed earlier; first and second die at scope end, giving 3.
  EXPECT_EQ(deaths, 3);  // the collection destroyed the two it still held
  delete kept;
}

TEST(SortedCollection, KeepsOrderAndRefusesDuplicateKeys) {
  int deaths = 0;
  Sorted s;
  std::vector<Item*> items;
  for (int key : {5, 1, 9, 3, 7}) {
    items.push_back(new Item(key, &deaths));
    EXPECT_TRUE(s.InsertSorted(items.back()));
  }
  // Keys 5, 1, 9, 3, 7 end up as 1, 3, 5, 7, 9, that is 2i+1.
  for (int i = 0; i < s.Count; ++i) EXPECT_EQ(static_cast<Item*>(s.ItemAt(i))->key, 2 * i + 1);

  Item twin(7, &deaths);
  EXPECT_FALSE(s.InsertSorted(&twin));  // unchanged; the item stays the caller's
  EXPECT_EQ(s.Count, 5);

  // Search gives the place of the key, or where it would go.
  int index = -1;
  Item probe(6, &deaths);
  EXPECT_FALSE(s.Search(&probe, index));
  // 6 falls between 5 at index 2 and 7 at index 3.
  EXPECT_EQ(index, 3);
  probe.key = 0;
  EXPECT_FALSE(s.Search(&probe, index));
  EXPECT_EQ(index, 0);
  probe.key = 10;
  EXPECT_FALSE(s.Search(&probe, index));
  EXPECT_EQ(index, 5);
  EXPECT_TRUE(s.Search(&twin, index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(s.IndexOfSorted(items[2]), 4);  // key 9
  EXPECT_EQ(s.IndexOfSorted(&probe), -1);
}

TEST(SortedCollection, WithDuplicatesEqualKeysGoFirstAndAreFoundByPointer) {
  int deaths = 0;
  Sorted s;
  s.Duplicates = true;
  Item* a = new Item(4, &deaths);
  Item* b = new Item(4, &deaths);
  Item* low = new Item(1, &deaths);
  s.InsertSorted(a);
  s.InsertSorted(low);
  s.InsertSorted(b);
  // Order is low, b, a.
  EXPECT_EQ(s.ItemAt(1), b);  // before the equal key already there
  EXPECT_EQ(s.IndexOfSorted(a), 2);
  Item stranger(4, &deaths);
  // An equal key is not enough; the pointer itself must be held.
  EXPECT_EQ(s.IndexOfSorted(&stranger), -1);
}

}  // namespace
