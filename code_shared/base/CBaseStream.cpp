/*
 * Moves strings and matrices through the abstract streams and reverses bytes where the stream's
 * order asks for it. Strings go through two shared templates that transfer a 32-bit unit count and
 * then the raw units, while the matrix type reads and writes itself.
 */
#include "code_shared/base/CBaseStream.h"

#include <algorithm>
#include <utility>

#include "code_shared/base/CMatMatrix33.h"

void ByteSwap(void* data, uint32_t size) {
  if (size != 2 && size != 4 && size != 8) return;
  auto* p = static_cast<uint8_t*>(data);
  std::reverse(p, p + size);
}

namespace {

// Reads count units into value. The count is checked against what the stream says remains; streams
// that cannot tell are read in bounded steps, so a corrupt count cannot make us allocate gigabytes.
template <typename String>
void ReadUnits(CBaseStreamIn& in, String& value) {
  using Unit = typename String::value_type;
  uint32_t count = 0;
  if (!in.Read(&count, 4)) return;
  if (in.GetSwap()) ByteSwap(&count, 4);
  // Computed in 64 bits: 0x80000000 two-byte units would wrap to 0 in 32 bits and pass the check.
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(Unit);
  if (bytes > in.Remaining()) {
    in.MarkFailed();
    return;
  }
  String result;
  constexpr uint32_t kStep = 1u << 16;
  uint32_t done = 0;
  while (done < count) {
    // A count of 150000 is read as 65536, 65536 and 18928 units. The text collects in result, so a
    // failed step leaves value unchanged.
    const uint32_t n = std::min(kStep, count - done);
    result.resize(done + n);
    if (!in.Read(result.data() + done, n * static_cast<uint32_t>(sizeof(Unit)))) return;
    done += n;
  }
  value = std::move(result);
}

template <typename String>
void WriteUnits(CBaseStreamOut& out, const String& value) {
  const uint32_t count = static_cast<uint32_t>(value.size());
  out.WriteSwapped(&count, 4);
  // An empty string is just its zero count.
  if (count) out.Write(value.data(), count * static_cast<uint32_t>(sizeof(typename String::value_type)));
}

}  // namespace

CBaseStreamIn& operator>>(CBaseStreamIn& in, std::string& value) {
  ReadUnits(in, value);
  return in;
}

CBaseStreamIn& operator>>(CBaseStreamIn& in, std::u16string& value) {
  ReadUnits(in, value);
  return in;
}

void WriteStringToStream(CBaseStreamOut& out, const std::string& value) { WriteUnits(out, value); }

void WriteStringToStream(CBaseStreamOut& out, const std::u16string& value) { WriteUnits(out, value); }

CBaseStreamIn& operator>>(CBaseStreamIn& in, CMatMatrix33& value) {
  value.Read(in);
  return in;
}

CBaseStreamOut& operator<<(CBaseStreamOut& out, const CMatMatrix33& value) {
  value.Write(out);
  return out;
}
