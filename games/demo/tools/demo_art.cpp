// Draws the pictures of the demo game into a folder as PNG files: backgrounds (gradients with
// shapes), two simple characters (one also smiling), the message-window frame, the button sheets
// (choices, title menu, message-window buttons, slider knob, save slots), the menu veils, the
// voice mark of the backlog, a television set and the title screen. Usage: demo_art OUTPUT_FOLDER
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r, g, b, a;
};

Rgba Mix(Rgba x, Rgba y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// A picture in straight-alpha RGBA with "source over" painting and soft (anti-aliased) edges.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h, Rgba{0, 0, 0, 0}) {}
  int width() const { return w_; }
  int height() const { return h_; }

  void Blend(int x, int y, Rgba c, double coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    Rgba& d = px_[size_t(y) * w_ + x];
    const double sa = c.a * std::min(coverage, 1.0);
    const double oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }

  // Makes the inside of a rounded rectangle transparent again (no smoothing: a frame drawn
  // before keeps its inner edge).
  void ClearRoundRect(double x0, double y0, double x1, double y1, double r) {
    for (int y = std::max(0, int(y0)); y < std::min(h_, int(y1) + 1); ++y)
      for (int x = std::max(0, int(x0)); x < std::min(w_, int(x1) + 1); ++x) {
        const double qx = std::max(std::abs(x + 0.5 - (x0 + x1) / 2) - ((x1 - x0) / 2 - r), 0.0);
        const double qy = std::max(std::abs(y + 0.5 - (y0 + y1) / 2) - ((y1 - y0) / 2 - r), 0.0);
        if (std::sqrt(qx * qx + qy * qy) - r < 0) px_[size_t(y) * w_ + x] = Rgba{0, 0, 0, 0};
      }
  }

  void VerticalGradient(Rgba top, Rgba bottom) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) Blend(x, y, Mix(top, bottom, double(y) / (h_ - 1)), 1);
  }

  // Fills every pixel whose signed distance (negative inside) is below zero, with one pixel of
  // smoothing at the edge.
  template <typename Distance>
  void Fill(int x0, int y0, int x1, int y1, Rgba c, Distance dist) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x)
        Blend(x, y, c, 0.5 - dist(x + 0.5, y + 0.5));
  }

  void Ellipse(double cx, double cy, double rx, double ry, Rgba c) {
    Fill(int(cx - rx - 2), int(cy - ry - 2), int(cx + rx + 2), int(cy + ry + 2), c, [&](double x, double y) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry);
    });
  }

  void RoundRect(double x0, double y0, double x1, double y1, double r, Rgba c) {
    Fill(int(x0 - 1), int(y0 - 1), int(x1 + 2), int(y1 + 2), c, [&](double x, double y) {
      const double qx = std::max(std::abs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - r), 0.0);
      const double qy = std::max(std::abs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - r), 0.0);
      return std::sqrt(qx * qx + qy * qy) - r;
    });
  }

  // A trapezoid from a top edge (width wt) down to a bottom edge (width wb), centred on cx.
  void Trapezoid(double cx, double top, double bottom, double wt, double wb, Rgba c) {
    Fill(int(cx - wb / 2 - 2), int(top - 1), int(cx + wb / 2 + 2), int(bottom + 1), c, [&](double x, double y) {
      const double t = (y - top) / (bottom - top);
      const double half = (wt + (wb - wt) * t) / 2;
      return std::max({std::abs(x - cx) - half, top - y, y - bottom});
    });
  }

  bool WritePng(const std::string& path, const char* cell = nullptr) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w_, h_, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    if (cell) {
      text.compression = PNG_TEXT_COMPRESSION_NONE;
      text.key = const_cast<char*>("cell");
      text.text = const_cast<char*>(cell);
      png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w_) * 4);
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const Rgba& p = px_[size_t(y) * w_ + x];
        auto byte = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        row[x * 4 + 0] = byte(p.r);
        row[x * 4 + 1] = byte(p.g);
        row[x * 4 + 2] = byte(p.b);
        row[x * 4 + 3] = byte(p.a);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

constexpr int kW = 1280, kH = 720;
constexpr Rgba kWhite{1, 1, 1, 1};

Rgba Hex(uint32_t rgb, double a = 1) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}

// A room by day: wall gradient, floor, a window with sky, a table.
Canvas Room() {
  Canvas c(kW, kH);
  c.VerticalGradient(Hex(0xF3E2C7), Hex(0xD9B991));
  c.RoundRect(0, 520, kW, kH, 0, Hex(0x8B5A2B));
  c.RoundRect(0, 515, kW, 530, 0, Hex(0x5E3B1A));
  c.RoundRect(160, 100, 560, 420, 8, Hex(0x6B4423));
  c.RoundRect(176, 116, 544, 404, 4, Hex(0x9FD3F5));
  c.Ellipse(300, 200, 60, 24, Hex(0xFFFFFF, 0.9));
  c.RoundRect(356, 116, 364, 404, 0, Hex(0x6B4423));
  c.RoundRect(176, 256, 544, 264, 0, Hex(0x6B4423));
  c.Ellipse(960, 560, 200, 40, Hex(0x6E4420));
  c.RoundRect(945, 560, 975, 690, 4, Hex(0x6E4420));
  c.Ellipse(1000, 520, 26, 30, Hex(0xC0392B));
  return c;
}

// A park in the evening: sunset sky, sun, hills and trees.
Canvas Park() {
  Canvas c(kW, kH);
  c.VerticalGradient(Hex(0xFF9A5A), Hex(0x7B4B94));
  c.Ellipse(900, 330, 90, 90, Hex(0xFFE08A));
  c.Ellipse(300, 760, 700, 260, Hex(0x3E7B3A));
  c.Ellipse(1050, 800, 600, 280, Hex(0x2F6430));
  for (int i = 0; i < 4; ++i) {
    const double x = 140 + i * 320;
    c.RoundRect(x - 12, 420, x + 12, 560, 4, Hex(0x4A2F1B));
    c.Ellipse(x, 400, 80, 90, Hex(0x1F4D25));
  }
  return c;
}

// A night street: dark sky, moon, stars, house shapes with lit windows.
Canvas Night() {
  Canvas c(kW, kH);
  c.VerticalGradient(Hex(0x0B1030), Hex(0x2C3E70));
  c.Ellipse(1080, 130, 56, 56, Hex(0xF5F3CE));
  c.Ellipse(1100, 118, 50, 50, Hex(0x0F1638));
  for (int i = 0; i < 40; ++i) c.Ellipse((i * 263) % kW, (i * 97) % 380, 2, 2, Hex(0xFFFFFF, 0.8));
  for (int i = 0; i < 5; ++i) {
    const double x = 40 + i * 250, h = 220 + (i % 3) * 60;
    c.RoundRect(x, kH - h, x + 210, kH, 0, Hex(0x151B2E));
    c.Trapezoid(x + 105, kH - h - 70, kH - h, 0, 240, Hex(0x151B2E));
    c.RoundRect(x + 40, kH - h + 40, x + 90, kH - h + 90, 2, Hex(0xFFD36B));
  }
  return c;
}

// A standing character: hair, face with eyes and mouth, a dress or coat; smiling, the eyes are
// closed arcs and the mouth is open.
Canvas Character(Rgba hair, Rgba clothes, bool long_hair, bool smile = false) {
  Canvas c(400, 640);
  const Rgba skin = Hex(0xFFE0C4), ink = Hex(0x2B2B40);
  if (long_hair) c.RoundRect(100, 90, 300, 380, 60, hair);
  c.Trapezoid(200, 250, 640, 120, 330, clothes);
  c.RoundRect(180, 220, 220, 270, 8, skin);
  c.Ellipse(200, 160, 92, 104, skin);
  c.Ellipse(200, 100, 100, 60, hair);
  if (smile) {
    for (double ex : {165.0, 235.0}) {
      c.Ellipse(ex, 172, 13, 9, ink);
      c.Ellipse(ex, 178, 15, 9, skin);
    }
    c.Ellipse(200, 222, 20, 12, Hex(0xB03050));
    c.Ellipse(200, 214, 22, 8, skin);
  } else {
    c.Ellipse(165, 170, 11, 15, ink);
    c.Ellipse(235, 170, 11, 15, ink);
    c.Ellipse(168, 165, 4, 5, kWhite);
    c.Ellipse(238, 165, 4, 5, kWhite);
    c.Ellipse(200, 222, 18, 6, Hex(0xD0506A));
  }
  c.Ellipse(150, 205, 14, 7, Hex(0xFF9AA8, 0.5));
  c.Ellipse(250, 205, 14, 7, Hex(0xFF9AA8, 0.5));
  return c;
}

// The message-window frame: a translucent rounded panel with a light border.
Canvas WindowFrame() {
  Canvas c(1200, 200);
  c.RoundRect(0, 0, 1200, 200, 20, Hex(0xFFFFFF, 0.55));
  c.RoundRect(4, 4, 1196, 196, 17, Hex(0x1A2340, 0.8));
  return c;
}

// The choice button sheet: three cells of 480 x 64 (normal, pointed at, pressed) one below the
// other; the PNG "cell" chunk tells the loader the cell size.
Canvas ChoiceSheet() {
  Canvas c(480, 192);
  const Rgba fill[3] = {Hex(0x2E4A7A, 0.9), Hex(0x4F7BC0, 0.95), Hex(0x1E3050, 0.95)};
  for (int i = 0; i < 3; ++i) {
    c.RoundRect(0, i * 64 + 2, 480, i * 64 + 62, 28, kWhite);
    c.RoundRect(3, i * 64 + 5, 477, i * 64 + 59, 25, fill[i]);
  }
  return c;
}

// Block letters of 5 x 7 cells for the lettering of the title, the buttons and the menu
// headings (rows top-down, "#" lit).
struct Glyph {
  char letter;
  const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
};

// The width of TEXT in the lettering with cells of the given size.
double LetteringWidth(const char* text, double cell) { return cell * 6 * std::string(text).size() - cell; }

// Draws TEXT centred on (cx, cy) with cells of the given size as soft rounded squares.
void Lettering(Canvas& c, const char* text, double cx, double cy, double cell, Rgba colour) {
  const double advance = cell * 6;
  double x = cx - LetteringWidth(text, cell) / 2;
  for (const char* t = text; *t; ++t, x += advance) {
    for (const Glyph& g : kGlyphs) {
      if (g.letter != *t) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (g.rows[row][col] == '#') {
            const double x0 = x + col * cell, y0 = cy - cell * 3.5 + row * cell;
            c.RoundRect(x0 - 0.4, y0 - 0.4, x0 + cell + 0.4, y0 + cell + 0.4, std::min(1.5, cell / 3), colour);
          }
    }
  }
}

// The title screen: a gradient with circles and a banner with the lettering.
Canvas Title() {
  Canvas c(kW, kH);
  c.VerticalGradient(Hex(0x3A1C71), Hex(0xD76D77));
  for (int i = 0; i < 7; ++i) c.Ellipse(150 + i * 170, 120 + (i % 2) * 80, 40 + i * 6, 40 + i * 6, Hex(0xFFFFFF, 0.15));
  c.RoundRect(240, 100, 1040, 260, 30, Hex(0xFFFFFF, 0.85));
  c.RoundRect(252, 112, 1028, 248, 24, Hex(0x3A1C71, 0.9));
  c.Ellipse(640, 180, 330, 44, Hex(0xFFAF7B, 0.35));
  Lettering(c, "ADVRUN DEMO", 643, 183, 11, Hex(0x1A0C40, 0.6));  // shadow
  Lettering(c, "ADVRUN DEMO", 640, 180, 11, Hex(0xFFF4E0));
  return c;
}


// A button sheet: cells of w x h one below the other, normal, pointed at and pressed; with
// `toggle` three more rows follow for the switched-on state. The label is block lettering.
Canvas ButtonSheet(int w, int h, const char* label, double cell, bool toggle = false) {
  const int rows = toggle ? 6 : 3;
  Canvas c(w, h * rows);
  const Rgba fill[6] = {Hex(0x2E4A7A, 0.92), Hex(0x4F7BC0, 0.96), Hex(0x1E3050, 0.96),
                        Hex(0xC0602E, 0.94), Hex(0xE08040, 0.97), Hex(0x803010, 0.97)};
  const Rgba ink[6] = {Hex(0xF4F0FF), Hex(0xFFE080), Hex(0xB0B8D0), Hex(0xFFF4E0), Hex(0xFFFFC0), Hex(0xE0C0A0)};
  const double radius = std::min(h / 2.0 - 2, 26.0);
  for (int i = 0; i < rows; ++i) {
    const double y = i * h;
    c.RoundRect(0, y + 1, w, y + h - 1, radius, i % 3 == 1 ? Hex(0xFFE080) : kWhite);
    c.RoundRect(3, y + 4, w - 3, y + h - 4, radius - 3, fill[i]);
    Lettering(c, label, w / 2.0, y + h / 2.0 + (i % 3 == 2 ? 1 : 0), cell, ink[i]);
  }
  return c;
}

// A full-screen dark veil over the scene with a heading in the top-left corner.
Canvas Veil(const char* heading, double alpha = 0.86) {
  Canvas c(kW, kH);
  c.VerticalGradient(Hex(0x101830, alpha), Hex(0x26203E, alpha));
  c.RoundRect(60, 40, 60 + LetteringWidth(heading, 7) + 48, 96, 24, Hex(0xFFFFFF, 0.12));
  Lettering(c, heading, 84 + LetteringWidth(heading, 7) / 2, 68, 7, Hex(0xFFE0A0));
  c.RoundRect(60, 104, kW - 60, 106, 0, Hex(0xFFFFFF, 0.3));
  return c;
}

// The slot plates of the save and load screens (1000 x 150 cells, three looks): a light frame
// around a faint tint, so that the slot's thumbnail, date and texts drawn behind it show
// through; the slot number stands at the right end.
constexpr int kSlotW = 1000, kSlotH = 150;
Canvas SlotPlate(const char* number) {
  Canvas c(kSlotW, kSlotH * 3);
  const double tint[3] = {0.05, 0.14, 0.24};
  for (int i = 0; i < 3; ++i) {
    const int y = i * kSlotH;
    const Rgba edge = i == 1 ? Hex(0xFFE080) : Hex(0xFFFFFF, 0.8);
    c.RoundRect(0, y + 2, kSlotW, y + kSlotH - 2, 16, edge);
    c.ClearRoundRect(3, y + 5, kSlotW - 3, y + kSlotH - 5, 13);
    c.RoundRect(3, y + 5, kSlotW - 3, y + kSlotH - 5, 13, Hex(0xFFFFFF, tint[i]));
    Lettering(c, number, kSlotW - 50, y + kSlotH / 2.0, 6, edge);
  }
  return c;
}

// The settings screen: the veil with three labelled slider tracks (from x 460 to 860).
Canvas ConfigScreen() {
  Canvas c = Veil("CONFIG");
  const char* labels[3] = {"MUSIC", "SOUND", "VOICE"};
  for (int i = 0; i < 3; ++i) {
    const double y = 250 + i * 120;
    Lettering(c, labels[i], 300, y, 5, Hex(0xF4F0FF));
    c.RoundRect(454, y - 5, 866, y + 5, 5, Hex(0xFFFFFF, 0.35));
    for (int k = 0; k <= 4; ++k) c.RoundRect(458 + k * 100, y + 14, 462 + k * 100, y + 24, 1, Hex(0xFFFFFF, 0.5));
  }
  return c;
}

// The knob of a slider: a round handle, three looks of 40 x 40.
Canvas Knob() {
  Canvas c(40, 120);
  const Rgba fill[3] = {Hex(0xF4F0FF), Hex(0xFFE080), Hex(0xC0A050)};
  for (int i = 0; i < 3; ++i) {
    c.Ellipse(20, i * 40 + 20, 17, 17, Hex(0x1A2340));
    c.Ellipse(20, i * 40 + 20, 14, 14, fill[i]);
  }
  return c;
}

// The name entry panel: the veil with a box around the places of the text field and OK.
Canvas NamePanel() {
  Canvas c = Veil("NAME", 0.7);
  c.RoundRect(400, 250, 880, 520, 24, Hex(0xFFFFFF, 0.5));
  c.RoundRect(404, 254, 876, 516, 21, Hex(0x1A2340, 0.9));
  Lettering(c, "YOUR NAME", 640, 294, 3, Hex(0xFFE0A0));
  return c;
}

// The voice mark of the backlog: a small loudspeaker with two sound arcs.
Canvas VoiceMark() {
  Canvas c(32, 32);
  const Rgba ink = Hex(0xFFE080);
  c.RoundRect(4, 11, 11, 21, 1, ink);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double t = (x - 10.0) / 8.0;  // the cone, widening to the right
      if (t >= 0 && t <= 1 && std::abs(y - 16.0) <= 5 + 6 * t) c.Blend(x, y, ink, 1);
    }
  for (double r : {5.0, 9.0}) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const double d = std::hypot(x + 0.5 - 19, y + 0.5 - 16);
        if (x >= 21 && std::abs(d - r - 4) < 1.2) c.Blend(x, y, ink, 1.2 - std::abs(d - r - 4));
      }
  }
  return c;
}

// A television set for the movie: a dark cabinet with a screen opening of 640 x 360 at (40, 40).
Canvas Television() {
  Canvas c(720, 480);
  c.RoundRect(0, 0, 720, 440, 24, Hex(0x2A2A30));
  c.RoundRect(8, 8, 712, 432, 18, Hex(0x3C3C46));
  c.RoundRect(34, 34, 686, 406, 6, Hex(0x101014));
  c.Trapezoid(360, 440, 480, 120, 240, Hex(0x2A2A30));
  c.Ellipse(660, 420, 6, 6, Hex(0x60FF90));
  return c;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_art OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  struct Item {
    const char* name;
    Canvas canvas;
    const char* cell;
  } items[] = {
      {"bg_room.png", Room(), nullptr},
      {"bg_park.png", Park(), nullptr},
      {"bg_night.png", Night(), nullptr},
      {"title.png", Title(), nullptr},
      {"ch_aoi.png", Character(Hex(0x2D3E8C), Hex(0xE8739A), true), nullptr},
      {"ch_aoi_smile.png", Character(Hex(0x2D3E8C), Hex(0xE8739A), true, true), nullptr},
      {"ch_ren.png", Character(Hex(0x5B3A1E), Hex(0x3F8F6B), false), nullptr},
      {"frame.png", WindowFrame(), nullptr},
      {"choice.png", ChoiceSheet(), "480,64"},
      {"btn_start.png", ButtonSheet(320, 64, "START", 4), "320,64"},
      {"btn_load.png", ButtonSheet(320, 64, "LOAD", 4), "320,64"},
      {"btn_config.png", ButtonSheet(320, 64, "CONFIG", 4), "320,64"},
      {"btn_exit.png", ButtonSheet(320, 64, "EXIT", 4), "320,64"},
      {"btn_back.png", ButtonSheet(200, 56, "BACK", 4), "200,56"},
      {"btn_ok.png", ButtonSheet(200, 56, "OK", 4), "200,56"},
      {"wbtn_auto.png", ButtonSheet(88, 28, "AUTO", 2.5, true), "88,28"},
      {"wbtn_skip.png", ButtonSheet(88, 28, "SKIP", 2.5, true), "88,28"},
      {"wbtn_log.png", ButtonSheet(88, 28, "LOG", 2.5), "88,28"},
      {"wbtn_save.png", ButtonSheet(88, 28, "SAVE", 2.5), "88,28"},
      {"wbtn_load.png", ButtonSheet(88, 28, "LOAD", 2.5), "88,28"},
      {"menu_save.png", Veil("SAVE"), nullptr},
      {"menu_load.png", Veil("LOAD"), nullptr},
      {"menu_log.png", Veil("LOG"), nullptr},
      {"menu_config.png", ConfigScreen(), nullptr},
      {"menu_name.png", NamePanel(), nullptr},
      {"slot1.png", SlotPlate("1"), "1000,150"},
      {"slot2.png", SlotPlate("2"), "1000,150"},
      {"slot3.png", SlotPlate("3"), "1000,150"},
      {"knob.png", Knob(), "40,40"},
      {"mark.png", VoiceMark(), nullptr},
      {"tv_frame.png", Television(), nullptr},
  };
  for (const Item& item : items) {
    if (!item.canvas.WritePng(dir + "/" + item.name, item.cell)) {
      std::fprintf(stderr, "demo_art: cannot write %s/%s\n", dir.c_str(), item.name);
      return 1;
    }
  }
  return 0;
}
