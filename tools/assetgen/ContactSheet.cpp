/*
 * Draws the sprite frames and loose images of an asset folder onto one large PNG. A sorted
 * recursive listing finds the .plist and .png files; each plist becomes entries that point at its
 * decoded texture, and PNGs that no plist names as a texture count as loose. Frames fill a grid of
 * small cells, loose images a grid of large cells below. The entries share the texture surfaces,
 * which must therefore outlive the frame drawing. The PNG is written last, so an early failure
 * leaves no new file.
 */
#include "ContactSheet.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <pugixml.hpp>
#include <vector>

#include "Image.h"
#include "Output.h"

namespace assetgen {

namespace {

// rect is the trimmed area inside the sheet, and sourceW and sourceH are the frame's size before
// trimming. The offsets move the trimmed part's centre away from the full frame's centre, with
// positive offsetY pointing up.
struct Entry {
    std::string name;
    cairo_surface_t* sheet = nullptr;  // borrowed
    Box rect;
    int sourceW = 0, sourceH = 0, offsetX = 0, offsetY = 0;
};

// Appends matching files below dir/rel, with paths relative to dir, and descends into subfolders.
// A folder that can't be opened adds nothing and raises no error.
void listFiles(const std::string& dir, const std::string& rel, const std::string& ext, std::vector<std::string>& out) {
    DIR* d = opendir((dir + "/" + rel).c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    // readdir promises no order, so sorting keeps the result the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string r = rel.empty() ? n : rel + "/" + n;
        struct stat st;
        if (stat((dir + "/" + r).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            listFiles(dir, r, ext, out);
        else if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
            out.push_back(r);
    }
}

// "{12,-3}" gives a = 12 and b = -3. On failure a may already be overwritten, so callers must drop
// both.
bool parsePair(const std::string& s, int& a, int& b) {
    return std::sscanf(s.c_str(), "{%d,%d}", &a, &b) == 2;
}

bool parseRect(const std::string& s, Box& r) {
    return std::sscanf(s.c_str(), "{{%d,%d},{%d,%d}}", &r.x, &r.y, &r.w, &r.h) == 4;
}

// A plist dict stores a key and its value as neighbouring siblings, so the value is the node right
// after the key. A missing key gives an empty string, which parsePair and parseRect reject.
std::string valueAfter(const pugi::xml_node& dict, const char* key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.text().get()) == key) return k.next_sibling().text().get();
    }
    return "";
}

// Gives an empty node when the key is absent. pugixml lets lookups on an empty node yield further
// empty nodes, so calls can be chained without checks in between.
pugi::xml_node dictAfter(const pugi::xml_node& dict, const char* key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.text().get()) == key) return k.next_sibling();
    }
    return pugi::xml_node();
}

void drawLabel(cairo_t* cr, const std::string& name, double x, double y, double w) {
    const size_t slash = name.rfind('/');
    const std::string a = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string b = slash == std::string::npos ? name : name.substr(slash + 1);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.88);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    cairo_save(cr);
    // The clip runs from 12 above the first baseline to 16 below it, which holds both text lines
    // and cuts long names before the next cell.
    cairo_rectangle(cr, x, y - 12, w, 28);
    cairo_clip(cr);
    cairo_move_to(cr, x + 2, y);
    cairo_show_text(cr, a.c_str());
    cairo_move_to(cr, x + 2, y + 12);
    cairo_show_text(cr, b.c_str());
    cairo_restore(cr);
}

// "frame_2" before "frame_10".
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            // Digit runs compare as numbers: "frame_2" and "frame_10" match up to the underscore,
            // then 2 < 10 decides. Equal values with different padding, such as 01 and 1, move on
            // together.
            const long na = std::stol(a.substr(i, ie - i)), nb = std::stol(b.substr(j, je - j));
            if (na != nb) return na < nb;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

}  // namespace

bool writeContactSheet(const std::string& assetDir, const std::string& pngPath, std::string& error) {
    std::vector<std::string> plists, pngs;
    listFiles(assetDir, "", ".plist", plists);
    listFiles(assetDir, "", ".png", pngs);
    std::vector<cairo_surface_t*> sheets;
    std::vector<Entry> entries;
    std::vector<std::string> loose;
    std::vector<std::string> sheetPngs;
    for (const std::string& plist : plists) {
        pugi::xml_document doc;
        if (!doc.load_file((assetDir + "/" + plist).c_str())) {
            error = plist + ": not a readable plist";
            return false;
        }
        const pugi::xml_node root = doc.child("plist").child("dict");
        // The texture path is taken relative to assetDir, not to the plist's own folder. It must
        // be spelled as listFiles spells it, or the texture shows up again among the loose images.
        const std::string tex = valueAfter(dictAfter(root, "metadata"), "textureFileName");
        Rgba img;
        if (!decodePng(assetDir + "/" + tex, img, error)) return false;
        sheetPngs.push_back(tex);
        cairo_surface_t* s = surfaceFromRgba(img);
        sheets.push_back(s);
        const pugi::xml_node frames = dictAfter(root, "frames");
        for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
            const pugi::xml_node f = k.next_sibling("dict");
            Entry e;
            e.name = k.text().get();
            e.sheet = s;
            if (!parseRect(valueAfter(f, "textureRect"), e.rect) ||
                !parsePair(valueAfter(f, "spriteSourceSize"), e.sourceW, e.sourceH) ||
                !parsePair(valueAfter(f, "spriteOffset"), e.offsetX, e.offsetY)) {
                error = plist + ": frame " + e.name + " is malformed";
                return false;
            }
            entries.push_back(e);
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return naturalLess(a.name, b.name); });
    for (const std::string& p : pngs) {
        if (std::find(sheetPngs.begin(), sheetPngs.end(), p) == sheetPngs.end()) loose.push_back(p);
    }
    std::sort(loose.begin(), loose.end(), naturalLess);

    const int cols = 24, cell = 170, big = 300;
    // Rounds up: 25 entries give (25 + 23) / 24 = 2 rows. The large grid gets 24 * 170 / 300 = 13
    // columns.
    const int frameRows = (static_cast<int>(entries.size()) + cols - 1) / cols;
    const int bigCols = cols * cell / big;
    const int looseRows = (static_cast<int>(loose.size()) + bigCols - 1) / bigCols;
    Canvas canvas(cols * cell, frameRows * cell + looseRows * (big + 40) + 20);
    cairo_t* cr = canvas.cr();
    cairo_set_source_rgb(cr, 0.16, 0.18, 0.22);
    cairo_paint(cr);
    auto drawCellBack = [&](double x, double y, double w, double h) {
        for (int j = 0; j * 10 < h; ++j) {
            for (int i = 0; i * 10 < w; ++i) {
                const double v = ((i + j) % 2) ? 0.30 : 0.36;
                cairo_set_source_rgb(cr, v, v * 1.04, v * 1.1);
                cairo_rectangle(cr, x + i * 10, y + j * 10, std::min(10.0, w - i * 10), std::min(10.0, h - j * 10));
                cairo_fill(cr);
            }
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const double x = static_cast<double>(i % cols) * cell, y = static_cast<double>(i / cols) * cell;
        const double box = cell - 10, boxH = cell - 40;
        drawCellBack(x + 5, y + 5, box, boxH);
        // Fits the full frame into 160 by 130, enlarging at most twice. A 100 by 50 source gets
        // min(1.6, 2.6, 2) = 1.6.
        const double k = std::min({box / e.sourceW, boxH / e.sourceH, 2.0});
        const double ox = x + 5 + (box - e.sourceW * k) / 2, oy = y + 5 + (boxH - e.sourceH * k) / 2;
        // Puts the trimmed part back where it sat in the full frame: source width 100, offset 5
        // and rect width 60 give 50 + 5 - 30 = 25. The next line subtracts offsetY because cairo's
        // y grows downwards.
        const double tx = e.sourceW / 2.0 + e.offsetX - e.rect.w / 2.0;
        const double ty = e.sourceH / 2.0 - e.offsetY - e.rect.h / 2.0;
        cairo_save(cr);
        cairo_translate(cr, ox, oy);
        cairo_scale(cr, k, k);
        cairo_rectangle(cr, tx, ty, e.rect.w, e.rect.h);
        // Without this clip the neighbouring frames on the sheet would be painted too.
        cairo_clip(cr);
        cairo_set_source_surface(cr, e.sheet, tx - e.rect.x, ty - e.rect.y);
        cairo_paint(cr);
        cairo_restore(cr);
        drawLabel(cr, e.name, x + 3, y + cell - 22, cell - 6);
    }
    const double looseTop = frameRows * cell + 20;
    for (size_t i = 0; i < loose.size(); ++i) {
        Rgba img;
        if (!decodePng(assetDir + "/" + loose[i], img, error)) return false;
        cairo_surface_t* s = surfaceFromRgba(img);
        const double x = static_cast<double>(i % bigCols) * big,
                     y = looseTop + static_cast<double>(i / bigCols) * (big + 40);
        drawCellBack(x + 5, y + 5, big - 10, big - 10);
        const double k = std::min((big - 10.0) / img.width, (big - 10.0) / img.height);
        cairo_save(cr);
        cairo_translate(cr, x + 5 + (big - 10 - img.width * k) / 2, y + 5 + (big - 10 - img.height * k) / 2);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
        drawLabel(cr, loose[i], x + 3, y + big + 8, big - 6);
    }
    for (cairo_surface_t* s : sheets) cairo_surface_destroy(s);
    const std::string dir = pngPath.find('/') == std::string::npos ? "." : pngPath.substr(0, pngPath.rfind('/'));
    makeDirs(dir);
    Output out(dir);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is used as the
    // file name.
    out.writePng(pngPath.substr(pngPath.rfind('/') + 1), canvas.toRgba());
    return true;
}

}  // namespace assetgen
