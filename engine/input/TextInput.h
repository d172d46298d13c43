#pragma once

#include <string>

namespace engine {

// Receives typed text while it holds the keyboard focus.
class TextInputReceiver {
public:
    virtual ~TextInputReceiver() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // Enter pressed or focus taken away.
    virtual void detachWithIME() = 0;
};

// The keyboard focus. Backends feed typed text here; a desktop backend turns
// text input on while a receiver is attached.
class TextInput {
public:
    static void attach(TextInputReceiver* receiver);
    static void detach(TextInputReceiver* receiver);
    static TextInputReceiver* current();
    static bool isActive() { return current() != nullptr; }

    static void insertText(const std::string& utf8);
    static void deleteBackward();
    static void submit();
};

}  // namespace engine
