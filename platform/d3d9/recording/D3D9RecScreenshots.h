// Presented frames saved as pictures: a whole-program run names the frames it wants (counted from 1 over
// every Present that succeeded in the process) and each of them is written as PATH/frame-N.png, so that a
// run on the sample data can be checked pixel by pixel afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace D3D9Rec {

struct Image;
class Renderer;

// From now on the chosen frames are saved into the folder (made when missing); an empty list stops it.
void SaveFramesAt(const std::string& folder, const std::vector<int64_t>& frames);
// From now on the frames asked for by SaveFrameAs are saved into the folder as NAME.png (the folder is made
// when missing); an empty folder stops it.
void SaveNamedFramesIn(const std::string& folder);
// Asks for the frame presented `ahead` presents from now (1: the next) to be saved as NAME.png in that
// folder: a screen that has just opened fades in, so a checkpoint's picture is taken when it has settled.
// NAME must be a plain file name; at most 64 asks wait at once.
void SaveFrameAs(const std::string& name, int ahead = 1);
// The number of frames presented since SaveFramesAt (for tests).
int64_t PresentedFrames();
// Whether the frame presented `ahead` presents from now (1: the next) is saved as a picture.
bool FrameSavedAt(int ahead);

// Called by the device after each Present that succeeded: counts the frame and, when it is a chosen one,
// brings the back buffer's pixels into its bytes through the renderer (when one draws) and writes them.
void NotePresented(Image* backBuffer, Renderer* renderer);

// Writes an image's first plane as an opaque RGB PNG; false when the format cannot be read or the file
// cannot be written.
bool WriteImagePng(const Image& image, const std::string& path);

}  // namespace D3D9Rec
