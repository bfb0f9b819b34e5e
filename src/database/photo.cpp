/*
 * Works on a photo held as the raw bytes of an image file. It tells the type by signature, decodes
 * JPEG and PNG through a codec session and BMP through its info header, and turns a decoded image
 * into a fitted 16-bit BMP file image. LoadImageFile, DibToPhoto and ClipboardImageToPhoto decode,
 * flatten over white where decoding went through the codecs, then go through FitBitmap (FitSize,
 * nearest-pixel scaling, BitmapToBmp), reading the size back from the BMP header at offsets 18 and
 * 22. DecodePhoto and PhotoToRgb take the other direction, for display and RGB export. Once
 * Startup succeeds, every path out calls Shutdown with its token.
 */
#include "database/photo.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/bytes.h"
#include "foundation/file.h"
#include "foundation/numtext.h"
#include "foundation/text.h"

namespace pantrela {

namespace {

// Little-endian reads at a byte offset with no bounds check; callers must already know that off +
// 4 (or + 2) lies inside `b`.
uint32_t At32(std::string_view b, size_t off) { return GetLE32(reinterpret_cast<const uint8_t*>(b.data()) + off); }
uint16_t At16(std::string_view b, size_t off) { return GetLE16(reinterpret_cast<const uint8_t*>(b.data()) + off); }

// Handles logged by a photo load, numbered in the order the load makes them.
enum LoadHandle : int {
  kImageHandle = 1,
  kBitmapHandle,
  kTemporaryBitmap,
  kSourceContext,
  kTargetContext,
  kImageBuffer,
  kTempBmp,
};

}  // namespace

std::string PhotoType(std::string_view photo) {
  if (photo.size() >= 10 && photo.substr(6, 4) == "JFIF") return "JPG";
  if (photo.size() >= 4 && uint8_t(photo[0]) == 137 && photo.substr(1, 3) == "PNG") return "PNG";
  if (photo.size() >= 2 && photo.substr(0, 2) == "BM") return "BMP";
  return "";
}

uint64_t DibPixelOffset(std::string_view bytes, size_t headerOffset) {
  // The fields read: header size (+0), bits per pixel (+14), compression
  // (+16) and colours used (+32).
  if (bytes.size() < 40 || headerOffset > bytes.size() - 40) return 0;
  uint64_t headerSize = At32(bytes, headerOffset);
  uint64_t bits = At16(bytes, headerOffset + 14);
  uint32_t compression = At32(bytes, headerOffset + 16);
  uint64_t coloursUsed = At32(bytes, headerOffset + 32);
  // Example: 8 bits per pixel with colours used 0 gives 4 << 8 = 1024 palette bytes, so a 40-byte
  // header at 14 puts the pixels at 14 + 40 + 1024 = 1078; 24 bits gives no palette.
  uint64_t palette = coloursUsed > 0 ? 4 * coloursUsed : (bits < 16 ? uint64_t(4) << bits : 0);
  uint64_t masks = ((bits == 16 || bits == 32) && compression == 3) ? 12 : 0;
  return headerOffset + headerSize + palette + masks;
}

bool DibToImage(std::string_view bytes, size_t headerOffset, platform::Image& out) {
  out = platform::Image();
  uint64_t start = DibPixelOffset(bytes, headerOffset);
  // 0 means the header did not fit; a start past the end would leave no pixel bytes.
  if (start == 0 || start > bytes.size()) return false;
  // The first slice is the header, palette and masks together; everything after them is the pixel
  // data.
  return platform::ImageFromDib(bytes.substr(headerOffset, size_t(start) - headerOffset), bytes.substr(size_t(start)),
                                out);
}

PhotoBitmap DecodePhoto(const AppContext& ctx, std::string_view photo, const platform::ImageCodecs* codecs) {
  PhotoBitmap result;
  // An empty photo returns an empty bitmap without logging anything.
  if (photo.empty()) return result;
  std::string type = PhotoType(photo);
  if (type == "JPG" || type == "PNG") {
    // Decoded from memory; the codec session and its log lines are kept.
    platform::ImageCodecs systemCodecs;
    const platform::ImageCodecs& c = codecs ? *codecs : systemCodecs;
    uint64_t token = 0;
    if (c.Startup(token) != platform::kCodecOk) {
      ctx.Log(kCodecStartFailed);
      return result;
    }
    platform::Image image;
    if (c.Decode(photo, image) != platform::kCodecOk) {
      c.Shutdown(token);
      ctx.Log(kUnsupportedImage);
      return result;
    }
    // Flattening over white makes the pixels opaque, as PhotoBitmap promises.
    platform::RenderOverWhite(image);
    c.Shutdown(token);
    result.image = std::move(image);
  } else if (type == "BMP") {
    platform::Image image;
    // 14 skips the BMP file header; its pixel-offset field is not used.
    if (!DibToImage(photo, 14, image)) {
      ctx.Log(kUnsupportedImage);
      return result;
    }
    result.image = std::move(image);
  } else {
    // Unknown types return empty silently, unlike decode failures, which are logged.
    return result;
  }
  result.width = result.image.width;
  result.height = result.image.height;
  result.type = type;
  return result;
}

std::string BitmapToBmp(const platform::Image& bitmap, bool countPixelBytes) {
  if (bitmap.empty()) return {};
  std::string rows = platform::DibRows16(bitmap);
  if (rows.empty()) return {};
  std::string bmp;
  bmp.reserve(54 + rows.size());
  bmp += "BM";
  // 54 is the 14-byte file header plus the 40-byte info header. Example: 480 x 270 at 16 bits has
  // 960-byte rows, so 259200 pixel bytes and a file size of 259254.
  AppendLE32(bmp, uint32_t(54 + rows.size()));
  AppendLE32(bmp, 0);
  AppendLE32(bmp, 54);
  AppendLE32(bmp, 40);
  AppendLE32(bmp, uint32_t(bitmap.width));
  // A positive height makes the rows bottom-up.
  AppendLE32(bmp, uint32_t(bitmap.height));
  AppendLE16(bmp, 1);
  AppendLE16(bmp, 16);
  AppendLE32(bmp, 0);  // no compression
  // An uncompressed bitmap may leave this count 0.
  AppendLE32(bmp, countPixelBytes ? uint32_t(rows.size()) : 0);
  bmp.append(16, '\0');  // resolutions, colours used, important colours
  bmp += rows;
  return bmp;
}

void FitSize(int w, int h, int& newWidth, int& newHeight) {
  newWidth = w;
  newHeight = h;
  if (w <= 0 || h <= 0) return;
  // Only a side over the box triggers scaling. Example: 960 x 540 gives s = min(0.5, 0.667) = 0.5
  // and 480 x 270; 4000 x 10 gives s = 0.12 and 480 x 1.
  if (w > kPhotoFitWidth || h > kPhotoFitHeight) {
    double s = std::min(double(kPhotoFitWidth) / w, double(kPhotoFitHeight) / h);
    // A very long, thin image would round one side to nothing; keep a pixel.
    newWidth = std::max(1, int(std::lround(w * s)));
    newHeight = std::max(1, int(std::lround(h * s)));
  }
}

std::string FitBitmap(const platform::Image& bitmap, const StatusLog* log) {
  if (bitmap.empty()) return {};
  int w = 0, h = 0;
  FitSize(bitmap.width, bitmap.height, w, h);
  // Without a log nothing is written; DibToPhoto and ClipboardImageToPhoto pass none.
  auto line = [log](const std::string& text) {
    if (log) log->Log(text);
  };
  line("New Dimension: " + Spaced(w) + " - " + Spaced(h));
  // Most of these lines print constants and the LoadHandle numbers; only the size, stride and byte
  // counts come from the image.
  line("RGB_Size: " + Spaced(0));
  line("New BPP: " + Spaced(16));
  platform::Image scaled =
      (w == bitmap.width && h == bitmap.height) ? bitmap : platform::ScaleNearest(bitmap, w, h);
  if (scaled.empty()) return {};
  line("Temporary Bitmap: " + Spaced(kTemporaryBitmap));
  line("Device Contexts: " + Spaced(kSourceContext) + " - " + Spaced(kTargetContext));
  line("Get Object: " + Spaced(24) + " - " + Spaced(24));
  uint64_t stride = platform::DibStride(w, 16);
  // For 16 bits the stride is the row bytes padded to 4, e.g. 960 for width 480.
  line("Data Size: " + Spaced(int64_t(stride * uint64_t(h))));
  line("BM Height: " + Spaced(h));
  line("BM Width Bytes: " + Spaced(int64_t(stride)));
  std::string bmp = BitmapToBmp(scaled);
  line("Pic Size: " + Spaced(int64_t(bmp.size())));
  line("Image Buffer: " + Spaced(kImageBuffer));
  line("Temp BMP: " + Spaced(kTempBmp));
  line("GetDIBbits: " + Spaced(h));
  return bmp;
}

int ScreenLineHeight(int screenFontSize) {
  if (screenFontSize <= 0) screenFontSize = 20;
  // Example: size 20 (or 0, which counts as 20) gives lround(23.0) = 23.
  return std::max(1, int(std::lround(1.15 * screenFontSize)));
}

int PhotoLineCount(int photoHeight, int screenFontSize) {
  // Example: height 270 with font 20 gives 1 + 270 / 23 = 1 + 11 = 12 lines.
  return 1 + std::max(0, photoHeight) / ScreenLineHeight(screenFontSize);
}

bool LoadImageFile(const AppContext& ctx, Dialogs& dialogs, const std::string& path, std::string& photo,
                   int& photoLines, const platform::ImageCodecs* codecs) {
  ctx.Log("Load BMP");
  ctx.Log(path);
  // A missing file returns false with no dialog, leaving `photo` and `photoLines` unchanged.
  if (path.empty() || !Exists(path)) return false;
  ctx.Log(path + " Exists");

  platform::ImageCodecs systemCodecs;
  const platform::ImageCodecs& c = codecs ? *codecs : systemCodecs;
  uint64_t token = 0;
  int status = c.Startup(token);
  ctx.Log("Startup: " + Spaced(int64_t(token)) + " - Status: " + Spaced(status));
  if (status != platform::kCodecOk) {
    dialogs.Message(kCodecStartFailed, "OK");
    return false;
  }

  ctx.Log(path);
  platform::Image image;
  status = c.DecodeFile(path, image);
  // The logged handle is 1 only when decoding succeeded, else 0.
  ctx.Log("Create Bitmap From File: " + Spaced(status == platform::kCodecOk ? kImageHandle : 0) +
          " - Status: " + Spaced(status));
  if (status != platform::kCodecOk) {
    c.Shutdown(token);
    dialogs.Message(kUnsupportedImage, "OK");
    return false;
  }

  ctx.Log("Width: " + Spaced(image.width) + " - Status: " + Spaced(platform::kCodecOk));
  ctx.Log("Height: " + Spaced(image.height) + " - Status: " + Spaced(platform::kCodecOk));
  platform::RenderOverWhite(image);
  ctx.Log("Create Bitmap Handle: " + Spaced(kBitmapHandle) + " - Status: " + Spaced(platform::kCodecOk));

  // Through this, every fitting step reaches the status log.
  std::string bmp = FitBitmap(image, &ctx.log);
  if (bmp.empty()) {
    c.Shutdown(token);
    dialogs.Message(kUnsupportedImage, "OK");
    return false;
  }
  // Height sits in the info header at 14 + 8 = 22; `bmp` is at least 54 bytes here, so the read is
  // in range.
  int height = int(At32(bmp, 22));
  photo = std::move(bmp);
  int lineHeight = ScreenLineHeight(ctx.settings.screen_font_size);
  // The line count follows the fitted height, not the file's original one.
  photoLines = PhotoLineCount(height, ctx.settings.screen_font_size);
  ctx.Log("Plines: " + Spaced(photoLines) + " - " + Spaced(height) + " - " + Spaced(lineHeight));

  c.Shutdown(token);
  ctx.Log("Exit Load Bmp\r\n");
  return true;
}

bool DibToPhoto(std::string_view dib, std::string& photo, int& width, int& height) {
  platform::Image image;
  if (!DibToImage(dib, 0, image)) return false;
  std::string bmp = FitBitmap(image);
  if (bmp.empty()) return false;
  width = int(At32(bmp, 18));
  height = int(At32(bmp, 22));
  photo = std::move(bmp);
  return true;
}

bool ClipboardImageToPhoto(std::string_view image, std::string& photo, int& width, int& height) {
  // A BMP file is its device-independent bitmap behind the 14-byte file header.
  if (image.size() > 14 && image.substr(0, 2) == "BM") return DibToPhoto(image.substr(14), photo, width, height);
  platform::Image decoded;
  // Non-BMP data is decoded here without opening a codec session or logging.
  if (platform::DecodeImageStatus(image, decoded) != platform::kCodecOk) return false;
  platform::RenderOverWhite(decoded);
  std::string bmp = FitBitmap(decoded);
  if (bmp.empty()) return false;
  width = int(At32(bmp, 18));
  height = int(At32(bmp, 22));
  photo = std::move(bmp);
  return true;
}

std::string FirstPhotoFile(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    // A name shorter than 4 cannot hold one of these extensions; the last 4 characters are
    // compared upper-cased.
    if (f.size() < 4) continue;
    const std::string ext = textops::UpperAscii(std::string_view(f).substr(f.size() - 4));
    if (ext == ".JPG" || ext == ".BMP" || ext == ".GIF" || ext == ".ICO" || ext == ".PNG") return f;
  }
  return "";
}

bool PhotoToRgb(const AppContext& ctx, std::string_view photo, int& width, int& height, std::string& rgb,
                const platform::ImageCodecs* codecs) {
  width = height = 0;
  rgb.clear();
  if (photo.empty()) return false;
  PhotoBitmap bitmap = DecodePhoto(ctx, photo, codecs);
  if (bitmap.empty()) return false;
  // The rows of a 24-bit bitmap, bottom row first, blue-green-red, padded to
  // 4 bytes; written out top row first as red-green-blue without padding.
  std::string rows = platform::DibRows24(bitmap.image);
  width = bitmap.width;
  height = bitmap.height;
  size_t stride = size_t(platform::DibStride(width, 24));
  rgb.resize(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y) {
    // Output row y comes from source row height - 1 - y; swapping bytes 0 and 2 turns
    // blue-green-red into red-green-blue.
    const char* s = rows.data() + size_t(height - 1 - y) * stride;
    char* d = rgb.data() + size_t(y) * size_t(width) * 3;
    for (int x = 0; x < width; ++x) {
      d[3 * x] = s[3 * x + 2];
      d[3 * x + 1] = s[3 * x + 1];
      d[3 * x + 2] = s[3 * x];
    }
  }
  return true;
}

}  // namespace pantrela
