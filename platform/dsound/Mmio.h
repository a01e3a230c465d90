// The multimedia-file calls the WAVE reader makes: a RIFF chunk walker over a file or a memory block
// ("MEM "), with descend, find chunk, ascend, read, seek, and byte reads through the I/O buffer (get
// info, advance, set info).
#pragma once

#include <cstdint>

#include "platform/dsound/DSound.h"

typedef uint32_t FOURCC;
typedef uint32_t MMRESULT;
struct MmioFile;
typedef MmioFile* HMMIO;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return FOURCC(uint8_t(a)) | (FOURCC(uint8_t(b)) << 8) | (FOURCC(uint8_t(c)) << 16) |
         (FOURCC(uint8_t(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

enum : MMRESULT {
  MMSYSERR_NOERROR = 0,
  MMSYSERR_INVALHANDLE = 5,
  MMSYSERR_INVALPARAM = 11,
  MMIOERR_FILENOTFOUND = 257,
  MMIOERR_OUTOFMEMORY = 258,
  MMIOERR_CANNOTOPEN = 259,
  MMIOERR_CANNOTREAD = 261,
  MMIOERR_CANNOTSEEK = 263,
  MMIOERR_CANNOTEXPAND = 264,
  MMIOERR_CHUNKNOTFOUND = 265,
};
enum : DWORD {
  MMIO_READ = 0x00000000,
  MMIO_ALLOCBUF = 0x00010000,
  MMIO_FINDCHUNK = 0x0010,
  MMIO_FINDRIFF = 0x0020,
  MMIO_FINDLIST = 0x0040,
};

struct MMCKINFO {
  FOURCC ckid;
  DWORD cksize;
  FOURCC fccType;
  DWORD dwDataOffset;
  DWORD dwFlags;
};

struct MMIOINFO {
  DWORD dwFlags;
  FOURCC fccIOProc;
  void* pIOProc;
  MMRESULT wErrorRet;
  void* htask;
  LONG cchBuffer;
  char* pchBuffer;
  char* pchNext;
  char* pchEndRead;
  char* pchEndWrite;
  LONG lBufOffset;
  LONG lDiskOffset;
  DWORD adwInfo[3];
  DWORD dwReserved1;
  DWORD dwReserved2;
  HMMIO hmmio;
};

// path: a file name (its Windows form), or null with info->fccIOProc FOURCC_MEM over info->pchBuffer of
// info->cchBuffer bytes. Null on failure, with info->wErrorRet set when info is given.
HMMIO mmioOpen(const char* path, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO file, DWORD flags);
// Bytes read (0 at the end), -1 on error.
LONG mmioRead(HMMIO file, char* buffer, LONG count);
// The new position, -1 on error; origin SEEK_SET, SEEK_CUR or SEEK_END.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, DWORD flags);
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, DWORD flags);
MMRESULT mmioGetInfo(HMMIO file, MMIOINFO* info, DWORD flags);
MMRESULT mmioSetInfo(HMMIO file, const MMIOINFO* info, DWORD flags);
MMRESULT mmioAdvance(HMMIO file, MMIOINFO* info, DWORD flags);
