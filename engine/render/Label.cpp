/*
 * Breaks text into lines, places each glyph as a quad and draws the quads from an atlas shared by
 * labels of the same font and size. layout() runs at once when text, font or dimensions change and
 * settles the lines and the content size; placeGlyphs() turns those lines into clipped quads, but
 * only when a visit or updateContent() needs them. visit() places the glyphs and commits the atlas
 * before handing over to Node::visit(), because draw() merely turns stored quads into vertices.
 * Fonts, one instance for the process, owns the open fonts, their file bytes and the atlases.
 */
#include "engine/render/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/RenderLimits.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

#ifndef BRONTEL_FONT_DIRS
#define BRONTEL_FONT_DIRS "/usr/share/fonts/truetype/dejavu"
#endif

namespace engine {

namespace {

const char* const kDefaultFont = "DejaVuSans.ttf";

// stat() follows symbolic links, so a link to a font file passes, while a directory or a device
// does not.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Open fonts by file and point size. TTF needs no video subsystem, so the
// headless backend measures text with the very same font data.
class Fonts {
public:
    static Fonts& get() {
        static Fonts instance;
        return instance;
    }

    TTF_Font* open(const std::string& fontFile, int pointSize) {
        // The private helpers use the maps without locking and rely on this lock being held.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ready_) return nullptr;
        std::string path = resolve(fontFile);
        if (path.empty()) {
            complain(fontFile, "font '" + (fontFile.empty() ? std::string(kDefaultFont) : fontFile) + "' not found");
            return nullptr;
        }
        // Keyed by the resolved path, so two names that lead to the same file share one font, and
        // with it one atlas.
        auto key = std::make_pair(path, pointSize);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        TTF_Font* f = nullptr;
        // The 1 makes SDL_ttf close the stream along with the font. The stream only points into
        // the bytes, so they must stay in files_ as long as the font is open.
        if (const std::vector<uint8_t>* bytes = fileBytes(path))
            f = TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, pointSize);
        if (!f) complain(path, "font '" + path + "' cannot be opened: " + TTF_GetError());
        open_[key] = f;  // a failure is remembered too, so it is reported once
        return f;
    }

    ~Fonts() {
        // The order matters: atlases refer to fonts, and fonts must be closed before TTF_Quit().
        // The file bytes go last, as members are destroyed after this body.
        atlases_.clear();
        for (auto& entry : open_)
            if (entry.second) TTF_CloseFont(entry.second);
        if (ready_) TTF_Quit();
    }

    // One atlas per open font (a file at a size), and per kind: rasterised for a
    // renderer that draws, size-only for one that only counts. Main thread.
    GlyphAtlas* atlas(TTF_Font* font, bool rasterise) {
        // The pointer can serve as a key because fonts stay open until the destructor, so no
        // address is reused for another font.
        auto key = std::make_pair(font, rasterise);
        auto it = atlases_.find(key);
        if (it != atlases_.end()) return it->second.get();
        return (atlases_[key] = std::make_unique<GlyphAtlas>(font, rasterise)).get();
    }

private:
    Fonts() {
        ready_ = TTF_Init() == 0;
        // From then on open() returns null, and labels keep their dimensions but have no lines.
        if (!ready_) Log::error("text disabled: %s", TTF_GetError());
    }

    // Fonts are read once and opened from memory: FreeType reads glyph outlines
    // lazily, and from a file each new glyph or size costs seeks and reads.
    const std::vector<uint8_t>* fileBytes(const std::string& path) {
        auto it = files_.find(path);
        // An empty entry records a failed read, so the file is not tried again.
        if (it != files_.end()) return it->second.empty() ? nullptr : &it->second;
        // A std::map never moves its elements, so pointers to these bytes stay valid as more files
        // are read.
        std::vector<uint8_t>& bytes = files_[path];
        // The assets' one read path (SDL_RWops, regular files only, bounded); the failure is reported by open().
        std::string text;
        if (FileUtils::readRegularFile(path, text, nullptr)) bytes.assign(text.begin(), text.end());
        return bytes.empty() ? nullptr : &bytes;
    }

    void complain(const std::string& key, const std::string& message) {
        if (reported_.insert(key).second) Log::warning("%s", message.c_str());
    }

    std::string resolve(const std::string& fontFile) {
        auto cached = resolved_.find(fontFile);
        if (cached != resolved_.end()) return cached->second;
        std::string name = fontFile.empty() ? kDefaultFont : fontFile;
        std::string found;
        if (!name.empty() && name[0] == '/') {
            if (isRegularFile(name)) found = name;
        } else {
            FileUtils& fu = FileUtils::getInstance();
            // For "ui/Title.ttf" this tries that name, then "fonts/ui/Title.ttf". The font
            // directories come after, each with the full name and then with "Title.ttf" alone.
            for (const std::string& candidate : {name, "fonts/" + name}) {
                std::string p = fu.fullPathForFilename(candidate);
                if (isRegularFile(p)) {
                    found = p;
                    break;
                }
            }
            // Without a slash find_last_of() gives npos, and npos + 1 wraps to 0, so the base is
            // the whole name.
            std::string base = name.substr(name.find_last_of('/') + 1);
            std::string dirs = BRONTEL_FONT_DIRS;
            size_t start = 0;
            // Splits the list at colons. Empty entries are skipped, since they would turn into a
            // search at the filesystem root.
            while (found.empty() && start <= dirs.size()) {
                size_t colon = dirs.find(':', start);
                std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
                if (!dir.empty()) {
                    for (const std::string& candidate : {dir + "/" + name, dir + "/" + base})
                        if (isRegularFile(candidate)) {
                            found = candidate;
                            break;
                        }
                }
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
        }
        // Failures are cached as an empty path, so a font that turns up later is not noticed
        // during this run.
        resolved_[fontFile] = found;
        return found;
    }

    std::mutex mutex_;
    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> open_;
    std::map<std::string, std::string> resolved_;
    std::map<std::string, std::vector<uint8_t>> files_;  // outlives every font opened from it
    std::set<std::string> reported_;
    std::map<std::pair<TTF_Font*, bool>, std::unique_ptr<GlyphAtlas>> atlases_;
};

// The width a line takes as the glyphs are placed: pens advancing by whole pixels from the leftmost ink, and
// never less than SDL_ttf's own measure. A build of SDL_ttf that shapes or kerns the line can measure it
// narrower than the glyphs placed one by one, which cut off the line's last glyph.
int textWidth(TTF_Font* font, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    // If the measure fails, the sum over the glyphs below decides alone.
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) w = 0;
    int pen = 0, minInk = 0, maxInk = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = utf8::decode(text, i);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        // decode() has already moved i past the character, so skipping a glyph without metrics
        // cannot stall the loop.
        if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
        minInk = std::min(minInk, pen + minx);
        // A glyph without ink, such as a space, widens the line only through its advance.
        if (maxx > minx) maxInk = std::max(maxInk, pen + maxx);
        pen += advance;
    }
    // A single glyph with minx -1, maxx 9 and advance 8 spans from -1 to 9, so the line is at
    // least 10 wide although the pen stops at 8.
    return std::max(w, std::max(pen, maxInk) - minInk);
}

// Indices for as many quads as one batch holds, shared by every label.
const uint16_t* quadIndices() {
    // Quad q uses vertices 4q to 4q + 3 as two triangles, so the second quad reads 4, 5, 6, 6, 7,
    // 4. The indices are 16-bit, which limits kMaxBatchVertices to 65536.
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> v;
        const uint32_t quads = kMaxBatchVertices / 4;
        v.reserve(quads * 6);
        for (uint32_t q = 0; q < quads; ++q) {
            auto b = static_cast<uint16_t>(q * 4);
            for (uint16_t k : {0, 1, 2, 2, 3, 0}) v.push_back(static_cast<uint16_t>(b + k));
        }
        return v;
    }();
    return indices.data();
}

// Greedy word wrap; a word wider than the line is broken between characters.
void wrapParagraph(TTF_Font* font, const std::string& paragraph, float maxWidth, std::vector<std::string>& out) {
    std::string line;
    size_t i = 0;
    // Tells whether this paragraph has produced a line yet; an empty paragraph must still give one
    // empty line to keep its height.
    bool any = false;
    // The <= lets an empty paragraph through once; after the last word i is set to size + 1, which
    // ends the loop.
    while (i <= paragraph.size()) {
        size_t space = paragraph.find(' ', i);
        std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? paragraph.size() + 1 : space + 1;
        // Runs of spaces collapse into one, as the empty words between them are dropped.
        if (word.empty() && space != std::string::npos) continue;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (textWidth(font, candidate) <= maxWidth) {
            line = candidate;
            continue;
        }
        if (!line.empty()) {
            out.push_back(line);
            any = true;
            line.clear();
        }
        // The word alone: cut it where it stops fitting.
        while (textWidth(font, word) > maxWidth && word.size() > 1) {
            // One character is taken even if it is too wide by itself, so the word shrinks on
            // every pass. With characters 10 wide and a maxWidth of 35, "abcdefgh" gives "abc" and
            // "def", and "gh" is left over.
            size_t cut = utf8::next(word, 0), next = cut;
            while (next < word.size() && textWidth(font, word.substr(0, next)) <= maxWidth) {
                cut = next;
                next = utf8::next(word, next);
            }
            out.push_back(word.substr(0, cut));
            any = true;
            word = word.substr(cut);
        }
        // The remainder opens the next line, so following words can still join it.
        line = word;
    }
    if (!line.empty() || !any) out.push_back(line);
}

}  // namespace

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                     TextHAlignment h, TextVAlignment v) {
    auto* l = new Label();
    l->init();
    l->setAnchorPoint(Vec2(0.5f, 0.5f));
    l->text_ = text;
    l->fontFile_ = fontFile;
    l->fontSize_ = fontSize;
    l->dimensions_ = dimensions;
    l->hAlign_ = h;
    l->vAlign_ = v;
    // The fields were set directly rather than through the setters, so the text is laid out just
    // once.
    l->layout();
    l->autorelease();
    return l;
}

Label::~Label() = default;

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setFontSize(float size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    layout();
}

void Label::setFontFile(const std::string& fontFile) {
    if (fontFile == fontFile_) return;
    fontFile_ = fontFile;
    fontPoints_ = 0;  // open the new file at the next layout
    layout();
}

void Label::setDimensions(const Size& dimensions) {
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    layout();
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    // Alignment changes neither the wrapping nor the size, so placing the glyphs again is enough.
    glyphsPlaced_ = false;
}

void Label::setTextColor(const Color4B& color) {
    // Colour is applied to the vertices in draw(), so neither layout nor placement has to be
    // redone.
    textColor_ = color;
}

void Label::layout() {
    lines_.clear();
    lineWidths_.clear();
    lineHeight_ = 0;
    // Fonts open at whole point sizes: 11.6 becomes 12, and 0.3 would round to 0 but is raised to
    // 1.
    int pt = std::max(1, static_cast<int>(std::lround(fontSize_)));
    // A label whose text changes often (a score, a clock) keeps its font: looking it up again builds paths.
    if (pt != fontPoints_) {
        fontHandle_ = Fonts::get().open(fontFile_, pt);
        fontPoints_ = pt;
    }
    auto* font = static_cast<TTF_Font*>(fontHandle_);
    float w = 0.f, h = 0.f;
    if (font && !text_.empty()) {
        lineHeight_ = TTF_FontLineSkip(font);
        size_t start = 0;
        for (;;) {
            // A trailing newline counts: "a\n" gives the line "a" and an empty one after it.
            size_t nl = text_.find('\n', start);
            std::string paragraph = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (dimensions_.width > 0.f)
                wrapParagraph(font, paragraph, dimensions_.width, lines_);
            else
                lines_.push_back(paragraph);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
        for (const std::string& line : lines_) {
            int lw = textWidth(font, line);
            lineWidths_.push_back(lw);
            w = std::max(w, static_cast<float>(lw));
        }
        h = static_cast<float>(lineHeight_ * static_cast<int>(lines_.size()));
    }
    // A dimension above zero fixes that side of the box; zero lets it follow the text. Text larger
    // than a fixed box is cut in placeGlyphs().
    if (dimensions_.width > 0.f) w = dimensions_.width;
    if (dimensions_.height > 0.f) h = dimensions_.height;
    setContentSize(Size(w, h));
    glyphsPlaced_ = false;
}

void Label::placeGlyphs(bool rasterise) {
    if (glyphsPlaced_ && rasterised_ == rasterise) return;
    // Set before the early return below, so a label with nothing to show is not worked out again
    // each frame.
    glyphsPlaced_ = true;
    rasterised_ = rasterise;
    quads_.clear();
    atlas_ = nullptr;
    auto* font = static_cast<TTF_Font*>(fontHandle_);
    const Size& cs = getContentSize();
    const int W = static_cast<int>(std::ceil(cs.width)), H = static_cast<int>(std::ceil(cs.height));
    if (!font || lines_.empty() || W <= 0 || H <= 0) return;
    atlas_ = Fonts::get().atlas(font, rasterise);
    const int ascent = TTF_FontAscent(font);
    const int textH = lineHeight_ * static_cast<int>(lines_.size());
    int top = 0;
    // Text taller than the box gets a negative top: with H 40 and textH 60 it starts at -10 when
    // centred and at -20 when aligned to the bottom. The clipping below cuts the overhang.
    if (vAlign_ == TextVAlignment::CENTER) top = (H - textH) / 2;
    if (vAlign_ == TextVAlignment::BOTTOM) top = H - textH;
    for (size_t li = 0; li < lines_.size(); ++li) {
        const std::string& line = lines_[li];
        // Skipped without shifting later lines, since y0 comes from the line's index.
        if (line.empty()) continue;
        int left = 0;
        if (hAlign_ == TextHAlignment::CENTER) left = (W - lineWidths_[li]) / 2;
        if (hAlign_ == TextHAlignment::RIGHT) left = W - lineWidths_[li];
        const int y0 = top + static_cast<int>(li) * lineHeight_;
        // SDL_ttf's own line: pens advance by whole pixels, and the line's image starts at the
        // leftmost ink when that lies left of the first pen.
        const size_t first = quads_.size();
        int pen = 0, minInk = 0;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = utf8::decode(line, i);
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
            if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) continue;
            minInk = std::min(minInk, pen + minx);
            if (maxx > minx && maxy > miny) {
                GlyphQuad q;
                q.codepoint = cp;
                // One pixel of margin takes in the antialiased edge.
                q.boxX = minx - 1;
                // maxy counts up from the baseline, rows count down from the line's top. With
                // ascent 15, maxy 11 and miny -3 the box starts at row 3 and is 16 high: 14 rows
                // of ink and the margin.
                q.boxY = ascent - maxy - 1;
                q.boxW = maxx - minx + 2;
                q.boxH = maxy - miny + 2;
                q.x = pen + q.boxX;
                q.y = y0 + q.boxY;
                quads_.push_back(q);
            }
            pen += advance;
        }
        // minInk is known only at the end of the line, so the quads are shifted afterwards. With
        // left 10 and minInk -2 they move by 12, which puts the leftmost ink exactly at 10.
        for (size_t k = first; k < quads_.size(); ++k) quads_[k].x += left - minInk;
    }
    // What lies outside the box is cut, as the box's own texture once cut it.
    size_t kept = 0;
    // The clip edges are relative to the quad's own box: with W 100, a quad 10 wide at x 95 keeps
    // columns 0 to 5. Survivors are packed in place, which works because kept never overtakes the
    // quad being read.
    for (GlyphQuad& q : quads_) {
        q.clipX0 = std::max(0, -q.x);
        q.clipY0 = std::max(0, -q.y);
        q.clipX1 = std::min(q.boxW, W - q.x);
        q.clipY1 = std::min(q.boxH, H - q.y);
        if (q.clipX1 > q.clipX0 && q.clipY1 > q.clipY0) quads_[kept++] = q;
    }
    quads_.resize(kept);
    // Done after clipping, so glyphs that are cut entirely are not rasterised. The full box is
    // passed, not the clipped one, because other labels share the slot.
    if (rasterise)
        for (GlyphQuad& q : quads_) atlas_->slot(q.codepoint, q.boxX, q.boxY, q.boxW, q.boxH, q.slot);
    vertices_.reserve(quads_.size() * 4);
}

void Label::updateContent() {
    // Does outside a visit what visit() does for a renderer that builds vertices, so the texture
    // is ready without drawing.
    placeGlyphs(true);
    if (atlas_) atlas_->commit();
}

Texture* Label::getTexture() const {
    return atlas_ && !quads_.empty() ? atlas_->texture() : nullptr;
}

void Label::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    // A hidden label puts off its placement until it is visible again.
    if (!isVisible()) return;
    if (renderer) {
        placeGlyphs(renderer->buildsVertices());
        if (atlas_) atlas_->commit();
    }
    Node::visit(renderer, parentTransform);
}

void Label::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || !atlas_ || quads_.empty()) return;
    Texture* texture = atlas_->texture();
    ShaderProgram* program = ShaderProgram::getDefault();
    const auto count = static_cast<uint32_t>(quads_.size());
    const uint32_t perBatch = kMaxBatchVertices / 4;
    // A renderer that builds no vertices gets the same batches and counts with null data;
    // placement and clipping do not depend on rasterising, so the numbers agree.
    if (!renderer->buildsVertices()) {
        for (uint32_t done = 0; done < count; done += perBatch) {
            uint32_t n = std::min(perBatch, count - done);
            renderer->drawTriangles(texture, program, kBlendAlpha, nullptr, n * 4, nullptr, n * 6);
        }
        return;
    }
    const Color3B& c = getDisplayedColor();
    // Each product is divided by 255, so 255 leaves the other factor unchanged and 128 with 128
    // gives 64.
    const auto r = static_cast<uint8_t>(textColor_.r * c.r / 255), g = static_cast<uint8_t>(textColor_.g * c.g / 255),
               b = static_cast<uint8_t>(textColor_.b * c.b / 255),
               a = static_cast<uint8_t>(textColor_.a * getDisplayedOpacity() / 255);
    // Quads were placed from the top of a box of this rounded-up height, while node space runs
    // upward. Flipping with the unrounded height would shift the text by a fraction of a pixel.
    const float H = std::ceil(getContentSize().height);
    // Read at each draw, because the atlas may have grown since the glyphs were placed. Slots are
    // kept in texels, so they stay right while the normalised coordinates change.
    const float tw = static_cast<float>(texture->getPixelsWide()), th = static_cast<float>(texture->getPixelsHigh());
    vertices_.clear();
    auto emit = [&](float x, float y, float u, float v) {
        Vec2 w = transform.apply(Vec2(x, H - y));
        Vertex out;
        out.x = w.x;
        out.y = w.y;
        out.r = r;
        out.g = g;
        out.b = b;
        out.a = a;
        out.u = u / tw;
        out.v = v / th;
        vertices_.push_back(out);
    };
    for (const GlyphQuad& q : quads_) {
        // Position and texels take the same clip offsets, so a glyph at the border is cut rather
        // than squeezed.
        const float x0 = static_cast<float>(q.x + q.clipX0), x1 = static_cast<float>(q.x + q.clipX1);
        const float y0 = static_cast<float>(q.y + q.clipY0), y1 = static_cast<float>(q.y + q.clipY1);
        const float u0 = static_cast<float>(q.slot.x + q.clipX0), u1 = static_cast<float>(q.slot.x + q.clipX1);
        const float v0 = static_cast<float>(q.slot.y + q.clipY0), v1 = static_cast<float>(q.slot.y + q.clipY1);
        // Bottom left, bottom right, top right, top left, as a sprite's quad.
        emit(x0, y1, u0, v1);
        emit(x1, y1, u1, v1);
        emit(x1, y0, u1, v0);
        emit(x0, y0, u0, v0);
    }
    for (uint32_t done = 0; done < count; done += perBatch) {
        uint32_t n = std::min(perBatch, count - done);
        // The vertex pointer moves on by whole batches, so each batch counts from vertex 0 and the
        // same index table serves them all.
        renderer->drawTriangles(texture, program, kBlendAlpha, vertices_.data() + done * 4, n * 4, quadIndices(),
                                n * 6);
    }
}

}  // namespace engine
