// A display on the recording device with a scripted adapter, made fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include "engine/display/CDspMain.h"
#include "engine/display/dx9/CDspMainDX9.h"
#include "platform/d3d9/recording/D3D9Recording.h"
#include "platform/win32/WinMessageBox.h"

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    D3D9Rec::ResetScript();
    Win32::ClearMessageSinks();
    Win32::SetMessageEcho(false);
  }
  void TearDown() override {
    if (CDspMain::Get()) CDspMain::Get()->Release();
    Win32::SetMessageEcho(true);
  }

  // Creates and initialises a windowed display; false when either step fails.
  bool MakeDisplay(const CDspDisplaySettings& settings = CDspDisplaySettings()) {
    if (!CDspMain::Create(nullptr, nullptr, false)) return false;
    display = static_cast<CDspMainDX9*>(CDspMain::Get());
    return display->Initialize(settings);
  }

  D3D9Rec::Log& Log() { return *D3D9Rec::CurrentLog(); }

  CDspMainDX9* display = nullptr;
};
