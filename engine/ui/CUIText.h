// The interface's text table: the texts of one language, looked up by id.
#pragma once

#include <string>

#include "code_shared/base/CBaseText.h"

class CUIText : public CBaseText {
 public:
  using CBaseText::CBaseText;
  // The table file at path (through the file system; a missing file takes its fatal path), read for the
  // language code; a language the file lacks gives its first one.
  CUIText(const std::string& path, const std::string& languageCode);
};
