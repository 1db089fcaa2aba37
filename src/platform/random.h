// The one pseudo-random generator of a run: seeded once, rand-like draws of 0 to 32767.
#pragma once

namespace kx::platform {

class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(unsigned seed) = 0;
  virtual int Next() = 0;
};

// The generator of a DOS C library: the same seed gives the same draws on every machine. Final,
// so a caller that holds it as itself draws without a virtual call.
class LcgRandom final : public Random {
 public:
  void Seed(unsigned seed) override { state_ = seed; }
  int Next() override {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  unsigned state_ = 1;
};

}  // namespace kx::platform
