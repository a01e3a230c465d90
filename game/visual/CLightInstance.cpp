/*
 * Reads a placed lamp from the stream and turns it into a spot light for a given moment, combining
 * its own placement, range and intensity with the values its parameter yields for that time.
 */
#include "game/visual/CLightInstance.h"

#include "code_shared/base/CBaseStream.h"
#include "code_shared/base/CMatMatrix33.h"
#include "engine/display/CDspLight.h"
#include "game/visual/CLightParameter.h"

namespace Visual {

bool CLightInstance::Read(CBaseStreamIn& in) {
  in >> tag >> timeOffset >> name;
  in >> transform.translation.x >> transform.translation.y >> transform.translation.z;
  in >> transform.rotation;
  in >> range >> intensity;
  return !in.HasFailed();
}

void CLightInstance::ToSpotLight(CDspSpotLight& out, float time) const {
  CMatColor colour;
  float scale = 0.0f, cone = 0.0f, inner = 0.0f;
  // The parameter must not be null here. The offset lets lamps that share one run out of step.
  parameter->Evaluate(time + timeOffset, colour, scale, cone, inner);
  float i = intensity;
  // A negative intensity dims the colour instead: -0.25 leaves three quarters of it and passes on
  // intensity 0.
  if (i < 0.0f) {
    colour.r *= 1.0f + i;
    colour.g *= 1.0f + i;
    colour.b *= 1.0f + i;
    i = 0.0f;
  }
  const float rgb[3] = {colour.r, colour.g, colour.b};
  // An unrotated lamp points straight down.
  const CMatVector3 direction = transform.rotation.Transform(CMatVector3(0.0f, -1.0f, 0.0f));
  out.Set(rgb, transform.translation, direction, range * scale, i, cone, inner, 1.0f);
  out.number = number;
}

}  // namespace Visual
