/*
 * Stands in for a graphics host by keeping handle tables in memory and logging each call. A create
 * or load fills in a log entry, asks once whether it is to be refused, and otherwise stores its
 * object in the lowest free entry, whose index becomes the handle. Releases and updates are logged
 * before the handle is checked, so calls with a bad handle show up as well. Tables never shrink,
 * which keeps the other handles valid after a release. The responders at the end only record what
 * they are told, apart from serving files from memory.
 */
#include "glowcraft/testing/CGcxRecordingLayer.h"

#include <algorithm>
#include <cstring>

namespace glowcraft {
namespace {

// Returns the index where the entry was put. With entries live, free, live the result is 1, and
// with three live entries the table grows and the result is 3. The caller supplies the test for
// live, as buffers use a flag and textures a non-empty name.
template <typename Entry, typename Live>
int32_t StoreInFirstFree(std::vector<Entry>& table, Entry entry, Live live) {
  const auto free = std::find_if(table.begin(), table.end(), [&](const Entry& e) { return !live(e); });
  if (free != table.end()) {
    *free = std::move(entry);
    return static_cast<int32_t>(free - table.begin());
  }
  table.push_back(std::move(entry));
  return static_cast<int32_t>(table.size() - 1);
}

bool IsLiveBuffer(const CGcxRecordingLayer::Buffer& buffer) { return buffer.live; }

// Gives null for a negative, too large or released handle. The pointer is good only until the
// table grows, since adding an entry may move the whole vector.
CGcxRecordingLayer::Buffer* LiveBuffer(std::vector<CGcxRecordingLayer::Buffer>& table, int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= table.size() || !table[size_t(handle)].live)
    return nullptr;
  return &table[size_t(handle)];
}

}  // namespace

// Skips leading blanks and line breaks, then compares three characters. A text that opens with a
// comment line therefore fails, and so does an empty one.
bool CGcxRecordingLayer::HasVersionLine(const char* text, bool vertex) {
  if (!text) return false;
  const char* at = text;
  while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') ++at;
  return std::strncmp(at, vertex ? "vs_" : "ps_", 3) == 0;
}

// Turns a count from now into an absolute call number. If three calls of op were already seen,
// numbered 0 to 2, an occurrence of 1 stores 4 and the fifth call is refused.
void CGcxRecordingLayer::Refuse(Op op, int occurrence) { m_refusals[op].push_back(m_seen[op] + occurrence); }

bool CGcxRecordingLayer::Refused(Op op) {
  // The counter advances on every question, so each operation must ask exactly once per call or
  // later refusals would hit the wrong one. Only creates and texture loads ask, so a refusal set
  // for a release or an update has no effect.
  const int seen = m_seen[op]++;
  std::vector<int>& refusals = m_refusals[op];
  const auto found = std::find(refusals.begin(), refusals.end(), seen);
  if (found == refusals.end()) return false;
  refusals.erase(found);
  return true;
}

// Returns copies, so a result taken earlier does not change when more calls are logged.
std::vector<CGcxRecordingLayer::Call> CGcxRecordingLayer::GetCalls(Op op) const {
  std::vector<Call> calls;
  for (const Call& call : m_calls)
    if (call.op == op) calls.push_back(call);
  return calls;
}

int CGcxRecordingLayer::LiveVertexBuffers() const {
  return static_cast<int>(std::count_if(m_vertexBuffers.begin(), m_vertexBuffers.end(), IsLiveBuffer));
}

int CGcxRecordingLayer::LiveIndexBuffers() const {
  return static_cast<int>(std::count_if(m_indexBuffers.begin(), m_indexBuffers.end(), IsLiveBuffer));
}

int CGcxRecordingLayer::LiveShaders() const {
  // Counts both shader kinds together, as they share the table. A table of 0, -1, 2 gives 2.
  return static_cast<int>(m_shaderTable.size() - std::count(m_shaderTable.begin(), m_shaderTable.end(), -1));
}

int32_t CGcxRecordingLayer::CreateVertexBuffer(int32_t vertexCount, const GcxVertexElement* elements,
                                               int32_t elementCount, bool dynamic) {
  Call call{Op::kCreateVertexBuffer};
  call.count = vertexCount;
  call.dynamic = dynamic;
  // Copies at most 64 elements. A null pointer or a count of zero or less leaves the list empty,
  // and the stride then stays 0.
  if (elements && elementCount > 0) call.elements.assign(elements, elements + std::min(elementCount, 64));
  if (Refused(call.op)) {
    m_calls.push_back(call);
    return -1;
  }
  Buffer buffer;
  buffer.live = true;
  buffer.count = vertexCount;
  buffer.elements = call.elements;
  // Elements of sizes 12 and 4 give a stride of 16.
  for (const GcxVertexElement& element : call.elements) buffer.stride += element.size;
  call.handle = StoreInFirstFree(m_vertexBuffers, std::move(buffer), IsLiveBuffer);
  m_calls.push_back(call);
  return call.handle;
}

void CGcxRecordingLayer::ReleaseVertexBuffer(int32_t handle) {
  Call call{Op::kReleaseVertexBuffer};
  call.handle = handle;
  m_calls.push_back(call);
  // Resetting the entry clears its live flag, which frees the index for the next create. Releasing
  // it a second time changes nothing but the log.
  if (Buffer* buffer = LiveBuffer(m_vertexBuffers, handle)) *buffer = Buffer();
}

void CGcxRecordingLayer::UpdateVertexBuffer(int32_t handle, const void* data, int32_t bytes) {
  Call call{Op::kUpdateVertexBuffer};
  call.handle = handle;
  call.count = bytes;
  m_calls.push_back(call);
  Buffer* buffer = LiveBuffer(m_vertexBuffers, handle);
  // An update without data or with no bytes is logged but keeps the earlier contents.
  if (!buffer || !data || bytes <= 0) return;
  const auto* first = static_cast<const uint8_t*>(data);
  // Replaces the whole contents, so after a shorter upload only the new bytes remain. The size is
  // not compared with the vertex count and stride.
  buffer->bytes.assign(first, first + bytes);
}

int32_t CGcxRecordingLayer::CreateIndexBuffer(int32_t indexCount, bool dynamic) {
  Call call{Op::kCreateIndexBuffer};
  call.count = indexCount;
  call.dynamic = dynamic;
  if (Refused(call.op)) {
    m_calls.push_back(call);
    return -1;
  }
  Buffer buffer;
  buffer.live = true;
  buffer.count = indexCount;
  // Indices are 16 bits wide, so the stride is fixed.
  buffer.stride = 2;
  call.handle = StoreInFirstFree(m_indexBuffers, std::move(buffer), IsLiveBuffer);
  m_calls.push_back(call);
  return call.handle;
}

void CGcxRecordingLayer::ReleaseIndexBuffer(int32_t handle) {
  Call call{Op::kReleaseIndexBuffer};
  call.handle = handle;
  m_calls.push_back(call);
  if (Buffer* buffer = LiveBuffer(m_indexBuffers, handle)) *buffer = Buffer();
}

void CGcxRecordingLayer::UpdateIndexBuffer(int32_t handle, const uint16_t* indices, uint16_t count) {
  Call call{Op::kUpdateIndexBuffer};
  call.handle = handle;
  call.count = count;
  m_calls.push_back(call);
  Buffer* buffer = LiveBuffer(m_indexBuffers, handle);
  if (!buffer || !indices) return;
  const auto* first = reinterpret_cast<const uint8_t*>(indices);
  // The count is in indices here, not bytes as for vertex buffers: 6 indices store 12 bytes. A
  // count of 0 with a valid pointer empties the buffer.
  buffer->bytes.assign(first, first + 2 * size_t(count));
}

int32_t CGcxRecordingLayer::CreateShader(Op op, bool vertex, uint16_t model, const char* text,
                                         int32_t length) {
  Call call{op};
  call.model = model;
  call.length = length;
  // The copy ends at the first zero byte, while the length is logged as the caller gave it, so the
  // two can be compared.
  if (text) call.text = text;
  // The refusal question comes first so that a text without a version line still counts as a call.
  // Swapping the two would shift the numbering that planned refusals rely on.
  if (Refused(op) || !HasVersionLine(text, vertex)) {
    m_calls.push_back(call);
    return -1;
  }
  const auto free = std::find(m_shaderTable.begin(), m_shaderTable.end(), -1);
  const size_t index =
      free == m_shaderTable.end() ? m_shaderTable.size() : size_t(free - m_shaderTable.begin());
  // Both vectors grow together, because one index has to name the same shader in each.
  if (index == m_shaderTable.size()) {
    m_shaderTable.push_back(-1);
    m_shaders.emplace_back();
  }
  // The table holds a running number that is never reused, while the returned handle is the index.
  // After two creates, a release of handle 0 and another create, the table reads 2, 1 and the new
  // handle is 0 again.
  m_shaderTable[index] = m_nextShader++;
  m_shaders[index] = Shader{vertex, model, call.text, length};
  call.handle = static_cast<int32_t>(index);
  m_calls.push_back(call);
  return call.handle;
}

void CGcxRecordingLayer::ReleaseShader(Op op, int32_t handle) {
  Call call{op};
  call.handle = handle;
  m_calls.push_back(call);
  if (handle < 0 || static_cast<size_t>(handle) >= m_shaderTable.size()) return;
  // Writing -1 is what marks the entry as free. The op only labels the log entry, as both kinds
  // live in this table.
  m_shaderTable[size_t(handle)] = -1;
  m_shaders[size_t(handle)] = Shader();
}

int32_t CGcxRecordingLayer::CreateVertexShader(uint16_t shaderModel, const char* text, int32_t length) {
  return CreateShader(Op::kCreateVertexShader, true, shaderModel, text, length);
}

void CGcxRecordingLayer::ReleaseVertexShader(int32_t handle) {
  ReleaseShader(Op::kReleaseVertexShader, handle);
}

int32_t CGcxRecordingLayer::CreatePixelShader(uint16_t shaderModel, const char* text, int32_t length) {
  return CreateShader(Op::kCreatePixelShader, false, shaderModel, text, length);
}

void CGcxRecordingLayer::ReleasePixelShader(int32_t handle) {
  ReleaseShader(Op::kReleasePixelShader, handle);
}

int32_t CGcxRecordingLayer::LoadTexture(const char* fileName, int32_t mode) {
  Call call{Op::kLoadTexture};
  call.text = fileName ? fileName : "";
  call.mode = mode;
  if (Refused(call.op)) {
    m_calls.push_back(call);
    return -1;
  }
  // A missing file still gives the game's placeholder, so a name of nothing is stored too.
  const std::string stored = call.text.empty() ? std::string("<placeholder>") : call.text;
  // An empty name marks a free entry, so without the placeholder the next load would take over
  // this one. Loading the same name twice gives two handles.
  call.handle = StoreInFirstFree(m_textures, stored, [](const std::string& name) { return !name.empty(); });
  m_calls.push_back(call);
  return call.handle;
}

void CGcxRecordingLayer::ReleaseTexture(int32_t handle) {
  Call call{Op::kReleaseTexture};
  call.handle = handle;
  m_calls.push_back(call);
  if (handle >= 0 && static_cast<size_t>(handle) < m_textures.size()) m_textures[size_t(handle)].clear();
}

int32_t CGcxRecordingTemplateResponder::OnLightTemplate(GcxEffectLightElementTemplate* elementTemplate) {
  // Only the pointer is kept, so it can be followed just as long as the template itself exists.
  lightTemplates.push_back(elementTemplate);
  return 0;
}

int32_t CGcxRecordingTemplateResponder::OnSoundTemplate(GcxEffectSoundElementTemplate* elementTemplate) {
  soundTemplates.push_back(elementTemplate);
  return 0;
}

int32_t CGcxRecordingTemplateResponder::OnRenderTemplate(GcxEffectRenderElementTemplate* elementTemplate) {
  renderTemplates.push_back(elementTemplate);
  // Returns the position in the list, 0 for the first render template, whereas the light and sound
  // versions return 0 each time.
  return static_cast<int32_t>(renderTemplates.size() - 1);
}

int32_t CGcxRecordingTemplateResponder::LoadFile(const char* name, void* buffer, int32_t capacity) {
  requests.push_back(name ? name : "");
  // The request is logged even when no such file exists, and a null name is looked up as an empty
  // one. Using find keeps a missing name from being added to the map.
  const auto found = files.find(requests.back());
  if (found == files.end() || !buffer || capacity <= 0) return 0;
  // A file larger than the buffer is cut: 10 bytes into a capacity of 4 copies and returns 4. No
  // terminating zero is added, and a missing file returns 0 just as an empty one does.
  const size_t bytes = std::min(found->second.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, found->second.data(), bytes);
  return static_cast<int32_t>(bytes);
}

// The element is stored as an untyped pointer, so the kind logged beside it is what tells a reader
// which type to cast it back to. All the element callbacks share one list, which keeps the order
// in which they arrived.
void CGcxRecordingEffectResponder::OnLightElement(GcxEffectLightElement* element, int32_t index) {
  elements.push_back({Kind::kLight, element, index});
}
void CGcxRecordingEffectResponder::OnSoundElement(GcxEffectSoundElement* element, int32_t index) {
  elements.push_back({Kind::kSound, element, index});
}
void CGcxRecordingEffectResponder::OnLightningElement(GcxEffectLightningElement* element, int32_t index) {
  elements.push_back({Kind::kLightning, element, index});
}
void CGcxRecordingEffectResponder::OnTrailElement(GcxEffectTrailElement* element, int32_t index) {
  elements.push_back({Kind::kTrail, element, index});
}
void CGcxRecordingEffectResponder::OnOrbiterElement(GcxEffectOrbiterElement* element, int32_t index) {
  elements.push_back({Kind::kOrbiter, element, index});
}
void CGcxRecordingEffectResponder::OnEmitterClusterElement(GcxEffectEmitterClusterElement* element,
                                                           int32_t index) {
  elements.push_back({Kind::kEmitterCluster, element, index});
}
void CGcxRecordingEffectResponder::OnEmitterElement(GcxEffectEmitterElement* element, int32_t index) {
  elements.push_back({Kind::kEmitter, element, index});
}

}  // namespace glowcraft
