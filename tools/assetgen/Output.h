#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"

namespace assetgen {

// Everything a group writes goes through here, relative to the asset root.
// A file whose bytes are already on disk is left alone, so its time stamp
// (and whatever depends on it) does not change.
class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}

    void writeBytes(const std::string& relPath, const std::vector<uint8_t>& bytes);
    void writeText(const std::string& relPath, const std::string& text);
    void writePng(const std::string& relPath, const Rgba& img);
    // For opaque pictures only (the alpha channel is dropped); quality 1-100.
    void writeJpeg(const std::string& relPath, const Rgba& img, int quality);

    const std::string& root() const { return root_; }
    size_t filesWritten() const { return written_; }
    size_t filesKept() const { return kept_; }
    uint64_t bytesTotal() const { return bytes_; }

private:
    std::string root_;
    size_t written_ = 0, kept_ = 0;
    uint64_t bytes_ = 0;
};

std::vector<uint8_t> encodePng(const Rgba& img);
std::vector<uint8_t> encodeJpeg(const Rgba& img, int quality);
bool decodePng(const std::string& path, Rgba& out, std::string& error);
void makeDirs(const std::string& dir);

}  // namespace assetgen
