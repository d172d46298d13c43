/*
 * Keeps at most one receiver as the keyboard focus and passes typed text and deletions to it;
 * without a receiver they are dropped.
 */
#include "engine/input/TextInput.h"

namespace engine {

namespace {
TextInputReceiver* g_receiver = nullptr;
}

void TextInput::attach(TextInputReceiver* receiver) {
    if (g_receiver == receiver) return;
    TextInputReceiver* old = g_receiver;
    // The focus moves before the old receiver is told, so a detach() it makes in reply leaves the
    // new one in place.
    g_receiver = receiver;
    if (old) old->detachWithIME();
}

void TextInput::detach(TextInputReceiver* receiver) {
    if (g_receiver == receiver) g_receiver = nullptr;
}

TextInputReceiver* TextInput::current() {
    return g_receiver;
}

void TextInput::insertText(const std::string& utf8) {
    if (g_receiver) g_receiver->insertText(utf8);
}

void TextInput::deleteBackward() {
    if (g_receiver) g_receiver->deleteBackward();
}

void TextInput::submit() {
    if (TextInputReceiver* r = g_receiver) {
        g_receiver = nullptr;
        r->detachWithIME();
    }
}

}  // namespace engine
