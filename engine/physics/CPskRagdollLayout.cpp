/*
 * Parses a text script into actor layouts, body poses and joint descriptions. The outer loop hands
 * each actor or joint to its reader, which takes the braced block as raw text and has a second
 * parser read it. Names are resolved as they are met, so a body must come before the joints that
 * name it. The layouts and template joints gathered here are held by raw pointer until the
 * destructor releases them. Shape losses add up over the bodies and are reported after the whole
 * script is read.
 */
#include "engine/physics/CPskRagdollLayout.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/CBaseString.h"
#include "code_shared/base/CMatMath.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskActorLayout.h"
#include "engine/physics/CPskJoint.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/CPskScriptParser.h"
#include "engine/physics/nx/CPskActorLayoutNX.h"

namespace {

constexpr float kPskScriptPi = 3.14159265358979f;

// Clamps to 0 to 1: 1.7 becomes 1 and -0.2 becomes 0.
float PskScriptUnit(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

CMatMatrix33 PskScriptRotation(const CMatVector3& degrees) {
  return CMatMatrix33::FromEulerAngles(DegToRad(degrees.x), DegToRad(degrees.y), DegToRad(degrees.z));
}

// Writes out only after the whole vector is read, so a failed read leaves the caller's value as it
// was.
bool PskScriptReadVector(CPskScriptParser& p, CMatVector3& out) {
  float v[3] = {0, 0, 0};
  if (!p.ReadVector3(v)) return false;
  out = CMatVector3(v[0], v[1], v[2]);
  return true;
}

// Codes of the joint block.
const CBaseKeyword kPskJointKeywords[] = {
    {"anchor", MakeKeywordCode("acnh")},         {"axis", MakeKeywordCode("axis")},
    {"angularlimits", MakeKeywordCode("anlt")},  {"setspring", MakeKeywordCode("ensp")},
    {"setprojection", MakeKeywordCode("stpr")},  {"settwist", MakeKeywordCode("sttw")},
    {"setswing", MakeKeywordCode("stsw")},       {"settwistspring", MakeKeywordCode("stsp")},
    {"setswingspring", MakeKeywordCode("stss")}, {"", -1},
};

// The template joint must exist before this runs: its class decides which keywords take effect.
// Anchor and axis are stored for any joint type, while limits and springs are read for every type
// but applied only to the matching class.
void PskScriptReadJointBlock(const std::string& text, CPskJointDescription& d) {
  CPskScriptParser p(text);
  auto* spherical = dynamic_cast<CPskSphericalJoint*>(d.templateJoint);
  auto* revolute = dynamic_cast<CPskRevoluteJoint*>(d.templateJoint);
  for (;;) {
    std::string word;
    const int32_t code = p.ReadKeywordId(kPskJointKeywords, word);
    if (code == -1) return;
    // Zeroed for each keyword, so numbers of the previous one cannot carry over; the results of
    // the reads below are not tested.
    float v[6] = {0, 0, 0, 0, 0, 0};
    if (code == MakeKeywordCode("acnh")) {
      p.ReadVector3(v);
      d.anchor = CMatVector3(v[0], v[1], v[2]) * kPskScriptLengthScale;
    } else if (code == MakeKeywordCode("axis")) {
      p.ReadVector3(v);
      CMatVector3 axis(v[0], v[1], v[2]);
      const float length = axis.Length();
      // Scales the axis to unit length, (0, 0, 4) becoming (0, 0, 1). One of almost no length
      // stays as read, which avoids dividing by zero.
      if (length > 1.1920929e-7f) axis = axis * (1.0f / length);
      d.axis = axis;
    } else if (code == MakeKeywordCode("anlt")) {
      p.ReadVector2(v);
      // These limits are in degrees, unlike the twist and swing limits below, which are multiples
      // of pi.
      if (revolute) revolute->SetLimits(DegToRad(v[0]), DegToRad(v[1]));
    } else if (code == MakeKeywordCode("ensp")) {
      p.ReadVector3(v);
      if (spherical) spherical->SetJointSpring(v[0], v[1], v[2]);
    } else if (code == MakeKeywordCode("stpr")) {
      p.ReadFloat(v[0]);
      // If either cast succeeded, templateJoint cannot be null.
      if (spherical || revolute) d.templateJoint->SetProjection(false, v[0]);
    } else if (code == MakeKeywordCode("sttw")) {
      p.ReadVector3(v);
      p.ReadVector3(v + 3);
      // Angles are fractions of pi, so -0.25 becomes about -0.785 radians; the other four numbers
      // are clamped to 0 to 1.
      if (spherical)
        spherical->SetTwistLimits(v[0] * kPskScriptPi, PskScriptUnit(v[1]), PskScriptUnit(v[2]),
                                  v[3] * kPskScriptPi, PskScriptUnit(v[4]), PskScriptUnit(v[5]));
    } else if (code == MakeKeywordCode("stsw")) {
      p.ReadVector3(v);
      if (spherical) spherical->SetSwingLimit(v[0] * kPskScriptPi, PskScriptUnit(v[1]), PskScriptUnit(v[2]));
    } else {
      p.ReadVector2(v);  // twist and swing springs: read and ignored
    }
  }
}

}  // namespace

// --- Body blocks ----------------------------------------------------------------------------------

CPskActorLayout::LoadLosses CPskActorLayout::Load(CPskActorLayout* layout, const std::string& text,
                                                  CPskMain& main) {
  // Losses are counted over the whole block and returned at each exit. Shapes and settings applied
  // before an early end stay on the layout.
  LoadLosses losses;
  if (!layout) return losses;
  CPskScriptParser p(text);
  for (;;) {
    std::string word;
    const int32_t code = p.ReadWordId(word);
    if (code == -1) return losses;
    switch (code) {
      case kPskKeyMaterial:
        // A material block that cannot be read ends the body here, whereas a broken shape only
        // costs that shape.
        if (!p.ReadMaterialBlock(main)) return losses;
        break;
      case kPskKeyBox:
      case kPskKeySphere:
      case kPskKeyCapsule: {
        std::string materialName;
        CMatVector3 position, dimensions;
        float radius = 0, height = 0;
        // Broken punctuation ends this element without adding it; the words after it are read on.
        if (!p.Expect('(') || !p.ReadQuotedString(materialName) || !p.Expect(',') ||
            !PskScriptReadVector(p, position) || !p.Expect(',')) {
          ++losses.droppedShapes;
          break;
        }
        bool ok = true;
        // A box takes three dimensions, a sphere a radius, and a capsule a radius, a comma and a
        // height.
        if (code == kPskKeyBox) {
          ok = PskScriptReadVector(p, dimensions);
        } else {
          ok = p.ReadFloat(radius);
          if (ok && code == kPskKeyCapsule) ok = p.Expect(',') && p.ReadFloat(height);
        }
        if (!ok || !p.Expect(')')) {
          ++losses.droppedShapes;
          break;
        }
        CMatVector3 degrees;
        // The rotation follows the closing bracket. It is read before the material is looked up,
        // so a shape dropped for its material does not leave its rotation words to the loop.
        p.ReadShapeRotation(degrees);
        // Looked up while the shape is being read, so a material the script defines must come
        // before the shapes that use it.
        CPskMaterial* material = main.GetMaterial(materialName);
        if (!material) {  // an undefined material drops the shape
          ++losses.unknownMaterials;
          break;
        }
        // Positions and sizes are multiplied by the length scale; angles are only converted from
        // degrees.
        const CMatMatrix43 pose(PskScriptRotation(degrees), position * kPskScriptLengthScale);
        if (code == kPskKeyBox)
          layout->AddBox(material, dimensions * kPskScriptLengthScale, pose);
        else if (code == kPskKeySphere)
          layout->AddSphere(material, radius * kPskScriptLengthScale, pose);
        else
          layout->AddCapsule(material, radius * kPskScriptLengthScale, height * kPskScriptLengthScale, pose);
        break;
      }
      case kPskKeyMassPosition: {
        CMatVector3 v;
        PskScriptReadVector(p, v);
        layout->SetMassPosition(v * kPskScriptLengthScale);
        break;
      }
      case kPskKeyMass:
      case kPskKeyDensity:
      case kPskKeyAngularDamping:
      case kPskKeyLinearDamping: {
        float v = 0;
        p.ReadFloat(v);
        if (code == kPskKeyMass) layout->SetMass(v);
        if (code == kPskKeyDensity) layout->SetDensity(v);
        if (code == kPskKeyAngularDamping) layout->SetAngularDamping(v);
        if (code == kPskKeyLinearDamping) layout->SetLinearDamping(v);
        break;
      }
      case kPskKeyFreezeAxis: {
        // Starts outside 0 to 2, so an axis that was not read freezes nothing.
        int32_t axis = -1;
        p.ReadInt(axis);
        if (axis >= 0 && axis <= 2) layout->FreezeRotation(axis);
        break;
      }
      case kPskKeyKinematic:
        layout->SetKinematic(true);
        break;
      case kPskKeyUserData: {
        int32_t value = 0;
        p.ReadInt(value);
        // The number is consumed for any layout but kept only by the NX kind.
        if (auto* nx = dynamic_cast<CPskActorLayoutNX*>(layout)) nx->m_userValue = value;
        break;
      }
      default:
        break;  // other words of the table are passed over
    }
  }
}

// --- Scripts --------------------------------------------------------------------------------------

CPskRagdollLayout::CPskRagdollLayout(CPskMain& main, const std::string& script, const std::string& name)
    : m_main(main), m_name(name) {
  ReadScript(script);
  // A modder learns once per script why a body lost shapes; the report is not fatal.
  if (m_losses.droppedShapes > 0 || m_losses.unknownMaterials > 0)
    CFsFileSystem::Instance().ReportError(kPskScriptLossCode, kPskScriptLossSeverity, name);
}

// The results of the readers are ignored: a failed actor or joint adds no entry, and scanning goes
// on from where the parser stopped.
void CPskRagdollLayout::ReadScript(const std::string& script) {
  CPskScriptParser p(script);
  for (;;) {
    std::string word;
    const int32_t code = p.ReadWordId(word);
    if (code == -1) return;
    if (code == kPskKeyMaterial) {
      p.ReadMaterialBlock(m_main);
    } else if (code == kPskKeyActor) {
      ReadActor(p);
    } else if (code == kPskKeyJoint) {
      ReadJoint(p);
    }
  }
}

// Each pointer is released once, which is why the class cannot be copied. Prismatic and
// point-on-line joints have no template, hence the null test.
CPskRagdollLayout::~CPskRagdollLayout() {
  for (Body& body : m_bodies)
    if (body.layout) body.layout->Release();
  for (Joint& joint : m_joints)
    if (joint.description.templateJoint) joint.description.templateJoint->Release();
}

// Names are stored in lower case, so the key is lowered too: "Hip" finds "hip".
int CPskRagdollLayout::FindBodyIndex(const std::string& name) const {
  std::string key = name;
  ToLower(key);
  auto it = m_bodyNames.find(key);
  return it == m_bodyNames.end() ? -1 : it->second;
}

bool CPskRagdollLayout::ReadActor(CPskScriptParser& p) {
  std::string name;
  CMatVector3 position, degrees;
  if (!p.Expect('(') || !p.ReadQuotedString(name) || !p.Expect(',') || !PskScriptReadVector(p, position))
    return false;
  // The rotation is optional: without a comma the closing bracket is expected next.
  if (p.Expect(',') && !PskScriptReadVector(p, degrees)) return false;
  if (!p.Expect(')') || !p.Expect('{')) return false;
  // Taken before the layout is created, so the outer parser is already past the block if creation
  // fails.
  const std::string block = p.ReadRawBlock();
  ToLower(name);
  CPskActorLayout* layout = m_main.CreateActorLayout(name, false, false, 2);
  if (!layout) return false;
  const CPskActorLayout::LoadLosses losses = CPskActorLayout::Load(layout, block, m_main);
  m_losses.droppedShapes += losses.droppedShapes;
  m_losses.unknownMaterials += losses.unknownMaterials;
  // The size before the push is the new body's index: with two bodies stored, the third gets 2. A
  // repeated name keeps both bodies but leads to the later one, while joints already read keep the
  // earlier index.
  m_bodyNames[name] = int(m_bodies.size());
  m_bodies.push_back(
      Body{layout, CMatMatrix43(PskScriptRotation(degrees), position * kPskScriptLengthScale)});
  return true;
}

bool CPskRagdollLayout::ReadJoint(CPskScriptParser& p) {
  std::string name, typeWord, nameA, nameB;
  if (!p.Expect('(') || !p.ReadQuotedString(name) || !p.Expect(',') || !p.ReadIdentifier(typeWord) ||
      !p.Expect(',') || !p.ReadQuotedString(nameA) || !p.Expect(',') || !p.ReadQuotedString(nameB) ||
      !p.Expect(')') || !p.Expect('{'))
    return false;
  const std::string block = p.ReadRawBlock();
  Joint joint;
  ToLower(name);
  joint.description.name = name;
  // Any other type word, known or not, makes the joint spherical.
  switch (FindKeyword(kPskScriptKeywords, typeWord)) {
    case kPskKeyRevolute:
      joint.description.type = 2;
      break;
    case kPskKeyPointOnLine:
      joint.description.type = 3;
      break;
    case kPskKeyPrismatic:
      joint.description.type = 1;
      break;
    default:
      joint.description.type = 0;
      break;
  }
  if (joint.description.type == 0) joint.description.templateJoint = m_main.CreateSphericalJoint();
  if (joint.description.type == 2) joint.description.templateJoint = m_main.CreateRevoluteJoint();
  // A name not yet read as a body gives -1. The joint is still stored, so joint indices follow the
  // order of the joints read from the script.
  joint.bodyA = FindBodyIndex(nameA);
  joint.bodyB = FindBodyIndex(nameB);
  PskScriptReadJointBlock(block, joint.description);
  // Copies the template pointer without taking another reference. The local Joint releases nothing
  // when it goes out of scope, so the stored copy is the one the destructor releases.
  m_joints.push_back(joint);
  return true;
}
