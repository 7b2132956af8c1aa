// A guard that binds one object in a slot of the platform for as long as it lives, and then puts
// back the one bound before it, so that no pointer to the object outlives it. Bindings nest: the
// innermost is the one bound.
#pragma once

namespace kestro::platform {

template <typename T>
class Binding {
 public:
  Binding(T*& slot, T& object) : slot_(slot), previous_(slot) { slot_ = &object; }
  ~Binding() { slot_ = previous_; }
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

 private:
  T*& slot_;
  T* previous_;
};

}  // namespace kestro::platform
