// The extra font: a ".tga" sheet of 16 square cells per row, drawn for "%" units.
#pragma once
#include <cstdint>
#include <vector>

#include "kuv/text/faces.h"

namespace kuv::text {

struct ExSheet {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;  // the coverage of each pixel, rows top-down
  uint32_t id = 0;             // changes with every load (cache key)

  int cell_size() const { return width / 16; }
  int cells() const { return cell_size() > 0 ? 16 * (height / cell_size()) : 0; }
};

// Decodes a TGA file (any form the picture decoder reads) into coverage: the alpha channel when it
// varies, else the grey level (a sheet drawn white on black, with or without an opaque alpha).
// False on a bad file.
bool decode_tga_coverage(const uint8_t* data, size_t size, ExSheet& sheet);

// Scales cell n of the sheet to size x size (box filter); an empty cell for a cell the sheet lacks.
void ex_sheet_render(const ExSheet& sheet, uint32_t n, int size, Coverage& out);

}  // namespace kuv::text
