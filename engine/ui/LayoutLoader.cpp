/*
 * Turns a JSON layout into a tree of nodes. load maps the name to a file and reads it;
 * loadFromString parses the text, checks its overall form and hands the root object to a Builder.
 * The Builder creates each node, applies its properties in a fixed order and recurses into its
 * children, keeping path_ on the widget at hand so that messages can name it. A fault in the file
 * is thrown as a LayoutFault and ends the load with null, while unknown properties and pictures
 * that are not found only add warnings.
 */
#include "engine/ui/LayoutLoader.h"

#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/JsonDepth.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PictureLoader.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"

namespace engine::ui {

namespace {

using json = nlohmann::json;

// A fault in the file: where, and what.
struct LayoutFault {
    // The widget's place in the tree, taken from Builder::path_ when the fault is thrown, such as
    // "panel/ok".
    std::string path;
    std::string message;
};

// A picture reference as read from the file; the type tells PictureLoader whether the name is a
// frame (PLIST) or a file (LOCAL).
struct Picture {
    std::string name;
    Widget::TextureResType type = Widget::TextureResType::LOCAL;
};

// These sets only decide which keys checkKeys warns about. A property read by one of the apply
// methods but absent here would still take effect, yet be reported as ignored, so a new property
// has to be added in both places.
const std::set<std::string> kCommonKeys = {"type",    "name",    "tag",         "position", "positionPercent",
                                           "anchor",  "size",    "sizePercent", "scale",    "rotation",
                                           "visible", "opacity", "color",       "zOrder",   "children"};
const std::set<std::string> kWidgetKeys = {"touchEnabled", "swallowTouches", "enabled", "callbackName"};
const std::set<std::string> kLayoutKeys = {
    "backgroundColorType", "backgroundColor", "backgroundStartColor", "backgroundEndColor", "backgroundOpacity",
    "backgroundImage",     "clipping"};
const std::set<std::string> kButtonKeys = {"normal",     "pressed",   "disabled",    "titleText", "titleFontSize",
                                           "titleColor", "titleFont", "zoomOnPress", "zoomScale"};
const std::set<std::string> kTextKeys = {"text", "font", "fontSize", "textColor", "hAlign", "vAlign"};
const std::set<std::string> kTextFieldKeys = {"placeholder", "placeholderColor", "maxLength", "password"};
const std::set<std::string> kPictureKeys = {"image"};
const std::set<std::string> kImageViewKeys = {"scaleToSize"};
const std::set<std::string> kSpriteKeys = {"flipX", "flipY"};
const std::set<std::string> kScrollKeys = {"direction", "innerSize", "bounce"};

// Builds one tree. It holds a reference to the caller's report, which therefore has to outlive it,
// and path_ is working state that changes as build goes down and comes back up.
class Builder {
public:
    Builder(std::string file, LayoutLoader::Report& report) : file_(std::move(file)), report_(report) {}

    Node* build(const json& j, const Size& parentSize, const std::string& parentPath, size_t index);

private:
    // Leaves the whole recursion at once; loadFromString catches the fault. Being noreturn, it
    // lets the readers below carry on after a check as if the value were valid.
    [[noreturn]] void fail(const std::string& message) const { throw LayoutFault{path_, message}; }
    void warn(const std::string& message) {
        std::string line = "layout: " + file_ + ": " + path_ + ": " + message;
        Log::warning("%s", line.c_str());
        report_.warnings.push_back(std::move(line));
    }

    // The pointer leads into the parsed document and is valid only as long as that is. A key whose
    // value is JSON null is found, not missing, so the type checks then refuse it.
    const json* find(const json& j, const char* key) const {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    // Whole numbers pass as well: 24 and 24.5 are both accepted.
    float number(const json& v, const char* key) const {
        if (!v.is_number()) fail(std::string("\"") + key + "\" must be a number");
        return v.get<float>();
    }
    // A number written with a decimal point is refused even when it is whole, because the parser
    // stores 3.0 as a floating-point value.
    int integer(const json& v, const char* key) const {
        if (!v.is_number_integer()) fail(std::string("\"") + key + "\" must be an integer");
        return v.get<int>();
    }
    bool boolean(const json& v, const char* key) const {
        if (!v.is_boolean()) fail(std::string("\"") + key + "\" must be true or false");
        return v.get<bool>();
    }
    std::string string(const json& v, const char* key) const {
        if (!v.is_string()) fail(std::string("\"") + key + "\" must be a string");
        return v.get<std::string>();
    }
    // The length is tested before the elements, so v[0] and v[1] are read only when they exist.
    Vec2 pair(const json& v, const char* key) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            fail(std::string("\"") + key + "\" must be an array of 2 numbers");
        return Vec2(v[0].get<float>(), v[1].get<float>());
    }
    // The range is checked on the wide value, before narrowing; otherwise 256 would turn into 0
    // and -1 into 255.
    uint8_t byte(const json& v, const char* key) const {
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255)
            fail(std::string("\"") + key + "\" must be an integer from 0 to 255");
        return static_cast<uint8_t>(v.get<int>());
    }
    // Takes three channels, or four where alpha is allowed. Without the fourth the colour is
    // opaque: [255, 0, 0] becomes (255, 0, 0, 255). The channels are looked at only once the
    // length is right, and they have the same limits as in byte.
    Color4B color(const json& v, const char* key, bool alphaAllowed) const {
        bool sizeOk = v.is_array() && (v.size() == 3 || (alphaAllowed && v.size() == 4));
        bool valuesOk = sizeOk;
        if (sizeOk)
            for (const json& c : v)
                if (!c.is_number_integer() || c.get<long long>() < 0 || c.get<long long>() > 255) valuesOk = false;
        if (!valuesOk)
            fail(std::string("\"") + key + "\" must be " + (alphaAllowed ? "[r, g, b] or [r, g, b, a]" : "[r, g, b]") +
                 " with integers from 0 to 255");
        return Color4B(v[0].get<uint8_t>(), v[1].get<uint8_t>(), v[2].get<uint8_t>(),
                       v.size() == 4 ? v[3].get<uint8_t>() : 255);
    }
    Color3B color3(const json& v, const char* key) const {
        Color4B c = color(v, key, false);
        return Color3B(c.r, c.g, c.b);
    }
    // The comparison is true when both keys are present or both are missing, and the size check
    // refuses extra keys. {"frame": "ok.png"} gives the name "ok.png" with type PLIST; the same
    // name under "file" gives LOCAL.
    Picture picture(const json& v, const char* key) const {
        const std::string shape = std::string("\"") + key + "\" must be an object with one of \"frame\" or \"file\"";
        if (!v.is_object()) fail(shape);
        const json* frame = find(v, "frame");
        const json* file = find(v, "file");
        if ((frame != nullptr) == (file != nullptr) || v.size() != 1) fail(shape);
        const json& name = frame ? *frame : *file;
        if (!name.is_string() || name.get<std::string>().empty())
            fail(std::string("\"") + key + "\": the picture name must be a non-empty string");
        return Picture{name.get<std::string>(), frame ? Widget::TextureResType::PLIST : Widget::TextureResType::LOCAL};
    }
    // Maps a string to an enum value by exact, case-sensitive comparison. A value that is not a
    // string or matches no option ends in a fault that lists the allowed names, for example
    // "left", "center", "right".
    template <typename E>
    E choice(const json& v, const char* key, std::initializer_list<std::pair<const char*, E>> options) const {
        std::string list;
        if (v.is_string())
            for (const auto& [name, value] : options)
                if (v.get<std::string>() == name) return value;
        for (const auto& [name, value] : options) {
            (void)value;
            list += std::string(list.empty() ? "" : ", ") + "\"" + name + "\"";
        }
        fail(std::string("\"") + key + "\" must be one of " + list);
    }
    // Only a warning: the widget stays in the tree without that picture, and loading goes on.
    void missingPicture(const Picture& p) {
        warn("picture \"" + p.name + "\" (" + (p.type == Widget::TextureResType::PLIST ? "frame" : "file") +
             ") is not loaded yet");
    }

    Node* create(const std::string& type);
    void checkKeys(const json& j, const std::string& type);
    void applyContent(Node* node, const json& j);
    void applyCommon(Node* node, const json& j, const Size& parentSize);
    void applyContainer(Node* node, const json& j);
    void applyTitle(Button* button, const json& j);

    std::string file_;
    LayoutLoader::Report& report_;
    std::string path_;
};

// "Panel" is a second name for Layout. Null means an unknown type, which build turns into a fault.
Node* Builder::create(const std::string& type) {
    if (type == "Node") return Node::create();
    if (type == "Layout" || type == "Panel") return Layout::create();
    if (type == "Button") return Button::create();
    if (type == "Text") return Text::create();
    if (type == "TextField") return TextField::create();
    if (type == "ImageView") return ImageView::create();
    if (type == "Sprite") return Sprite::create();
    if (type == "ScrollView") return ScrollView::create();
    return nullptr;
}

// Gathers the key sets that apply to the type and warns about each key found in none of them. A
// ScrollView takes the Layout keys besides its own, and a TextField takes the Text keys. "text" on
// a Button, for example, gets a warning, because its title is set with "titleText".
void Builder::checkKeys(const json& j, const std::string& type) {
    std::vector<const std::set<std::string>*> sets = {&kCommonKeys};
    if (type != "Node" && type != "Sprite") sets.push_back(&kWidgetKeys);
    if (type == "Layout" || type == "Panel" || type == "ScrollView") sets.push_back(&kLayoutKeys);
    if (type == "ScrollView") sets.push_back(&kScrollKeys);
    if (type == "Button") sets.push_back(&kButtonKeys);
    if (type == "Text" || type == "TextField") sets.push_back(&kTextKeys);
    if (type == "TextField") sets.push_back(&kTextFieldKeys);
    if (type == "ImageView" || type == "Sprite") sets.push_back(&kPictureKeys);
    if (type == "ImageView") sets.push_back(&kImageViewKeys);
    if (type == "Sprite") sets.push_back(&kSpriteKeys);
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const auto* s : sets) known = known || s->count(it.key()) != 0;
        if (!known) warn("unknown property \"" + it.key() + "\" for a " + type + " (ignored)");
    }
}

// Builds one widget and everything below it. The path is refined as more becomes known, so that
// even an early fault can be located: the third child of "panel" starts as "panel/[2]", then
// becomes "panel/ok" if it is named "ok", or "panel/Button[2]" if it is a Button without a name.
Node* Builder::build(const json& j, const Size& parentSize, const std::string& parentPath, size_t index) {
    const std::string prefix = parentPath.empty() ? "" : parentPath + "/";
    path_ = prefix + "[" + std::to_string(index) + "]";
    if (!j.is_object()) fail("a widget must be a JSON object");
    std::string name;
    if (const json* n = find(j, "name")) name = string(*n, "name");
    if (!name.empty()) path_ = prefix + name;
    const json* typeValue = find(j, "type");
    if (!typeValue) fail("the widget has no \"type\"");
    const std::string type = string(*typeValue, "type");
    path_ = prefix + (name.empty() ? type + "[" + std::to_string(index) + "]" : name);

    Node* node = create(type);
    if (!node) fail("unknown widget type \"" + type + "\"");
    node->setName(name);
    checkKeys(j, type);

    // The order matters. Pictures come first, because loading one may resize the widget and an
    // explicit size has to win. Container settings follow, and children come last, since their
    // percentages need this node's final size.
    applyContent(node, j);
    applyCommon(node, j, parentSize);
    applyContainer(node, j);

    if (const json* children = find(j, "children")) {
        if (!children->is_array()) fail("\"children\" must be an array");
        // Building the children overwrites path_, so it is kept here and put back after the loop;
        // messages about the title would otherwise name the last child.
        const std::string myPath = path_;
        auto* scroll = dynamic_cast<ScrollView*>(node);
        // Children of a scroll view are measured against its inner container, whose size
        // applyContainer has already set from "innerSize".
        Size inside = scroll ? scroll->getInnerContainerSize() : node->getContentSize();
        for (size_t i = 0; i < children->size(); ++i) {
            Node* child = build((*children)[i], inside, myPath, i);
            // The child's own build has already applied its "zOrder", so that value is handed on
            // here.
            node->addChild(child, child->getLocalZOrder());
        }
        path_ = myPath;
    }
    // Has to follow the children: the file may define its own "tf" child, and the title setters
    // would create another one if they ran first.
    if (auto* button = dynamic_cast<Button*>(node)) applyTitle(button, j);
    return node;
}

// Applies the properties that belong to one kind of node; the casts choose the block. A missing
// key leaves the widget's default as it is.
void Builder::applyContent(Node* node, const json& j) {
    if (auto* button = dynamic_cast<Button*>(node)) {
        const char* keys[3] = {"normal", "pressed", "disabled"};
        for (int i = 0; i < 3; ++i) {
            const json* v = find(j, keys[i]);
            if (!v) continue;
            Picture p = picture(*v, keys[i]);
            // picture has already refused an empty name, so false here can only mean that the
            // picture was not found, not that the face was cleared.
            bool ok = i == 0   ? button->loadTextureNormal(p.name, p.type)
                      : i == 1 ? button->loadTexturePressed(p.name, p.type)
                               : button->loadTextureDisabled(p.name, p.type);
            if (!ok) missingPicture(p);
        }
        if (const json* v = find(j, "zoomOnPress")) button->setZoomOnPress(boolean(*v, "zoomOnPress"));
        if (const json* v = find(j, "zoomScale")) button->setZoomScale(number(*v, "zoomScale"));
    }
    // The two alignment readers are shared by the Text and TextField blocks, which take the same
    // words.
    const auto hAlign = [this](const json& v) {
        return choice<TextHAlignment>(
            v, "hAlign",
            {{"left", TextHAlignment::LEFT}, {"center", TextHAlignment::CENTER}, {"right", TextHAlignment::RIGHT}});
    };
    const auto vAlign = [this](const json& v) {
        return choice<TextVAlignment>(
            v, "vAlign",
            {{"top", TextVAlignment::TOP}, {"center", TextVAlignment::CENTER}, {"bottom", TextVAlignment::BOTTOM}});
    };
    if (auto* text = dynamic_cast<Text*>(node)) {
        if (const json* v = find(j, "font")) text->setFontName(string(*v, "font"));
        if (const json* v = find(j, "fontSize")) text->setFontSize(number(*v, "fontSize"));
        if (const json* v = find(j, "textColor")) text->setTextColor(color(*v, "textColor", true));
        if (const json* v = find(j, "hAlign")) text->setTextHorizontalAlignment(hAlign(*v));
        if (const json* v = find(j, "vAlign")) text->setTextVerticalAlignment(vAlign(*v));
        if (const json* v = find(j, "text")) text->setString(string(*v, "text"));
    }
    if (auto* field = dynamic_cast<TextField*>(node)) {
        if (const json* v = find(j, "font")) field->setFontName(string(*v, "font"));
        if (const json* v = find(j, "fontSize")) field->setFontSize(number(*v, "fontSize"));
        if (const json* v = find(j, "textColor")) field->setTextColor(color(*v, "textColor", true));
        if (const json* v = find(j, "placeholderColor"))
            field->setPlaceHolderColor(color(*v, "placeholderColor", true));
        if (const json* v = find(j, "hAlign")) field->setTextHorizontalAlignment(hAlign(*v));
        if (const json* v = find(j, "vAlign")) field->setTextVerticalAlignment(vAlign(*v));
        if (const json* v = find(j, "maxLength")) {
            int n = integer(*v, "maxLength");
            if (n < 0) fail("\"maxLength\" must not be negative");
            field->setMaxLength(n);
        }
        if (const json* v = find(j, "password")) field->setPasswordEnabled(boolean(*v, "password"));
        if (const json* v = find(j, "placeholder")) field->setPlaceHolder(string(*v, "placeholder"));
        if (const json* v = find(j, "text")) field->setString(string(*v, "text"));
    }
    if (auto* image = dynamic_cast<ImageView*>(node)) {
        if (const json* v = find(j, "scaleToSize")) image->setScaleToSize(boolean(*v, "scaleToSize"));
        if (const json* v = find(j, "image")) {
            Picture p = picture(*v, "image");
            if (!image->loadTexture(p.name, p.type)) missingPicture(p);
        }
    }
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        if (const json* v = find(j, "image")) {
            Picture p = picture(*v, "image");
            // A Sprite has no loading method that reports failure as the widgets do, so the frame
            // is looked up here. If it is not found the sprite stays without one.
            if (SpriteFrame* frame = PictureLoader::find(p.name, p.type))
                sprite->setSpriteFrame(frame);
            else
                missingPicture(p);
        }
        if (const json* v = find(j, "flipX")) sprite->setFlippedX(boolean(*v, "flipX"));
        if (const json* v = find(j, "flipY")) sprite->setFlippedY(boolean(*v, "flipY"));
    }
}

// Applies what nodes of all types have in common, then the widget-only settings. The node has no
// parent yet, so the parent's size is passed in for the percentages. Size is settled before
// position, and within each the percent form comes after the absolute one.
void Builder::applyCommon(Node* node, const json& j, const Size& parentSize) {
    auto* widget = dynamic_cast<Widget*>(node);
    if (const json* v = find(j, "tag")) node->setTag(integer(*v, "tag"));
    if (const json* v = find(j, "anchor")) node->setAnchorPoint(pair(*v, "anchor"));
    if (const json* v = find(j, "size")) {
        Vec2 s = pair(*v, "size");
        if (s.x < 0.f || s.y < 0.f) fail("\"size\" must not be negative");
        node->setContentSize(Size(s.x, s.y));
    }
    if (const json* v = find(j, "sizePercent")) {
        Vec2 f = pair(*v, "sizePercent");
        // A widget stores the fractions, so a later Helper::doLayout can apply them again. A plain
        // node only gets the result: [0.5, 0.25] of a 1080 x 1920 parent is 540 x 480, and it does
        // not follow the parent afterwards.
        if (widget) {
            widget->setSizePercent(f);
            widget->updateSizeAndPosition(parentSize);
        } else {
            node->setContentSize(Size(parentSize.width * f.x, parentSize.height * f.y));
        }
    }
    if (const json* v = find(j, "scale")) {
        // One number scales both axes alike, while an array gives x and y separately.
        if (v->is_number())
            node->setScale(v->get<float>());
        else if (v->is_array()) {
            Vec2 s = pair(*v, "scale");
            node->setScale(s.x, s.y);
        } else {
            fail("\"scale\" must be a number or an array of 2 numbers");
        }
    }
    if (const json* v = find(j, "rotation")) node->setRotation(number(*v, "rotation"));
    if (const json* v = find(j, "visible")) node->setVisible(boolean(*v, "visible"));
    if (const json* v = find(j, "opacity")) node->setOpacity(byte(*v, "opacity"));
    if (const json* v = find(j, "color")) node->setColor(color3(*v, "color"));
    if (const json* v = find(j, "zOrder")) node->setLocalZOrder(integer(*v, "zOrder"));
    if (widget) {
        if (const json* v = find(j, "touchEnabled")) widget->setTouchEnabled(boolean(*v, "touchEnabled"));
        if (const json* v = find(j, "swallowTouches")) widget->setSwallowTouches(boolean(*v, "swallowTouches"));
        if (const json* v = find(j, "enabled")) widget->setEnabled(boolean(*v, "enabled"));
        if (const json* v = find(j, "callbackName")) widget->setCallbackName(string(*v, "callbackName"));
    }
    if (const json* v = find(j, "position")) node->setPosition(pair(*v, "position"));
    if (const json* v = find(j, "positionPercent")) {
        Vec2 f = pair(*v, "positionPercent");
        // The same split as for sizes: a widget keeps the fractions, while a plain node is placed
        // once, at (540, 960) for [0.5, 0.5] in a 1080 x 1920 parent.
        if (widget) {
            widget->setPositionPercent(f);
            widget->updateSizeAndPosition(parentSize);
        } else {
            node->setPosition(Vec2(parentSize.width * f.x, parentSize.height * f.y));
        }
    }
}

// Applies the background and clipping of a Layout, then goes on to the scrolling properties if the
// node is a ScrollView too. Other nodes return at once.
void Builder::applyContainer(Node* node, const json& j) {
    auto* layout = dynamic_cast<Layout*>(node);
    if (!layout) return;
    if (const json* v = find(j, "backgroundColorType"))
        layout->setBackGroundColorType(
            choice<Layout::BackGroundColorType>(*v, "backgroundColorType",
                                                {{"none", Layout::BackGroundColorType::NONE},
                                                 {"solid", Layout::BackGroundColorType::SOLID},
                                                 {"gradient", Layout::BackGroundColorType::GRADIENT}}));
    if (const json* v = find(j, "backgroundColor")) layout->setBackGroundColor(color3(*v, "backgroundColor"));
    // Starts from the present gradient colours, because the setter takes both: a file that gives
    // only one end keeps the other as it was, which is white on a new Layout.
    Color3B top = layout->getBackGroundStartColor(), bottom = layout->getBackGroundEndColor();
    if (const json* v = find(j, "backgroundStartColor")) top = color3(*v, "backgroundStartColor");
    if (const json* v = find(j, "backgroundEndColor")) bottom = color3(*v, "backgroundEndColor");
    layout->setBackGroundColor(top, bottom);
    if (const json* v = find(j, "backgroundOpacity")) layout->setBackGroundColorOpacity(byte(*v, "backgroundOpacity"));
    if (const json* v = find(j, "backgroundImage")) {
        Picture p = picture(*v, "backgroundImage");
        if (!layout->setBackGroundImage(p.name, p.type)) missingPicture(p);
    }
    if (const json* v = find(j, "clipping")) layout->setClippingEnabled(boolean(*v, "clipping"));

    auto* scroll = dynamic_cast<ScrollView*>(node);
    if (!scroll) return;
    if (const json* v = find(j, "direction"))
        scroll->setDirection(choice<ScrollView::Direction>(*v, "direction",
                                                           {{"vertical", ScrollView::Direction::VERTICAL},
                                                            {"horizontal", ScrollView::Direction::HORIZONTAL},
                                                            {"both", ScrollView::Direction::BOTH}}));
    if (const json* v = find(j, "innerSize")) {
        Vec2 s = pair(*v, "innerSize");
        if (s.x < 0.f || s.y < 0.f) fail("\"innerSize\" must not be negative");
        // Has to be set before build reads the inner size for the children's percentages.
        scroll->setInnerContainerSize(Size(s.x, s.y));
    }
    if (const json* v = find(j, "bounce")) scroll->setBounceEnabled(boolean(*v, "bounce"));
}

void Builder::applyTitle(Button* button, const json& j) {
    const json* text = find(j, "titleText");
    const json* size = find(j, "titleFontSize");
    const json* col = find(j, "titleColor");
    const json* font = find(j, "titleFont");
    // The title setters create the "tf" child when there is none, so a button without title
    // properties returns here and gets no empty Text.
    if (!text && !size && !col && !font) return;
    // Here "tf" exists but is no Text. The setters would silently do nothing, so the file's author
    // is told instead.
    if (button->getChildByName("tf") && !button->getTitleRenderer()) {
        warn("the title properties need \"tf\" to be a Text (ignored)");
        return;
    }
    // Whichever setter runs first creates the Text if needed, and the later ones find it by name.
    if (font) button->setTitleFontName(string(*font, "titleFont"));
    if (size) button->setTitleFontSize(number(*size, "titleFontSize"));
    if (col) button->setTitleColor(color3(*col, "titleColor"));
    if (text) button->setTitleText(string(*text, "titleText"));
}

// Logs the line and puts the same text in the report, so callers without a report still leave a
// trace in the log.
void reportError(const std::string& line, LayoutLoader::Report& report) {
    Log::error("%s", line.c_str());
    report.error = line;
}

}  // namespace

// Maps a ".csb" name to its JSON file, dropping the folders: "ui/menu/main.csb" becomes
// "layouts/main.json". Two names that differ only in their folders therefore lead to the same
// file. Other names come back unchanged, as does a bare ".csb", which has no stem.
std::string LayoutLoader::layoutFileName(const std::string& name) {
    const std::string ext = ".csb";
    if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
        std::string stem = name.substr(0, name.size() - ext.size());
        size_t slash = stem.find_last_of('/');
        if (slash != std::string::npos) stem = stem.substr(slash + 1);
        return "layouts/" + stem + ".json";
    }
    return name;
}

Node* LayoutLoader::load(const std::string& name, Report* report) {
    Report local;
    // With no report given, a local one takes its place, so the code below need not test for null.
    Report& out = report ? *report : local;
    out = Report{};
    const std::string file = layoutFileName(name);
    std::string text, why;
    if (!FileUtils::getInstance().readFile(file, text, &why)) {
        reportError("layout: " + file + ": cannot be read" + (why.empty() ? "" : " (" + why + ")"), out);
        return nullptr;
    }
    return loadFromString(text, file, &out);
}

Node* LayoutLoader::loadFromString(const std::string& text, const std::string& sourceName, Report* report) {
    Report local;
    Report& out = report ? *report : local;
    out = Report{};
    // The last argument turns exceptions off; bad text gives a discarded value, which is tested
    // next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        reportError("layout: " + sourceName + ": not valid JSON", out);
        return nullptr;
    }
    // Checked before building, because build calls itself for each level of children and a very
    // deep file could exhaust the call stack.
    if (!jsonNestedWithin(doc, MAX_DEPTH)) {
        reportError("layout: " + sourceName + ": nested deeper than " + std::to_string(MAX_DEPTH) + " levels", out);
        return nullptr;
    }
    // contains is asked before the index operator, which on a non-const object would insert a null
    // "root" when the key is missing.
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object()) {
        reportError("layout: " + sourceName + ": the file needs a \"root\" widget object", out);
        return nullptr;
    }
    // A file without "version" is accepted. Where it is present it has to be the integer 1; 1.0 is
    // refused as a floating-point value.
    if (doc.contains("version") && (!doc["version"].is_number_integer() || doc["version"].get<long long>() != 1)) {
        reportError("layout: " + sourceName + ": unsupported \"version\" (this game reads version 1)", out);
        return nullptr;
    }
    Builder builder(sourceName, out);
    try {
        // Loading must not create the director as a side effect (tools load layouts without one).
        Director* director = Director::peekInstance();
        Size design = director ? director->getWinSize() : Size(1080.f, 1920.f);
        // The root has no parent, so its percentages refer to the design size, and its path begins
        // without a prefix.
        return builder.build(doc["root"], design, "", 0);
    } catch (const LayoutFault& fault) {
        reportError("layout: " + sourceName + ": " + fault.path + ": " + fault.message, out);
    } catch (const std::exception& e) {
        // A property of the right JSON type that a widget still refuses.
        reportError("layout: " + sourceName + ": " + e.what(), out);
    }
    // Reached only after one of the handlers has filled in the error; warnings gathered before the
    // fault stay in the report.
    return nullptr;
}

}  // namespace engine::ui
