// The enciphered container that wraps a whole file (the configuration archives, downloaded content):
// two unused bytes, an unused 32-bit value, the plain length L, then AES-128 blocks in ECB mode whose
// first L deciphered bytes are the plain text.
#pragma once

#include <string>

#include "code_shared/base/CBaseStream.h"

// Reads one container from input and appends its plain text to output. key: 16 bytes. False, with
// nothing written, for a key of another length or a container whose header or cipher text is cut
// short; false after a read that failed midway (input that cannot tell its size).
bool DecryptStream(const std::string& key, CBaseStreamIn& input, CBaseStreamOut& output);
