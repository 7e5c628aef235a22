// The GL owners' hand-over rules, on a deleter that only counts: who deletes what, and
// when, without a GL context.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gl/objects.h"

namespace {

// A function-local static lets RecordDelete, a plain function usable as a template argument, reach
// the list. The list outlives each test, which is why SetUp clears it.
std::vector<GLuint>& Deleted() {
  static std::vector<GLuint> deleted;
  return deleted;
}

void RecordDelete(GLuint id) { Deleted().push_back(id); }

using Owner = kiv::gl::Object<RecordDelete>;

class GlObject : public testing::Test {
 protected:
  void SetUp() override { Deleted().clear(); }
};

// Going out of scope never calls the deleter. Here only Release and move assignment do.
TEST_F(GlObject, DestructorDeletesNothing) {
  { Owner owner(7); }
  EXPECT_TRUE(Deleted().empty());
}

// Release passes the id to the deleter once and then holds 0, so a second Release does nothing.
TEST_F(GlObject, ReleaseDeletesOnceAndEmpties) {
  Owner owner(7);
  owner.Release();
  EXPECT_EQ(owner.Id(), 0u);
  EXPECT_FALSE(owner);
  owner.Release();
  EXPECT_EQ(Deleted(), std::vector<GLuint>{7});
}

// An id of 0, whether from the default constructor or given explicitly, never reaches the deleter.
TEST_F(GlObject, IdZeroReleasesNothing) {
  Owner empty;
  EXPECT_FALSE(empty);
  empty.Release();
  Owner zero(0);
  zero.Release();
  EXPECT_TRUE(Deleted().empty());
}

TEST_F(GlObject, MoveConstructionHandsTheIdOver) {
  Owner from(7);
  Owner to(std::move(from));
  EXPECT_EQ(from.Id(), 0u);
  EXPECT_EQ(to.Id(), 7u);
  from.Release();
  EXPECT_TRUE(Deleted().empty());
  to.Release();
  EXPECT_EQ(Deleted(), std::vector<GLuint>{7});
}

// The target's old id 9 is deleted before it takes 7. Moving an empty owner in afterwards deletes
// 7 and leaves 0.
TEST_F(GlObject, MoveAssignmentReleasesWhatWasHeld) {
  Owner from(7);
  Owner to(9);
  to = std::move(from);
  EXPECT_EQ(Deleted(), std::vector<GLuint>{9});
  EXPECT_EQ(from.Id(), 0u);
  EXPECT_EQ(to.Id(), 7u);
  Owner empty;
  to = std::move(empty);
  EXPECT_EQ(Deleted(), (std::vector<GLuint>{9, 7}));
  EXPECT_EQ(to.Id(), 0u);
}

TEST_F(GlObject, SelfMoveAssignmentKeepsTheObject) {
  Owner owner(7);
  Owner& alias = owner;
  owner = std::move(alias);
  EXPECT_EQ(owner.Id(), 7u);
  EXPECT_TRUE(Deleted().empty());
}

TEST_F(GlObject, SurrenderGivesTheIdUpUndeleted) {
  Owner owner(7);
  // Surrender hands the id back together with the duty to delete it, so the later Release deletes
  // nothing.
  EXPECT_EQ(owner.Surrender(), 7u);
  EXPECT_EQ(owner.Id(), 0u);
  owner.Release();
  EXPECT_TRUE(Deleted().empty());
}

}  // namespace
