#pragma once
// The debris materials: one fixed record of constants per material that shapes the same
// simulation and renderer into paper, shards, leaves, drops, clouds, lights, sparks, sand
// or pixels.
#include <array>

namespace kiv {

// Fields in the order the material is defined; all floats except mShape.
struct DebrisMaterial {
  float mG;         // gravity, picture heights / s^2; negative lifts; [0, 0.5): random weak gravity
  float mTau;       // drag time constant of a middle-sized piece, seconds
  float mInherit;   // share of the body-surface velocity a new piece takes
  float mPop;       // outward push off the outline at birth, and depth throw
  float mSpin;      // spread of spin and tilt rates at birth
  float mFlutA;     // flutter amplitude
  float mFlutW;     // flutter angular frequency, rad / s; 0 switches flutter off
  float mStretch;   // elongation along the travel per unit of speed
  float mExpand;    // growth over life
  float mTwinkle;   // brightness flicker of light points and sparks
  float mAdditive;  // glow share of a gas cloud
  float mLife;      // lifetime in seconds before the per-piece scale
  float mSizeMin;   // lower size bound (half-extent, picture heights)
  float mSizeMax;   // upper size bound
  float mSpawn;     // spawn-rate factor
  float mDrip;      // above 0: still undersides drip
  float mQuant;     // above 0.5: positions snap to a grid of the piece's size
  float mTurb;      // random-walk turbulence
  int mShape;       // shape and shading model, 0..8
  float mSizeBy;    // violent moves: positive, bigger chunks; negative, smaller drops
  float mRest;      // restitution against body, floor and walls
  float mFric;      // friction against body and floor
  float mCollide;   // collision strength; 0 turns all contact off
};

inline constexpr int kDebrisMaterialCount = 10;

// Indexed 0..9: Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks,
// Sand Dust, Digital.
const std::array<DebrisMaterial, kDebrisMaterialCount>& DebrisMaterials();

// The record index a "Material" value selects: labels from "Fragment" on pick records
// 0..9 in order; "Auto" (and anything below it) takes the effect's own material.
int DebrisMaterialIndex(float materialValue, int autoMaterial);

// The record of the frame's material.
const DebrisMaterial& SelectDebrisMaterial(float materialValue, int autoMaterial);

}  // namespace kiv
