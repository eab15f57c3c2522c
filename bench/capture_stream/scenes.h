// Screen-like frame sequences at a fixed size for measuring the capture
// stream: a static desktop, typing into a text window, a page scrolling (every
// tile changes, but like a screen does), noise (every tile changes and
// nothing compresses), a photograph panning past (smooth shading and fine
// grain, the content video codecs are made for) and a terminal printing
// coloured text on black, a line at a time, scrolling by whole lines. Deterministic: the same
// scene gives the same frames.
#pragma once

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/font.h"
#include "raster/memory_bitmap.h"
#include "raster/sub_bitmap.h"

namespace vistrel::bench {

enum class Scene { Static, Typing, Scrolling, Noise, Photo, Terminal };

inline bool sceneNamed(const std::string& name, Scene* scene) {
  const struct {
    const char* name;
    Scene scene;
  } names[] = {{"static", Scene::Static}, {"typing", Scene::Typing}, {"scrolling", Scene::Scrolling},
               {"noise", Scene::Noise},   {"photo", Scene::Photo},   {"terminal", Scene::Terminal}};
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
constexpr int PanPixelsPerFrame = 2;
constexpr int FramesPerTerminalLine = 2;
constexpr int TerminalLineHeight = 16;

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

// A terminal's scrollback in the program's own 8 x 8 font, one-pixel
// strokes with no smoothing as terminals draw bitmap fonts, a line every 16
// pixels: mostly green output on black, with a coloured prompt now and then,
// words of other colours (errors, names) and ragged line ends.
inline void paintTerminal(PixelBitmap& bitmap, std::uint32_t seed) {
  std::mt19937 random(seed);
  clearBitmap(&bitmap, makePixel(0, 0, 0));
  const Pixel green = makePixel(0, 205, 0);
  const Pixel colours[] = {green,
                           green,
                           green,
                           makePixel(205, 0, 0),
                           makePixel(205, 205, 0),
                           makePixel(229, 229, 229),
                           makePixel(92, 92, 255),
                           makePixel(205, 0, 205)};
  const Pixel promptColour = makePixel(0, 205, 205);
  const char* prompt = "user@host:~/src$";
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./-_:=()";
  for (int top = 0; top + TerminalLineHeight <= bitmap.getHeight(); top += TerminalLineHeight) {
    int left = 0;
    if (random() % 6 == 0) {
      drawText(&bitmap, left, top, prompt, promptColour, 1.0f, Copy);
      left += 8 * (static_cast<int>(std::char_traits<char>::length(prompt)) + 1);
    }
    const int lineEnd = static_cast<int>(random() % static_cast<unsigned>(bitmap.getWidth()));
    while (left + 16 < lineEnd) {
      std::string word;
      const int length = 2 + static_cast<int>(random() % 9);
      while (static_cast<int>(word.size()) < length && left + 8 * static_cast<int>(word.size() + 1) < lineEnd)
        word += letters[random() % letters.size()];
      drawText(&bitmap, left, top, word.c_str(), colours[random() % std::size(colours)], 1.0f, Copy);
      left += 8 * static_cast<int>(word.size() + 1);
    }
  }
}

// A landscape-like picture: several octaves of smoothly interpolated random
// values shade a sky-to-ground colour ramp, with a little grain on top.
inline void paintPhoto(PixelBitmap& bitmap, std::uint32_t seed) {
  const int width = bitmap.getWidth();
  const int height = bitmap.getHeight();
  std::mt19937 random(seed);
  constexpr int Octaves = 5;
  constexpr int Lattice = 257;
  std::vector<float> values(static_cast<std::size_t>(Octaves) * Lattice * Lattice);
  for (float& value : values) value = static_cast<float>(random() % 1024) / 1023.0f;
  for (int y = 0; y < height; ++y) {
    Pixel* row = rowAddress(bitmap, y);
    for (int x = 0; x < width; ++x) {
      float shade = 0;
      float weight = 0.5f;
      float cell = 256.0f;
      for (int octave = 0; octave < Octaves; ++octave, weight *= 0.5f, cell *= 0.5f) {
        const float fx = static_cast<float>(x) / cell;
        const float fy = static_cast<float>(y) / cell;
        const int x0 = static_cast<int>(fx) % (Lattice - 1);
        const int y0 = static_cast<int>(fy) % (Lattice - 1);
        const float tx = fx - static_cast<float>(static_cast<int>(fx));
        const float ty = fy - static_cast<float>(static_cast<int>(fy));
        const float* plane = values.data() + static_cast<std::size_t>(octave) * Lattice * Lattice;
        const auto at = [plane](int column, int line) { return plane[line * Lattice + column]; };
        const float sx = tx * tx * (3 - 2 * tx);
        const float sy = ty * ty * (3 - 2 * ty);
        const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
        const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
        shade += weight * (top + (bottom - top) * sy);
      }
      const float height01 = static_cast<float>(y) / static_cast<float>(height);
      const int grain = static_cast<int>(random() % 9) - 4;
      const float ground = height01 * 0.7f + shade * 0.6f;
      int red, green, blue;
      if (ground < 0.55f) {
        red = static_cast<int>(90 + 120 * shade);
        green = static_cast<int>(140 + 90 * shade);
        blue = static_cast<int>(200 + 50 * shade);
      } else {
        red = static_cast<int>(60 + 140 * shade * (1.2f - height01));
        green = static_cast<int>(80 + 110 * shade);
        blue = static_cast<int>(30 + 60 * shade);
      }
      row[x] = makePixel(clampByte(red + grain), clampByte(green + grain), clampByte(blue + grain));
    }
  }
}

class SceneFrames {
 public:
  SceneFrames(Scene scene, int width, int height, int frames) : scene(scene), width(width), height(height) {
    const int parentHeight = scene == Scene::Scrolling ? height + ScrollPixelsPerFrame * frames
                             : scene == Scene::Terminal
                                 ? height + TerminalLineHeight * (frames / FramesPerTerminalLine + 1)
                                 : height;
    const int parentWidth = scene == Scene::Photo ? width + PanPixelsPerFrame * frames : width;
    const int count = scene == Scene::Noise ? NoiseFrames : 1;
    for (int i = 0; i < count; ++i) {
      pictures[i] = std::make_unique<MemoryBitmap>(parentWidth, parentHeight, 4);
      if (scene == Scene::Noise) {
        std::mt19937 random(static_cast<std::uint32_t>(i + 1));
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) rowAddress(*pictures[i], y)[x] = random();
        }
      } else if (scene == Scene::Photo) {
        paintPhoto(*pictures[i], 11);
      } else if (scene == Scene::Terminal) {
        paintTerminal(*pictures[i], 13);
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
      case Scene::Photo:
        view = std::make_unique<SubBitmap>(pictures[0].get(), PanPixelsPerFrame * i, 0, width, height);
        return *view;
      case Scene::Terminal:
        view = std::make_unique<SubBitmap>(pictures[0].get(), 0, TerminalLineHeight * (i / FramesPerTerminalLine),
                                           width, height);
        return *view;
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
