#pragma once
// A fixed number of GL query objects, made and deleted together while their context is
// current.
#include <array>

#include "gl/objects.h"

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
    for (gl::Query& query : queries_) {
      query = gl::MakeQuery();
      if (!query) {
        Delete();
        return false;
      }
    }
    return true;
  }

  void Delete() {
    for (gl::Query& query : queries_) query.Release();
  }

  bool Exist() const { return static_cast<bool>(queries_[0]); }
  GLuint operator[](int index) const { return queries_[index].Id(); }

 private:
  std::array<gl::Query, N> queries_;
};

}  // namespace kiv
