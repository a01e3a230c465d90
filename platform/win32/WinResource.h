// The resources the program carries (data lists, cursors, icons), embedded by the build: generated
// sources register each one by type and id before main runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Win32 {

struct Resource {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Registers a resource; the bytes must stay alive (embedded arrays). A later registration replaces one of
// the same type and id.
void AddResource(const std::string& type, int id, const void* data, size_t size);
void RemoveResource(const std::string& type, int id);
// False when the program carries no resource of that type and id.
bool FindResource(const std::string& type, int id, Resource* resource);

// Resources named by a string (a sound's path), found whatever the case of the name, as Windows does.
// None by default.
void AddResource(const std::string& type, const std::string& name, const void* data, size_t size);
void RemoveResource(const std::string& type, const std::string& name);
bool FindResource(const std::string& type, const std::string& name, Resource* resource);

// Registers a resource from a static initialiser of a generated source.
struct ResourceRegistrar {
  ResourceRegistrar(const char* type, int id, const void* data, size_t size) {
    AddResource(type, id, data, size);
  }
};

}  // namespace Win32
