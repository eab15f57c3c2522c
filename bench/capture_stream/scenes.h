// Screen-like frame sequences at a fixed size for measuring the capture
// stream: a static desktop, typing into a text window, a page scrolling (every
// tile changes, but like a screen does) and noise (every tile changes and
// nothing compresses). Deterministic: the same scene gives the same frames.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"

namespace vistrel::bench {

enum class Scene { Static, Typing, Scrolling, Noise };

inline bool sceneNamed(const std::string& name, Scene* scene) {
  const struct {
    const char* name;
    Scene scene;
  } names[] = {
      {"static", Scene::Static}, {"typing", Scene::Typing}, {"scrolling", Scene::Scrolling}, {"noise", Scene::Noise}};
  for (const auto& entry : names) {
    if (name == entry.name) {
      *scene = entry.scene;
      return true;
    }
  }
  return false;
}

constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 14;
constexpr int LineHeight = 18;
constexpr int ScrollPixelsPerFrame = 3;
constexpr int NoiseFrames = 3;

constexpr int AlphabetSize = 64;

// One of AlphabetSize pseudo-glyphs, chosen by random: a few dark strokes
// with grey edges, as antialiased text. Like real text, the same shapes recur.
inline void drawGlyph(PixelBitmap& bitmap, int left, int top, std::mt19937& random) {
  std::mt19937 shape(static_cast<std::uint32_t>(random() % AlphabetSize));
  for (int y = 1; y < GlyphHeight - 2; ++y) {
    Pixel* row = rowAddress(bitmap, top + y);
    for (int x = 1; x < GlyphWidth - 1; ++x) {
      const unsigned roll = shape() % 8;
      if (roll < 3) row[left + x] = makePixel(20, 20, 30);
      if (roll == 3) row[left + x] = makePixel(140, 140, 150);
    }
  }
}

// A desktop: grey background, a title bar, and a white window of text lines.
inline void paintDesktop(PixelBitmap& bitmap, std::uint32_t seed) {
  std::mt19937 random(seed);
  clearBitmap(&bitmap, makePixel(58, 110, 165));
  for (int y = 40; y < bitmap.getHeight() - 40; ++y) {
    Pixel* row = rowAddress(bitmap, y);
    for (int x = 100; x < bitmap.getWidth() - 100; ++x)
      row[x] = y < 70 ? makePixel(0, 84, 166) : makePixel(255, 255, 255);
  }
  for (int top = 80; top + LineHeight < bitmap.getHeight() - 40; top += LineHeight) {
    int left = 110;
    const int lineEnd = 110 + static_cast<int>(random() % 1500);
    while (left + GlyphWidth < lineEnd) {
      const int word = 2 + static_cast<int>(random() % 8);
      for (int g = 0; g < word && left + GlyphWidth < lineEnd; ++g, left += GlyphWidth)
        drawGlyph(bitmap, left, top, random);
      left += GlyphWidth;
    }
  }
}

class SceneFrames {
 public:
  SceneFrames(Scene scene, int width, int height, int frames) : scene(scene), width(width), height(height) {
    const int parentHeight = scene == Scene::Scrolling ? height + ScrollPixelsPerFrame * frames : height;
    const int count = scene == Scene::Noise ? NoiseFrames : 1;
    for (int i = 0; i < count; ++i) {
      pictures[i] = std::make_unique<MemoryBitmap>(width, parentHeight, 4);
      if (scene == Scene::Noise) {
        std::mt19937 random(static_cast<std::uint32_t>(i + 1));
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) rowAddress(*pictures[i], y)[x] = random();
        }
      } else {
        paintDesktop(*pictures[i], 7);
      }
    }
  }

  // Frame number i; frames are asked for in order.
  const PixelBitmap& frame(int i) {
    switch (scene) {
      case Scene::Static:
        return *pictures[0];
      case Scene::Noise:
        return *pictures[i % NoiseFrames];
      case Scene::Scrolling:
        view = std::make_unique<SubBitmap>(pictures[0].get(), 0, ScrollPixelsPerFrame * i, width, height);
        return *view;
      case Scene::Typing:
        type(i);
        return *pictures[0];
    }
    return *pictures[0];
  }

 private:
  // One character per frame along a line of the window, and a caret that
  // blinks twice a second at 30 frames per second.
  void type(int i) {
    PixelBitmap& bitmap = *pictures[0];
    const int perLine = (width - 400) / GlyphWidth;
    const int lines = (height - 200) / LineHeight;
    const int left = 120 + (i % perLine) * GlyphWidth;
    const int top = 80 + ((i / perLine) % lines) * LineHeight;
    std::mt19937 random(static_cast<std::uint32_t>(i));
    for (int y = 0; y < GlyphHeight; ++y) {
      for (int x = 0; x < GlyphWidth + 2; ++x) rowAddress(bitmap, top + y)[left + x] = makePixel(255, 255, 255);
    }
    drawGlyph(bitmap, left, top, random);
    const Pixel caret = (i / 15) % 2 == 0 ? makePixel(0, 0, 0) : makePixel(255, 255, 255);
    for (int y = 0; y < GlyphHeight; ++y) rowAddress(bitmap, top + y)[left + GlyphWidth + 1] = caret;
  }

  Scene scene;
  int width;
  int height;
  std::unique_ptr<MemoryBitmap> pictures[NoiseFrames];
  std::unique_ptr<SubBitmap> view;
};

}  // namespace vistrel::bench
