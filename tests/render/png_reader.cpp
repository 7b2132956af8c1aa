/*
 * Decodes a PNG file into a flat array of pixel bytes that can be queried by position. read()
 * checks the signature, walks the chunks to collect the header fields and the compressed data,
 * inflates the data with zlib in one call and passes the result to unfilter(), which undoes the
 * row filters. The width, height and channel count taken from the header steer the later steps, so
 * pixel() has meaning only after a read() that returned true.
 */
#include "render/png_reader.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kestro::testing {

namespace {

uint32_t big_endian(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Takes whichever neighbour is nearest to a + b - c, ties going to a, then b. For 10, 20 and 12
// the estimate is 18, the distances are 8, 2 and 6, and 20 wins.
uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

}  // namespace

bool PngPicture::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return fail("not a PNG");
  std::vector<uint8_t> compressed;
  // Besides its body a chunk has 12 bytes: length, type and CRC, 4 each.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = big_endian(&file[at]);
    if (at + 12 + length > file.size()) return fail("a chunk runs past the end");
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const uint8_t* body = &file[at + 8];
    if (type == "IHDR") {
      width_ = int(big_endian(body));
      height_ = int(big_endian(body + 4));
      if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[12] != 0) {
        return fail("not 8-bit RGB or RGBA without interlace");
      }
      channels_ = body[9] == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      // The IDAT bodies form one zlib stream, so they are joined in file order before inflating.
      compressed.insert(compressed.end(), body, body + length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (channels_ == 0) return fail("no header");
  // Each row starts with a filter byte: 2 by 3 pixels of RGB inflate to 3 * (1 + 6) = 21 bytes.
  uLongf size = uLongf(height_) * uLongf(1 + width_ * channels_);
  std::vector<uint8_t> data(size);
  // uncompress() sets size to the bytes it produced, so a stream that ends early is caught too.
  if (uncompress(data.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK ||
      size != data.size()) {
    return fail("the picture data do not inflate to the picture's size");
  }
  return unfilter(data);
}

bool PngPicture::unfilter(const std::vector<uint8_t>& data) {
  const size_t stride = size_t(width_) * size_t(channels_);
  pixels_.assign(stride * size_t(height_), 0);
  for (size_t row = 0; row < size_t(height_); ++row) {
    const uint8_t filter = data[row * (stride + 1)];
    const uint8_t* line = &data[row * (stride + 1) + 1];
    uint8_t* out = &pixels_[row * stride];
    const uint8_t* above = row > 0 ? &pixels_[(row - 1) * stride] : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      // Neighbours are the same channel of the adjoining pixel, and count as 0 outside the
      // picture.
      const int a = i >= size_t(channels_) ? out[i - size_t(channels_)] : 0;
      const int b = above != nullptr ? above[i] : 0;
      const int c = above != nullptr && i >= size_t(channels_) ? above[i - size_t(channels_)] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
        default: return fail("an unknown row filter");
      }
      // The sum wraps modulo 256, as PNG filtering requires: 250 + 10 gives 4.
      out[i] = uint8_t(line[i] + predicted);
    }
  }
  return true;
}

platform::Rgb PngPicture::pixel(int x, int y) const {
  const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_)];
  return {p[0], p[1], p[2]};
}

}  // namespace kestro::testing
