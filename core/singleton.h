// The singleton rule of the game's long-lived components: the first one
// created keeps a class-level pointer and survives scene loads; a later
// duplicate destroys its own object; the accessor finds the component in
// the loaded objects while the pointer is still empty.
#pragma once

#include "platform/scene/world.h"

namespace game {

template <class T>
class Singleton {
 public:
  static T* instance() {
    if (!_instance) {
      if (rt::World* w = rt::World::current()) {
        _instance = w->findFirst<T>();
        if (_instance) w->keepAcrossScenes(_instance->object());
      }
    }
    return _instance;
  }

  static inline T* _instance = nullptr;

 protected:
  // Call when the component is prepared. Returns false for a
  // duplicate, whose object is then destroyed.
  static bool claimInstance(T& self) {
    if (!_instance) {
      _instance = &self;
      self.world().keepAcrossScenes(self.object());
      return true;
    }
    if (_instance != &self) {
      self.world().destroy(self.object());
      return false;
    }
    return true;
  }
  // Call from beforeFree so that a freed component is never handed out.
  static void releaseInstance(T& self) {
    if (_instance == &self) _instance = nullptr;
  }
};

}  // namespace game
