// The interface's text table: the texts of one language, looked up by id.
#pragma once

#include "code_shared/base/CBaseText.h"

class CUIText : public CBaseText {
 public:
  using CBaseText::CBaseText;
};
