// What a physics description script describes: named bodies as actor layouts with their poses, and the
// joints between them as descriptions with a template joint. Any number of ragdolls are built from it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "code_shared/base/CMatMatrix43.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/physics/CPskActorLayout.h"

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

  // What a script lost is reported once through the file system's error path (CFsFileSystem::ReportError)
  // with this code and severity (not fatal) and the script's name as the path.
  static constexpr uint32_t kPskScriptLossCode = 2;
  static constexpr uint32_t kPskScriptLossSeverity = 3;

  // Reads the whole script; bodies and joints read before anything it cannot read stay. Shapes dropped for
  // broken punctuation or undefined materials are reported once under name.
  CPskRagdollLayout(CPskMain& main, const std::string& script, const std::string& name = std::string());
  ~CPskRagdollLayout();
  CPskRagdollLayout(const CPskRagdollLayout&) = delete;
  CPskRagdollLayout& operator=(const CPskRagdollLayout&) = delete;

  // Body index of the name (any letter case), or -1.
  int FindBodyIndex(const std::string& name) const;

  CPskMain& GetMain() const { return m_main; }
  const std::vector<Body>& GetBodies() const { return m_bodies; }
  const std::vector<Joint>& GetJoints() const { return m_joints; }
  const std::map<std::string, int>& GetBodyNames() const { return m_bodyNames; }
  // What the bodies of the script lost, all together.
  const CPskActorLayout::LoadLosses& GetLosses() const { return m_losses; }
  // The name the script was read under (the path its losses are reported with).
  const std::string& GetName() const { return m_name; }

 private:
  void ReadScript(const std::string& script);
  bool ReadActor(class CPskScriptParser& parser);
  bool ReadJoint(class CPskScriptParser& parser);

  CPskMain& m_main;
  std::map<std::string, int> m_bodyNames;
  std::vector<Body> m_bodies;
  std::vector<Joint> m_joints;
  CPskActorLayout::LoadLosses m_losses;
  std::string m_name;
};
