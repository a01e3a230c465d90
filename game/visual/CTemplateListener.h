// What a template tells its manager when its instances come and go.
#pragma once

namespace Visual {

class CTemplate;

class CTemplateListener {
 public:
  // The template's instance count went from 0 to 1.
  virtual void OnFirstInstance(CTemplate* t) = 0;
  // The template's instance count went down to 0 or below.
  virtual void OnLastInstance(CTemplate* t) = 0;
  virtual ~CTemplateListener() = default;
};

}  // namespace Visual
