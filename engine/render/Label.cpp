#include "engine/render/Label.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"

#ifndef BRONTEL_FONT_DIRS
#define BRONTEL_FONT_DIRS "/usr/share/fonts/truetype/dejavu"
#endif

namespace engine {

namespace {

const char* const kDefaultFont = "DejaVuSans.ttf";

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
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ready_) return nullptr;
        std::string path = resolve(fontFile);
        if (path.empty()) {
            complain(fontFile, "font '" + (fontFile.empty() ? std::string(kDefaultFont) : fontFile) + "' not found");
            return nullptr;
        }
        auto key = std::make_pair(path, pointSize);
        auto it = open_.find(key);
        if (it != open_.end()) return it->second;
        TTF_Font* f = TTF_OpenFont(path.c_str(), pointSize);
        if (!f) complain(path, "font '" + path + "' cannot be opened: " + TTF_GetError());
        open_[key] = f;  // a failure is remembered too, so it is reported once
        return f;
    }

    ~Fonts() {
        for (auto& entry : open_)
            if (entry.second) TTF_CloseFont(entry.second);
        if (ready_) TTF_Quit();
    }

private:
    Fonts() {
        ready_ = TTF_Init() == 0;
        if (!ready_) std::fprintf(stderr, "brontel: text disabled: %s\n", TTF_GetError());
    }

    void complain(const std::string& key, const std::string& message) {
        if (reported_.insert(key).second) std::fprintf(stderr, "brontel: %s\n", message.c_str());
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
            for (const std::string& candidate : {name, "fonts/" + name}) {
                std::string p = fu.fullPathForFilename(candidate);
                if (isRegularFile(p)) {
                    found = p;
                    break;
                }
            }
            std::string base = name.substr(name.find_last_of('/') + 1);
            std::string dirs = BRONTEL_FONT_DIRS;
            size_t start = 0;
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
        resolved_[fontFile] = found;
        return found;
    }

    std::mutex mutex_;
    bool ready_ = false;
    std::map<std::pair<std::string, int>, TTF_Font*> open_;
    std::map<std::string, std::string> resolved_;
    std::set<std::string> reported_;
};

int textWidth(TTF_Font* font, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

size_t utf8Next(const std::string& s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// Greedy word wrap; a word wider than the line is broken between characters.
void wrapParagraph(TTF_Font* font, const std::string& paragraph, float maxWidth, std::vector<std::string>& out) {
    std::string line;
    size_t i = 0;
    bool any = false;
    while (i <= paragraph.size()) {
        size_t space = paragraph.find(' ', i);
        std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
        i = space == std::string::npos ? paragraph.size() + 1 : space + 1;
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
            size_t cut = utf8Next(word, 0), next = cut;
            while (next < word.size() && textWidth(font, word.substr(0, next)) <= maxWidth) {
                cut = next;
                next = utf8Next(word, next);
            }
            out.push_back(word.substr(0, cut));
            any = true;
            word = word.substr(cut);
        }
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
    dirty_ = true;
}

void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
}

void Label::layout() {
    lines_.clear();
    lineWidths_.clear();
    lineHeight_ = 0;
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
    if (dimensions_.width > 0.f) w = dimensions_.width;
    if (dimensions_.height > 0.f) h = dimensions_.height;
    setContentSize(Size(w, h));
    dirty_ = true;
}

void Label::updateContent() {
    if (!dirty_) return;
    dirty_ = false;
    auto* font = static_cast<TTF_Font*>(fontHandle_);
    const Size& cs = getContentSize();
    int W = static_cast<int>(std::ceil(cs.width)), H = static_cast<int>(std::ceil(cs.height));
    if (!font || lines_.empty() || W <= 0 || H <= 0) {
        hasTexture_ = false;
        return;
    }
    // White texels carry the coverage; the colour comes in through the vertices.
    std::vector<uint8_t> px(static_cast<size_t>(W) * H * 4, 255);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 0;
    int textH = lineHeight_ * static_cast<int>(lines_.size());
    int top = 0;
    if (vAlign_ == TextVAlignment::CENTER) top = (H - textH) / 2;
    if (vAlign_ == TextVAlignment::BOTTOM) top = H - textH;
    SDL_Color white{255, 255, 255, 255};
    for (size_t li = 0; li < lines_.size(); ++li) {
        if (lines_[li].empty()) continue;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, lines_[li].c_str(), white);
        if (!s) continue;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        if (!argb) continue;
        int left = 0;
        if (hAlign_ == TextHAlignment::CENTER) left = (W - lineWidths_[li]) / 2;
        if (hAlign_ == TextHAlignment::RIGHT) left = W - lineWidths_[li];
        int y0 = top + static_cast<int>(li) * lineHeight_;
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            int ty = y0 + y;
            if (ty < 0 || ty >= H) continue;
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<size_t>(y) * argb->pitch);
            for (int x = 0; x < argb->w; ++x) {
                int tx = left + x;
                if (tx < 0 || tx >= W) continue;
                uint8_t a = static_cast<uint8_t>(row[x] >> 24);
                uint8_t& dst = px[(static_cast<size_t>(ty) * W + tx) * 4 + 3];
                dst = std::max(dst, a);
            }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
    }
    if (sprite_ && sprite_->getTexture() && sprite_->getTexture()->getPixelsWide() == W &&
        sprite_->getTexture()->getPixelsHigh() == H) {
        sprite_->getTexture()->updatePixels(std::move(px));
    } else {
        Texture* t = Texture::create(W, H, std::move(px));
        if (!sprite_)
            sprite_ = Sprite::createWithTexture(t);
        else
            sprite_->setTexture(t);
    }
    hasTexture_ = true;
}

void Label::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (renderer) updateContent();
    Node::visit(renderer, parentTransform);
}

void Label::draw(Renderer* renderer, const AffineTransform& transform) {
    if (!renderer || !hasTexture_ || !sprite_) return;
    const Color3B& c = getDisplayedColor();
    sprite_->setColor(Color3B(static_cast<uint8_t>(textColor_.r * c.r / 255),
                              static_cast<uint8_t>(textColor_.g * c.g / 255),
                              static_cast<uint8_t>(textColor_.b * c.b / 255)));
    sprite_->setOpacity(static_cast<uint8_t>(textColor_.a * getDisplayedOpacity() / 255));
    sprite_->draw(renderer, transform);
}

}  // namespace engine
