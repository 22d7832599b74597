// Collections that own their items: a growable array of objects, and a sorted one
// found by binary search.
#ifndef CAPTURE_COLLECT_H
#define CAPTURE_COLLECT_H

#include <vector>

#include <SysUtils.hpp>
#include <System.hpp>

class CollException : public Exception {
 public:
  using Exception::Exception;
};

// Error codes of TCollection::Error.
enum : int {
  coIndexError = -1,  // index outside the valid range
  coOverflow = -2,    // full, and Delta is 0
  coUnderflow = -3,   // capacity requested below Count
};

class TCollection : public TObject {
 public:
  TCollection(int capacity, int delta);
  // Destroys the items still held. It runs after the derived part is gone, so it frees
  // them with TCollection::FreeItem; a class that frees its items otherwise must call
  // FreeAll in its own destructor.
  ~TCollection() override;

  // Raises CollException for the codes above (info is the index of coIndexError);
  // other codes raise nothing.
  virtual void Error(int code, int info);
  virtual void FreeItem(TObject* item);
  // First index holding this very pointer, or -1.
  virtual int IndexOf(TObject* item);
  virtual void Insert(TObject* item);
  virtual void SetCapacity(int capacity);

  TObject* ItemAt(int index) {
    if (index < 0 || index >= Count) return BadIndex(index);
    return Items[index];
  }
  // Takes the item out without destroying it.
  void DeleteAt(int index);
  void InsertAt(int index, TObject* item);
  // Removal is by pointer identity, in sorted collections too.
  void Remove(TObject* item);
  void RemoveAndFree(TObject* item);
  void FreeAll();

  std::vector<TObject*> Items;  // Capacity slots; 0 to Count - 1 are in use
  int Capacity = 0;
  int Delta = 0;
  int Count = 0;

 private:
  // Reports coIndexError; null when Error raises nothing.
  TObject* BadIndex(int index);
};

class TSortedCollection : public TCollection {
 public:
  using TCollection::TCollection;

  // <0, 0, >0 as key1 sorts before, with or after key2.
  virtual int Compare(void* key1, void* key2) = 0;
  virtual void* KeyOf(TObject* item);
  virtual int IndexOfSorted(TObject* item);
  // Inserts at the sorted place. An item whose key is present already is not inserted
  // (unless Duplicates is set) and stays the caller's; the result says which happened.
  virtual bool InsertSorted(TObject* item);
  // True when an item with an equal key exists; index is then its place, otherwise the
  // place where the key would be inserted.
  virtual bool Search(void* key, int& index);

  bool Duplicates = false;
};

#endif
