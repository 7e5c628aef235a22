#pragma once
// A fixed number of GL query objects, made and deleted together while their context is
// current.
#include <array>

#include "platform/gl.h"

namespace kiv {

template <int N>
class QuerySet {
 public:
  QuerySet() = default;
  ~QuerySet() = default;  // GL names are deleted by Delete() with the context current
  QuerySet(const QuerySet&) = delete;
  QuerySet& operator=(const QuerySet&) = delete;

  // True when the names exist afterwards. When GL gives fewer names, nothing is kept.
  bool Generate() {
    if (Exist()) return true;
    glGenQueries(N, names_.data());
    for (GLuint name : names_) {
      if (name == 0) {
        Delete();
        return false;
      }
    }
    return true;
  }

  void Delete() {
    for (GLuint name : names_) {
      if (name != 0) {
        glDeleteQueries(N, names_.data());  // zero names are ignored
        break;
      }
    }
    names_.fill(0);
  }

  bool Exist() const { return names_[0] != 0; }
  GLuint operator[](int index) const { return names_[index]; }

 private:
  std::array<GLuint, N> names_{};
};

}  // namespace kiv
