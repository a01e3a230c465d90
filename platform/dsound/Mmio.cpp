// The RIFF chunk walker behind the multimedia-file calls. A file is read whole when opened (up to a
// bound), a memory file is used in place; all positions stay within the bytes there are.
#include "platform/dsound/Mmio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/WinFile.h"

struct MmioFile {
  std::vector<uint8_t> owned;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  // The I/O buffer that byte reads go through.
  std::vector<char> buffer;
  size_t bufferStart = 0;  // file offset of the buffer's first byte
  size_t bufferLength = 0;
};

namespace {

constexpr size_t kIoBuffer = 8192;
// Larger files are no WAVE this program plays from memory.
constexpr size_t kMaxFile = size_t(256) << 20;

uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
  FILE* file = Win32::OpenFile(path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = ok && size >= 0 && size_t(size) <= kMaxFile && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize(size_t(size));
    ok = size == 0 || std::fread(bytes->data(), 1, size_t(size), file) == size_t(size);
  }
  std::fclose(file);
  return ok;
}

// Leaves the I/O buffer empty at the current position.
void DropBuffer(HMMIO file) {
  file->bufferStart = file->position;
  file->bufferLength = 0;
}

// Takes the caller's byte position back from its copy of the I/O buffer's state.
bool TakePosition(HMMIO file, const MMIOINFO* info) {
  if (info->pchBuffer != file->buffer.data()) return false;
  if (info->pchNext < info->pchBuffer || info->pchNext > info->pchBuffer + file->bufferLength) return false;
  file->position = file->bufferStart + size_t(info->pchNext - info->pchBuffer);
  return true;
}

void GiveState(HMMIO file, MMIOINFO* info) {
  std::memset(info, 0, sizeof(*info));
  info->fccIOProc = file->owned.empty() && file->data != nullptr ? FOURCC_MEM : 0;
  info->cchBuffer = LONG(file->buffer.size());
  info->pchBuffer = file->buffer.data();
  info->pchNext = file->buffer.data() + (file->position - file->bufferStart);
  info->pchEndRead = file->buffer.data() + file->bufferLength;
  info->pchEndWrite = info->pchBuffer + file->buffer.size();
  info->lBufOffset = LONG(file->bufferStart);
  info->lDiskOffset = LONG(file->bufferStart + file->bufferLength);
  info->hmmio = file;
}

// Reads a chunk header at the position: 8 bytes, 12 for RIFF and LIST (their form type).
bool ReadHeader(HMMIO file, size_t end, MMCKINFO* chunk) {
  if (file->position > end || end - file->position < 8) return false;
  const uint8_t* at = file->data + file->position;
  chunk->ckid = Read32(at);
  chunk->cksize = Read32(at + 4);
  chunk->fccType = 0;
  chunk->dwFlags = 0;
  chunk->dwDataOffset = DWORD(file->position + 8);
  const bool hasForm = chunk->ckid == FOURCC_RIFF || chunk->ckid == FOURCC_LIST;
  if (hasForm) {
    if (end - file->position < 12) return false;
    chunk->fccType = Read32(at + 8);
  }
  file->position += hasForm ? 12 : 8;
  return true;
}

// Where a chunk ends in the file, padded to an even size and bounded by the bytes there are.
size_t ChunkEnd(HMMIO file, const MMCKINFO& chunk) {
  const uint64_t end = uint64_t(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1u);
  return size_t(std::min<uint64_t>(end, file->size));
}

}  // namespace

HMMIO mmioOpen(const char* path, MMIOINFO* info, DWORD) {
  auto file = new MmioFile();
  MMRESULT error = MMSYSERR_NOERROR;
  if (path == nullptr) {
    if (info == nullptr || info->fccIOProc != FOURCC_MEM || info->pchBuffer == nullptr ||
        info->cchBuffer < 0) {
      error = MMSYSERR_INVALPARAM;
    } else {
      file->data = reinterpret_cast<const uint8_t*>(info->pchBuffer);
      file->size = size_t(info->cchBuffer);
    }
  } else if (!ReadWholeFile(path, &file->owned)) {
    error = MMIOERR_CANNOTOPEN;
  } else {
    file->data = file->owned.data();
    file->size = file->owned.size();
  }
  if (info != nullptr) info->wErrorRet = error;
  if (error != MMSYSERR_NOERROR || file->size > 0x7FFFFFFFu) {
    delete file;
    return nullptr;
  }
  file->buffer.resize(kIoBuffer);
  return file;
}

MMRESULT mmioClose(HMMIO file, DWORD) {
  if (file == nullptr) return MMSYSERR_INVALHANDLE;
  delete file;
  return MMSYSERR_NOERROR;
}

LONG mmioRead(HMMIO file, char* buffer, LONG count) {
  if (file == nullptr || buffer == nullptr || count < 0) return -1;
  const size_t n = std::min(size_t(count), file->size - file->position);
  std::memcpy(buffer, file->data + file->position, n);
  file->position += n;
  DropBuffer(file);
  return LONG(n);
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
  if (file == nullptr) return -1;
  const int64_t base = origin == SEEK_SET   ? 0
                       : origin == SEEK_CUR ? int64_t(file->position)
                                            : int64_t(file->size);
  if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
  const int64_t target = base + offset;
  if (target < 0 || target > int64_t(file->size)) return -1;
  file->position = size_t(target);
  DropBuffer(file);
  return LONG(target);
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, DWORD flags) {
  if (file == nullptr || chunk == nullptr) return MMSYSERR_INVALPARAM;
  DropBuffer(file);
  const size_t end = parent != nullptr ? ChunkEnd(file, *parent) : file->size;
  const FOURCC wantedId = flags & MMIO_FINDRIFF   ? FOURCC_RIFF
                          : flags & MMIO_FINDLIST ? FOURCC_LIST
                                                  : chunk->ckid;
  const bool byType = (flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
  const bool find = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
  const FOURCC wantedType = chunk->fccType;
  MMCKINFO found{};
  // Each step moves past a whole chunk header, so the walk ends at the end of the bytes.
  while (ReadHeader(file, end, &found)) {
    if (!find || (found.ckid == wantedId && (!byType || found.fccType == wantedType))) {
      *chunk = found;
      DropBuffer(file);
      return MMSYSERR_NOERROR;
    }
    file->position = std::min(ChunkEnd(file, found), end);
  }
  DropBuffer(file);
  return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, DWORD) {
  if (file == nullptr || chunk == nullptr || chunk->dwDataOffset > file->size) return MMSYSERR_INVALPARAM;
  file->position = ChunkEnd(file, *chunk);
  DropBuffer(file);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO file, MMIOINFO* info, DWORD) {
  if (file == nullptr || info == nullptr) return MMSYSERR_INVALPARAM;
  if (file->position < file->bufferStart || file->position > file->bufferStart + file->bufferLength)
    DropBuffer(file);
  GiveState(file, info);
  return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, DWORD) {
  if (file == nullptr || info == nullptr || !TakePosition(file, info)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO file, MMIOINFO* info, DWORD flags) {
  if (file == nullptr || info == nullptr || flags != MMIO_READ || !TakePosition(file, info))
    return MMSYSERR_INVALPARAM;
  file->bufferStart = file->position;
  file->bufferLength = std::min(file->buffer.size(), file->size - file->position);
  std::memcpy(file->buffer.data(), file->data + file->position, file->bufferLength);
  GiveState(file, info);
  // Nothing left to read is an error here: the caller asked for bytes past the end.
  return file->bufferLength > 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTREAD;
}
