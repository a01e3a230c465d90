// The character-controller manager of the physics platform: it owns the walking capsules of a scene and
// moves them once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/physx/NxPhysics.h"

class NxController {
 public:
  virtual ~NxController() = default;
  // Called before the scene steps: performs the move requested for this frame.
  virtual void preSimulate() {}
  // Called by the manager's update, after the scene stepped.
  virtual void update() {}
  virtual void reportSceneChanged() {}
};

class NxControllerManager {
 public:
  uint32_t getNbControllers() const { return uint32_t(m_controllers.size()); }
  NxController* getController(uint32_t index) const {
    return index < m_controllers.size() ? m_controllers[index] : nullptr;
  }
  // The manager does not own its controllers; each removes itself before it is destroyed.
  void addController(NxController* controller) { m_controllers.push_back(controller); }
  void removeController(NxController* controller);
  void updateControllers();
  NxUserAllocator* getAllocator() const { return m_allocator; }

 private:
  friend NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
  explicit NxControllerManager(NxUserAllocator* allocator) : m_allocator(allocator) {}
  NxUserAllocator* m_allocator;
  std::vector<NxController*> m_controllers;
};

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
void NxReleaseControllerManager(NxControllerManager* manager);
