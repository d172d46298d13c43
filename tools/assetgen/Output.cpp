/*
 * Turns pictures and text into bytes and puts them on disk only where the content differs from
 * what is already there. The text, PNG and JPEG writers build a byte vector in memory and hand it
 * to writeBytes, which compares, creates folders, writes and counts. Both encoders collect library
 * output through callbacks that append to a vector. Failures while writing or encoding throw
 * std::runtime_error, while decodePng returns false and fills in a message.
 */
#include "Output.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace assetgen {

// Each slash and the end of the string trigger a mkdir of the prefix so far, so parents come
// before children: "a/b" makes "a", then "a/b". A leading slash gives an empty prefix, which is
// skipped, and EEXIST counts as success.
void makeDirs(const std::string& dir) {
    std::string partial;
    for (size_t i = 0; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) {
                throw std::runtime_error("cannot create folder " + partial + ": " + std::strerror(errno));
            }
        }
        if (i < dir.size()) {
            partial += dir[i];
        }
    }
}

void Output::writeBytes(const std::string& relPath, const std::vector<uint8_t>& bytes) {
    const std::string path = root_ + "/" + relPath;
    // Counted before the comparison, so the total includes files that are kept as well as those
    // written.
    bytes_ += bytes.size();
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) {
                ++kept_;
                return;
            }
        }
    }
    // The slash joined on after root_ guarantees that rfind finds one.
    const size_t slash = path.rfind('/');
    makeDirs(path.substr(0, slash));
    // Write beside and rename, so an interrupted run never leaves half a file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + tmp);
        }
    }
    // The block above has closed the stream by now, so its buffer is flushed before the file takes
    // its final name.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + tmp + " to " + path);
    }
    ++written_;
}

void Output::writeText(const std::string& relPath, const std::string& text) {
    writeBytes(relPath, std::vector<uint8_t>(text.begin(), text.end()));
}

void Output::writePng(const std::string& relPath, const Rgba& img) {
    writeBytes(relPath, encodePng(img));
}

void Output::writeJpeg(const std::string& relPath, const Rgba& img, int quality) {
    writeBytes(relPath, encodeJpeg(img, quality));
}

namespace {

// An SDL stream that appends whatever is written to a byte vector.
size_t appendToVector(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size * count);
    return count;
}

int closeVectorStream(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

void appendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

}  // namespace

std::vector<uint8_t> encodePng(const Rgba& img) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, where both structs are freed before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng: encoding failed");
    }
    png_set_write_fn(png, &out, appendData, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(img.at(0, y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> encodeJpeg(const Rgba& img, int quality) {
    std::vector<uint8_t> out;
    // The surface borrows img's pixels without copying, so img must outlive it; freeing the
    // surface leaves them alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.px.data()), img.width,
                                                              img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_RWops* rw = surface ? SDL_AllocRW() : nullptr;
    if (!rw) {
        if (surface) SDL_FreeSurface(surface);
        throw std::runtime_error(std::string("SDL: cannot set up a JPEG encoder: ") + SDL_GetError());
    }
    rw->write = appendToVector;
    rw->close = closeVectorStream;
    rw->hidden.unknown.data1 = &out;
    // The 1 makes SDL_image close the stream, which runs closeVectorStream and frees rw, so rw
    // must not be touched afterwards.
    const int rc = IMG_SaveJPG_RW(surface, rw, 1, quality);
    SDL_FreeSurface(surface);
    if (rc != 0 || out.empty())
        throw std::runtime_error(std::string("SDL_image: JPEG encoding failed: ") + IMG_GetError());
    return out;
}

bool decodePng(const std::string& path, Rgba& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // From here on the caller's picture is replaced, even if the read below fails; a failure above
    // leaves it as it was.
    out = Rgba(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means tightly packed rows, width * 4 bytes each in this format.
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace assetgen
