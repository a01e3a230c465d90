// Registration of the buffer-manager singleton.
#include "engine/display/CDspBuffer.h"

CDspBuffer::CDspBuffer() { s_instance = this; }

CDspBuffer::~CDspBuffer() {
  if (s_instance == this) s_instance = nullptr;
}
