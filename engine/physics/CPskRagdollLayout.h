// What a physics description script describes: named bodies as actor layouts with their poses, and the
// joints between them as descriptions with a template joint. Any number of ragdolls are built from it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"

class CPskMain;
class CPskActorLayout;
class CPskJoint;

struct CPskJointDescription {
  std::string name;  // lower-cased
  int type = 0;      // 0 spherical, 1 prismatic, 2 revolute, 3 point-on-line
  CMatVector3 anchor;
  CMatVector3 axis{0, 0, 1};
  CPskJoint* templateJoint = nullptr;  // spherical and revolute joints only
};

class CPskRagdollLayout {
 public:
  struct Body {
    CPskActorLayout* layout = nullptr;
    CMatMatrix43 pose;
  };
  struct Joint {
    int bodyA = -1;  // -1: the name is not a body
    int bodyB = -1;
    CPskJointDescription description;
  };

  // Reads the whole script; bodies and joints read before anything it cannot read stay.
  CPskRagdollLayout(CPskMain& main, const std::string& script);
  ~CPskRagdollLayout();
  CPskRagdollLayout(const CPskRagdollLayout&) = delete;
  CPskRagdollLayout& operator=(const CPskRagdollLayout&) = delete;

  // Body index of the name (any letter case), or -1.
  int FindBodyIndex(const std::string& name) const;

  CPskMain& GetMain() const { return m_main; }
  const std::vector<Body>& GetBodies() const { return m_bodies; }
  const std::vector<Joint>& GetJoints() const { return m_joints; }
  const std::map<std::string, int>& GetBodyNames() const { return m_bodyNames; }

 private:
  bool ReadActor(class CPskScriptParser& parser);
  bool ReadJoint(class CPskScriptParser& parser);

  CPskMain& m_main;
  std::map<std::string, int> m_bodyNames;
  std::vector<Body> m_bodies;
  std::vector<Joint> m_joints;
};
