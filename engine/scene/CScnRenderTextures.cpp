/*
 * Fills, empties and looks up numbered texture slots, and mirrors a camera for the water
 * reflection. Each way of filling a slot first releases what it held, then records whether the
 * slot owns the new texture or only borrows it, which decides what the next release deletes.
 * Light-map textures live in a separate map by id that owns nothing; lookups there fall back to
 * slot 1 and then to the caller's default.
 */
#include "engine/scene/CScnRenderTextures.h"

#include <cstring>

#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"

namespace {

bool RenderTexturesValidSlot(int slot) { return slot >= 0 && slot < CScnRenderTextures::kSlotCount; }

}  // namespace

CScnRenderTextures::CScnRenderTextures() {
  auto* black = new CDspStdTexture(16, 16, 0, 0);
  CDspTextureLock lock;
  if (black->Lock(&lock, false)) {
    // Clears by pitch, row by row, because a locked row can be longer than its visible pixels.
    for (uint32_t row = 0; row < lock.height; ++row)
      std::memset(lock.bits + size_t(row) * lock.pitch, 0, lock.pitch);
    black->Unlock();
  }
  m_slots[0].record.texture = black;
}

CScnRenderTextures::~CScnRenderTextures() {
  for (int i = 0; i < kSlotCount; ++i) ReleaseSlot(i);
  m_ids.clear();
}

// Lets go of the view before the texture it was created on. Clearing borrowed makes the next
// texture owned unless SetTexture marks it again; the matrix and projection scales stay.
void CScnRenderTextures::ReleaseSlot(int slot) {
  Slot& s = m_slots[slot];
  if (s.view) s.view->Release();
  if (!s.borrowed) delete s.record.texture;
  s.view = nullptr;
  s.record.texture = nullptr;
  s.borrowed = false;
}

void CScnRenderTextures::CreateRenderTarget(int slot, uint32_t width, uint32_t height, CDspView* sharedDepth,
                                            const CMatMatrix44& matrix) {
  if (!RenderTexturesValidSlot(slot)) return;
  ReleaseSlot(slot);
  Slot& s = m_slots[slot];
  s.record.matrix = matrix;
  // The slot has been emptied by now, so a slot other than 2 or 3 ends with the new matrix and no
  // texture.
  if (slot != 2 && slot != 3) return;
  CDspMain* display = CDspMain::Get();
  if (!display) return;
  auto* target = new CDspRendertargetTexture(width, height, 0, false, false);
  s.record.texture = target;
  if (sharedDepth)
    s.view = display->CreateTextureViewSharedDepth(target, sharedDepth, sharedDepth->GetFlags() & 0x2, 1);
  else
    s.view = display->CreateTextureView(target, CDspView::kOwnDepth, nullptr, 1);
}

void CScnRenderTextures::LoadTexture(int slot, const char* fileName, const CMatMatrix44& matrix) {
  if (!RenderTexturesValidSlot(slot) || !fileName) return;
  ReleaseSlot(slot);
  Slot& s = m_slots[slot];
  s.record.matrix = matrix;
  if (slot == 4 || slot == 10 || slot == 11)
    s.record.texture = new CDspStdCubeTexture(fileName, 0, 0, 26);
  else
    s.record.texture = new CDspStdTexture(fileName, 0, 0, 26);
}

// The caller keeps ownership and must keep the texture alive until the slot is refilled or
// released.
void CScnRenderTextures::SetTexture(int slot, CDspTexture* texture, const CMatMatrix44& matrix) {
  if (!RenderTexturesValidSlot(slot)) return;
  ReleaseSlot(slot);
  m_slots[slot].record.texture = texture;
  m_slots[slot].record.matrix = matrix;
  m_slots[slot].borrowed = true;
}

CMatMatrix43 CScnRenderTextures::ReflectCamera(const CMatMatrix43& camera, float waterHeight) {
  CMatMatrix44 r;
  // Points are row vectors, so this maps y to 2 * waterHeight - y: with the water at 3, a height
  // of 5 becomes 1. The other entries rely on a new CMatMatrix44 being the identity. The product
  // applies the camera first, then the mirror.
  r.m[1][1] = -1.0f;
  r.m[3][1] = 2.0f * waterHeight;
  const CMatMatrix44 m = camera.ToMatrix44() * r;
  CMatMatrix43 out;
  out.rotation = CMatMatrix33({m.m[0][0], m.m[0][1], m.m[0][2]}, {m.m[1][0], m.m[1][1], m.m[1][2]},
                              {m.m[2][0], m.m[2][1], m.m[2][2]});
  out.translation = CMatVector3(m.m[3][0], m.m[3][1], m.m[3][2]);
  return out;
}

void CScnRenderTextures::BuildReflectionMatrix(int slot, const CMatMatrix43& camera,
                                               const CMatMatrix44& projection, float waterHeight,
                                               float clipHeight) {
  if (!RenderTexturesValidSlot(slot)) return;
  Slot& s = m_slots[slot];
  if (s.view) {
    s.view->SetCameraAndProjection(ReflectCamera(camera, waterHeight), projection);
    s.view->SetClipPlane(CMatVector3(0.0f, clipHeight, 0.0f), CMatVector3(0.0f, 1.0f, 0.0f));
  }
  // Stored even when the slot has no view.
  s.projectionScaleX = projection.m[0][0];
  s.projectionScaleY = projection.m[1][1];
}

CDspTexture* CScnRenderTextures::FindById(uint32_t id) const {
  auto it = m_ids.find(id);
  return it != m_ids.end() ? it->second : m_slots[1].record.texture;
}

const CDspEnvironmentRecord* CScnRenderTextures::GetRecord(int number) const {
  return RenderTexturesValidSlot(number) ? &m_slots[number].record : nullptr;
}

// The default is reached only when FindById gives null: slot 1 is empty, or the id was registered
// with a null texture.
CDspTexture* CScnRenderTextures::FindLightMap(uint32_t key, CDspTexture* defaultTexture) const {
  CDspTexture* t = FindById(key);
  return t ? t : defaultTexture;
}
