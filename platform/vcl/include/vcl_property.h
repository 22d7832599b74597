// A value that reads and assigns like a plain field but tells its owner when an assignment
// changed it, so that program code keeps the class library's property syntax:
//   Edit1->Text = "x";          // runs the change event when the text differs
//   if (Edit1->Text == "") ...
#ifndef VCL_PROPERTY_H
#define VCL_PROPERTY_H

#include <functional>
#include <string>
#include <utility>

namespace vcl {

template <class T>
class Property {
 public:
  using Changed = std::function<void()>;

  Property(T initial, Changed changed) : value_(std::move(initial)), changed_(std::move(changed)) {}
  Property(const Property&) = delete;

  Property& operator=(const T& value) {
    if (value_ == value) return *this;
    value_ = value;
    if (changed_) changed_();
    return *this;
  }
  Property& operator=(const Property& other) { return *this = other.value_; }

  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

  // The string operations program code uses on text properties (Edit1->Text.c_str()).
  const char* c_str() const { return value_.c_str(); }
  size_t size() const { return value_.size(); }
  size_t length() const { return value_.length(); }
  bool empty() const { return value_.empty(); }

  // Sets the value without telling the owner (the owner's own bookkeeping).
  void Store(T value) { value_ = std::move(value); }

  template <class U>
  Property& operator+=(const U& v) {
    return *this = T(value_ + v);
  }
  template <class U>
  Property& operator-=(const U& v) {
    return *this = T(value_ - v);
  }

 private:
  T value_;
  Changed changed_;
};

// Comparisons and concatenation, which do not look through the conversion on their own.
template <class T, class U>
bool operator==(const Property<T>& a, const U& b) {
  return a.get() == b;
}
template <class T, class U>
bool operator!=(const Property<T>& a, const U& b) {
  return !(a.get() == b);
}
inline std::string operator+(const Property<std::string>& a, const std::string& b) {
  return a.get() + b;
}
inline std::string operator+(const std::string& a, const Property<std::string>& b) {
  return a + b.get();
}
inline std::string operator+(const Property<std::string>& a, const char* b) {
  return a.get() + b;
}
inline std::string operator+(const char* a, const Property<std::string>& b) {
  return a + b.get();
}

}  // namespace vcl

#endif
