// The program's cursors and icon. Each cursor carries the name of the system shape that the windowed
// face shows for it; the headless face only records the id.
#include <string>

#include "platform/win32/WinResource.h"

namespace {

struct CursorResource {
  int id;
  const char* shape;
};

// 102-132 and 137-144, as the presentation's shape table names them.
const CursorResource kCursors[] = {
    {102, "hand"},      {103, "crosshair"}, {104, "arrow"}, {105, "hand"},  {106, "crosshair"},
    {107, "sizeall"},   {108, "hand"},      {109, "arrow"}, {110, "wait"},  {111, "crosshair"},
    {112, "crosshair"}, {113, "crosshair"}, {114, "no"},    {115, "hand"},  {116, "hand"},
    {117, "hand"},      {118, "hand"},      {119, "hand"},  {120, "arrow"}, {121, "arrow"},
    {122, "arrow"},     {123, "hand"},      {124, "hand"},  {125, "hand"},  {126, "hand"},
    {127, "sizeall"},   {128, "hand"},      {129, "hand"},  {130, "hand"},  {131, "ibeam"},
    {132, "ibeam"},     {137, "arrow"},     {138, "arrow"}, {139, "arrow"}, {140, "arrow"},
    {141, "arrow"},     {142, "arrow"},     {143, "arrow"}, {144, "arrow"},
};

const char kIcon[] = "emberfall";

struct Registration {
  Registration() {
    for (const CursorResource& cursor : kCursors) {
      Win32::AddResource("CURSOR", cursor.id, cursor.shape, std::char_traits<char>::length(cursor.shape) + 1);
    }
    Win32::AddResource("ICON", 101, kIcon, sizeof kIcon);
  }
} g_registration;

}  // namespace
