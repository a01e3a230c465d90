/*
 * Gates a placed sound by distance: while the listener is inside the sphere, every update reaches
 * the channels with the sphere's centre, its scaled radius and the scale, and outside it they are
 * stopped instead.
 */
#include "engine/sound/CSndAmbientInstance.h"

#include "engine/sound/CSndAmbientTemplate.h"

CSndAmbientInstance::CSndAmbientInstance(const CSndAmbientTemplate* soundTemplate, const std::string& name,
                                         uint32_t id, const CMatVector3& position, CSndAmbientRandom& random)
    : m_template(soundTemplate), m_name(name), m_id(id) {
  m_sphere.centre = position;
  m_sphere.radius = m_template->GetRadius();
  m_channels.reserve(m_template->GetChannels().size());
  for (const auto& channel : m_template->GetChannels())
    m_channels.push_back(std::make_unique<CSndAmbientChannel>(channel.get(), random));
}

void CSndAmbientInstance::SetScale(float scale) {
  m_scale = scale;
  // Starts from the template's radius each time, so calls do not compound: radius 10 scaled by 2
  // and then by 3 ends at 30, not 60.
  m_sphere.radius = m_template->GetRadius() * scale;
}

void CSndAmbientInstance::Update(const CMatVector3& listener, float seconds) {
  if ((listener - m_sphere.centre).LengthSquared() > m_sphere.radius * m_sphere.radius) {
    Stop();
    return;
  }
  for (auto& channel : m_channels) channel->Update(m_sphere.centre, seconds, m_sphere.radius, m_scale);
}

void CSndAmbientInstance::Stop() {
  for (auto& channel : m_channels) channel->Stop();
}
