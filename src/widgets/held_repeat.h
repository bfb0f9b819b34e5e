// Repeating while a button or key is held: the action runs once on the
// press, then again only after a pause and at a steady pace, so that an
// ordinary click (or a slow machine delivering a timer tick before the
// release) acts exactly once.
#pragma once

#include <chrono>

namespace pantrela::widgets {

class HeldRepeat {
 public:
  static constexpr double kDelayMs = 400, kIntervalMs = 100;

  // `intervalMs` is the pace after the pause; 0 acts on every tick.
  explicit HeldRepeat(double intervalMs = kIntervalMs) : interval_(intervalMs) {}

  // The press: the caller acts once.
  void Press() { since_ = last_ = NowMs(); }
  // A timer tick while still held: true when the caller should act again.
  bool Tick() {
    const double now = NowMs();
    if (now - since_ < kDelayMs || now - last_ < interval_) return false;
    last_ = now;
    return true;
  }

 private:
  static double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  double interval_;
  double since_ = 0, last_ = 0;
};

}  // namespace pantrela::widgets
