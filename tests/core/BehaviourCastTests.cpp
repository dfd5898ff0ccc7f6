// Look-ups by type: the remembered casts give dynamic_cast's answers, also
// where the wanted part does not start at the behaviour's address.
#include <gtest/gtest.h>

#include "engine/core/BehaviourCast.h"
#include "engine/core/World.h"

using namespace eng;

namespace {

// Deliberately not a Behaviour, so reaching it from a Behaviour pointer is a cast across to
// another base.
struct Damageable {
  virtual ~Damageable() = default;
  int health = 7;
};
struct Plain : Component<Plain> {};
struct Crate : Component<Crate>, Damageable {};  // Damageable sits after the Behaviour part
// Also a Plain by inheritance, so a look-up for Plain must accept a Barrel as well.
struct Barrel : Component<Barrel, Plain>, Damageable {
  int spare = 3;
};

}  // namespace

TEST(BehaviourCast, SameAnswersAsDynamicCastEveryTime) {
  Crate crate;
  Barrel barrel;
  Plain plain;
  Behaviour* all[] = {&crate, &barrel, &plain};
  // Repeated rounds matter because failed casts are remembered too, and a remembered failure must
  // stay null.
  for (int round = 0; round < 3; ++round)  // the first asks dynamic_cast, the rest the table
    for (Behaviour* b : all) {
      EXPECT_EQ(BehaviourCast<Damageable>(b), dynamic_cast<Damageable*>(b));
      EXPECT_EQ(BehaviourCast<const Damageable>(b), dynamic_cast<const Damageable*>(b));
      EXPECT_EQ(BehaviourCast<Plain>(b), dynamic_cast<Plain*>(b));
      EXPECT_EQ(BehaviourCast<Crate>(b), dynamic_cast<Crate*>(b));
    }
  // The Damageable part has its own address inside the crate. A table that remembered only yes or
  // no and returned the behaviour's address would fail here.
  EXPECT_NE(static_cast<void*>(BehaviourCast<Damageable>(&crate)), static_cast<void*>(&crate));
  // Reading the field shows that the adjusted pointer really lands on the Damageable part.
  EXPECT_EQ(BehaviourCast<Damageable>(&barrel)->health, 7);
  EXPECT_EQ(BehaviourCast<Damageable>(static_cast<Behaviour*>(nullptr)), nullptr);
}

TEST(BehaviourCast, ObjectLookUpsFindPartsBehindOtherBases) {
  World world;
  Object* o = world.CreateObject("thing");
  o->Add<Plain>();
  Barrel* barrel = o->Add<Barrel>();
  Object* child = world.CreateObject("child");
  child->SetParent(o);
  Crate* crate = child->Add<Crate>();
  EXPECT_EQ(o->Get<Damageable>(), static_cast<Damageable*>(barrel));
  // Both behaviours on the object count as Plain; the one added first is returned.
  EXPECT_EQ(o->Get<Plain>(), o->Behaviours()[0].get());
  EXPECT_EQ(o->Get<Crate>(), nullptr);
  EXPECT_EQ(child->GetInAncestors<Barrel>(), barrel);
  // The search includes the object itself and lists its own parts before those of its children.
  std::vector<Damageable*> found = o->GetAllInDescendants<Damageable>();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], static_cast<Damageable*>(barrel));
  EXPECT_EQ(found[1], static_cast<Damageable*>(crate));
}
