/*
 * Implements arrays of owned pointers: Items has Capacity slots, the first Count in use; InsertAt
 * shifts later items up and grows by Delta when full, DeleteAt shifts them down, and range errors
 * go through the virtual Error. The sorted variant finds places by binary Search over Compare and
 * KeyOf.
 */
#include "collect.h"

TCollection::TCollection(int capacity, int delta) : Delta(delta) {
  SetCapacity(capacity);
}

TCollection::~TCollection() {
  // FreeAll must come first: SetCapacity(0) with items still counted would report underflow.
  FreeAll();
  SetCapacity(0);
}

void TCollection::Error(int code, int info) {
  switch (code) {
    case coIndexError:
      throw CollException("Collection error; wrong index: " + IntToStr(info));
    case coOverflow:
      throw CollException("Collection overflow - cannot grow!");
    case coUnderflow:
      throw CollException("Collection underflow - cannot shrink!");
    default:
      break;
  }
}

void TCollection::FreeItem(TObject* item) {
  delete item;
}

int TCollection::IndexOf(TObject* item) {
  for (int i = 0; i < Count; ++i)
    if (Items[i] == item) return i;
  return -1;
}

void TCollection::Insert(TObject* item) {
  InsertAt(Count, item);
}

void TCollection::SetCapacity(int capacity) {
  if (capacity < Count) {
    Error(coUnderflow, 0);
    return;
  }
  if (capacity != Capacity) {
    // The slots grow by Delta as seen from outside; the vector below grows geometrically,
    // so a long queue does not copy itself on every tenth insertion.
    Items.resize(capacity);
    // Resizing down keeps the old allocation, so memory is given back only when the capacity
    // drops.
    if (capacity < Capacity) Items.shrink_to_fit();
    Capacity = capacity;
  }
}

TObject* TCollection::BadIndex(int index) {
  Error(coIndexError, index);
  return nullptr;
}

void TCollection::DeleteAt(int index) {
  if (index < 0 || index >= Count) {
    Error(coIndexError, index);
    return;
  }
  for (int i = index; i < Count - 1; ++i) Items[i] = Items[i + 1];
  --Count;
  Items[Count] = nullptr;
}

void TCollection::InsertAt(int index, TObject* item) {
  if (index < 0 || index > Count) {
    Error(coIndexError, index);
    return;
  }
  if (Count == Capacity) {
    if (Delta == 0) {
      Error(coOverflow, 0);
      return;
    }
    SetCapacity(Capacity + Delta);
  }
  for (int i = Count; i > index; --i) Items[i] = Items[i - 1];
  Items[index] = item;
  ++Count;
}

void TCollection::Remove(TObject* item) {
  // An item not held gives IndexOf -1, which DeleteAt reports as an index error.
  DeleteAt(IndexOf(item));
}

void TCollection::RemoveAndFree(TObject* item) {
  Remove(item);
  FreeItem(item);
}

void TCollection::FreeAll() {
  for (int i = 0; i < Count; ++i) {
    TObject* item = Items[i];
    Items[i] = nullptr;
    FreeItem(item);
  }
  Count = 0;
}

void* TSortedCollection::KeyOf(TObject* item) {
  return item;
}

int TSortedCollection::IndexOfSorted(TObject* item) {
  int index;
  if (!Search(KeyOf(item), index)) return -1;
  // With Duplicates, Search returns the first equal key, so the scan walks right from there to the
  // very pointer.
  if (Duplicates) {
    while (index < Count && Items[index] != item) ++index;
    if (index == Count) return -1;
  }
  return index;
}

bool TSortedCollection::InsertSorted(TObject* item) {
  int index;
  if (Search(KeyOf(item), index) && !Duplicates) return false;
  InsertAt(index, item);
  return true;
}

// On an equal key high still moves left; with Duplicates the search goes on to the first equal
// one, without them low = mid ends the loop on it. Example, keys 1 3 3 5 with Duplicates, key 3:
// mid 1 matches, high 0; mid 0 is smaller, low 1; index 1.
bool TSortedCollection::Search(void* key, int& index) {
  int low = 0;
  int high = Count - 1;
  bool found = false;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int order = Compare(KeyOf(Items[mid]), key);
    if (order < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (order == 0) {
        found = true;
        if (!Duplicates) low = mid;
      }
    }
  }
  index = low;
  return found;
}
